// orvandel-data-variants: writes corrupted variants of a terrain data file, one file each, for
// measuring what the loader refuses.
//
//   orvandel-data-variants DATA-FILE OUT-DIR [OTHER-MAP-DATA-FILE ...]
//
// Writes OUT-DIR/NNN.data for every variant (tools/DataFileVariants.h) and OUT-DIR/index.txt
// with one line "NNN <name>" each. tools/measure-data-variants.sh plays each variant.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/DataFileVariants.h"
#include "tools/OptionCheck.h"

namespace {

constexpr unsigned kSeed = 21;
// The largest data file read, as the loader's bound.
constexpr off_t kMaxDataFileBytes = off_t(64) << 20;

constexpr const char* kUsage =
    "usage: orvandel-data-variants DATA-FILE OUT-DIR [OTHER-MAP-DATA-FILE ...]\n"
    "Writes OUT-DIR/NNN.data for every corrupted variant of DATA-FILE (and the files of other\n"
    "maps), and OUT-DIR/index.txt naming them. Data files are regular files of at most 64 MiB.\n";

// A regular data file, read whole; opening never waits (a FIFO is refused at once).
std::string readText(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
  struct stat status;
  std::string problem;
  if (fstat(fd, &status) != 0) {
    problem = std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    problem = S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : "not a regular file";
  } else if (status.st_size > kMaxDataFileBytes) {
    problem = "larger than 64 MiB";
  }
  std::string text;
  // One byte more than the limit shows a file that grew meanwhile.
  for (char buffer[1 << 16]; problem.empty();) {
    const ssize_t part = read(fd, buffer, sizeof buffer);
    if (part < 0 && errno == EINTR) continue;
    if (part < 0) problem = std::strerror(errno);
    if (part <= 0) break;
    text.append(buffer, std::size_t(part));
    if (text.size() > std::size_t(kMaxDataFileBytes)) problem = "larger than 64 MiB";
  }
  close(fd);
  if (!problem.empty()) throw std::runtime_error("cannot read " + path + ": " + problem);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> status = Tools::checkOptions("orvandel-data-variants", argc, argv, kUsage))
    return *status;
  if (argc < 3) {
    std::fputs(kUsage, stderr);
    return 2;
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
