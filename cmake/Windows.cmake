# Building for Windows with MinGW-w64 on Debian: no GMP exists for the target, so the terrain
# takes CGAL's Boost.Multiprecision numbers; CGAL and Boost are header-only for what the bot
# uses, so the build system's own headers serve, through a folder that holds just those two
# (the rest of /usr/include is the build system's C library, not the target's).
set(ORVANDEL_WINDOWS_HEADERS "${CMAKE_BINARY_DIR}/windows-headers")
file(MAKE_DIRECTORY "${ORVANDEL_WINDOWS_HEADERS}")
foreach(library CGAL boost)
  if(NOT EXISTS "/usr/include/${library}")
    message(FATAL_ERROR "/usr/include/${library} is missing: install libcgal-dev and libboost-dev")
  endif()
  file(CREATE_LINK "/usr/include/${library}" "${ORVANDEL_WINDOWS_HEADERS}/${library}" SYMBOLIC)
endforeach()

add_library(CGAL::CGAL INTERFACE IMPORTED)
target_include_directories(CGAL::CGAL SYSTEM INTERFACE "${ORVANDEL_WINDOWS_HEADERS}")
target_compile_definitions(CGAL::CGAL INTERFACE CGAL_NO_GMP=1)

# The C and C++ runtimes go inside each program and the library, which then need no MinGW DLL
# beside them.
add_link_options(-static -static-libgcc -static-libstdc++)
