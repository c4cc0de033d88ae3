#pragma once

// ORVANDEL_PRINTF_FORMAT(formatIndex, firstIndex) marks a printf-style function so that the
// compiler checks its calls: the format is argument formatIndex, the values start at
// firstIndex (counted from 1; a member function's object is argument 1). Nothing on compilers
// without the check. The bot formats with std::vsnprintf, which MinGW-w64's C++ library makes
// the C99 one: GCC's "printf" there means Microsoft's, hence "gnu_printf".
#if defined(__GNUC__) && defined(__MINGW32__) && !defined(__clang__)
#define ORVANDEL_PRINTF_FORMAT(formatIndex, firstIndex) __attribute__((format(gnu_printf, formatIndex, firstIndex)))
#elif defined(__GNUC__) || defined(__clang__)
#define ORVANDEL_PRINTF_FORMAT(formatIndex, firstIndex) __attribute__((format(printf, formatIndex, firstIndex)))
#else
#define ORVANDEL_PRINTF_FORMAT(formatIndex, firstIndex)
#endif
