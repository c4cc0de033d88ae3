// orvandel-data-variants: writes corrupted variants of a terrain data file, one file each, for
// measuring what the loader refuses.
//
//   orvandel-data-variants DATA-FILE OUT-DIR [OTHER-MAP-DATA-FILE ...]
//
// Writes OUT-DIR/NNN.data for every variant (tools/DataFileVariants.h) and OUT-DIR/index.txt
// with one line "NNN <name>" each. tools/measure-data-variants.sh plays each variant.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/DataFileVariants.h"

namespace {

constexpr unsigned kSeed = 21;

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || std::string(argv[1]) == "--help") {
    std::fprintf(stderr, "usage: orvandel-data-variants DATA-FILE OUT-DIR [OTHER-MAP-DATA-FILE ...]\n");
    return argc < 3 ? 2 : 0;
  }
  try {
    std::vector<std::string> others;
    for (int i = 3; i < argc; ++i) others.push_back(readText(argv[i]));
    const auto variants = tools::dataFileVariants(readText(argv[1]), others, kSeed);
    const std::filesystem::path out(argv[2]);
    std::filesystem::create_directories(out);
    std::ofstream index(out / "index.txt");
    for (std::size_t i = 0; i < variants.size(); ++i) {
      char name[24];
      std::snprintf(name, sizeof name, "%03zu", i);
      std::ofstream(out / (std::string(name) + ".data"), std::ios::binary) << variants[i].text;
      index << name << " " << variants[i].name << "\n";
    }
    std::printf("%zu variants in %s\n", variants.size(), out.c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "orvandel-data-variants: %s\n", error.what());
    return 1;
  }
  return 0;
}
