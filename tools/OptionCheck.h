#pragma once

// The first look at a tool's command line that the tools without options of their own share:
// --help (or -h) prints the usage, and an option the tool does not know is refused, in the
// order the arguments come.

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace Tools {

// The status the tool exits with, or nothing to go on: 0 after --help or -h printed `usage` on
// standard output; 2 after an argument that starts with '-' and is none of `known` was named
// on standard error ("<program>: unknown option '<argument>'"), followed by `usage`.
inline std::optional<int> checkOptions(const char* program, int argc, char** argv, const char* usage,
                                       std::initializer_list<std::string_view> known = {}) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::fputs(usage, stdout);
      return 0;
    }
    bool isKnown = false;
    for (std::string_view option : known) isKnown = isKnown || argument == option;
    if (!isKnown && argument.starts_with("-")) {
      std::fprintf(stderr, "%s: unknown option '%s'\n%s", program, argument.c_str(), usage);
      return 2;
    }
  }
  return std::nullopt;
}

}  // namespace Tools
