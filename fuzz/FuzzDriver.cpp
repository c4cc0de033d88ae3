// A plain random-mutation driver for the fuzz targets, built with any compiler: it calls a
// target's LLVMFuzzerTestOneInput, as libFuzzer would, on mutations of its seed inputs.
//
//   orvandel-fuzz-TARGET [--runs N] [--seconds S] [--seed S] [--input-seconds S]
//                        [--input-mb M] SEED-FILE-OR-DIRECTORY...
//
// Stops after N runs or S seconds, whichever comes first (defaults: 10000 runs, no time
// limit). A crash, a sanitizer's report or an abort of the target ends the process; so does
// one input that takes longer than --input-seconds (default 1) or grows the process by more
// than --input-mb megabytes (default 100), found by a watchdog during the run and measured
// again after it. The input that caused it is first written to fuzz-crash-<pid>.input in the
// directory the driver started in (a target may change directories). Exits with 0 when every
// run returned within the limits, else with 1.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

constexpr long kDefaultRuns = 10000;
// An input never grows beyond this.
constexpr std::size_t kMaxInputBytes = std::size_t(8) << 20;
// Values that readers of numbers find hard.
const char* const kInterestingValues[] = {"-1",  "0",   "1",    "2",          "3",          "-2147483648", "2147483647",
                                          "2147483648", "65535", "1e308", "-1e308", "nan", "inf", "", " ", "00",
                                          "1.5", "-0", "4096", "256", "257", "99999999999"};

// The most copies of a line or a run of lines that one mutation adds, and their most bytes.
constexpr std::size_t kMaxRepeats = std::size_t(1) << 17;
constexpr std::size_t kMaxPaddingBytes = std::size_t(1) << 20;
// How often the watchdog looks at a run.
constexpr long kWatchMicroseconds = 50000;

// The input being run, for the crash handler and the watchdog, and the limits of one run. All
// of these are read in signal handlers: plain values, set before the run starts.
const char* currentData = nullptr;
std::size_t currentSize = 0;
volatile sig_atomic_t running = 0;
// Where a failing input is kept: the working directory at the start (a target may change it).
char crashPath[4096] = "fuzz-crash.input";
double runStart = 0.0;            // seconds, CLOCK_MONOTONIC
long runStartPages = 0;           // resident pages
double inputSeconds = 1.0;
long inputPages = 0;              // resident pages one run may add
long pageBytes = 4096;

// The handlers call only what a signal handler may: write, open, close, clock_gettime, _exit.
void say(const char* text) {
  const ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

void saveCurrentInput() {
  const int fd = open(crashPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    for (std::size_t done = 0; done < currentSize;) {
      const ssize_t written = write(fd, currentData + done, currentSize - done);
      if (written <= 0) break;
      done += std::size_t(written);
    }
    close(fd);
  }
}

void saveCrashInput(int signalNumber) {
  saveCurrentInput();
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

double monotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The process's resident pages now, from /proc/self/statm (0 where there is none).
long residentPages() {
  const int fd = open("/proc/self/statm", O_RDONLY);
  if (fd < 0) return 0;
  char text[128];
  const ssize_t length = read(fd, text, sizeof text - 1);
  close(fd);
  if (length <= 0) return 0;
  text[length] = '\0';
  // "size resident shared ...": the second number.
  const char* at = text;
  while (*at != '\0' && *at != ' ') ++at;
  long pages = 0;
  while (*at == ' ') ++at;
  for (; *at >= '0' && *at <= '9'; ++at) pages = pages * 10 + (*at - '0');
  return pages;
}

// Ends the process for an input over a limit, keeping the input.
[[noreturn]] void endOverLimit(const char* what) {
  saveCurrentInput();
  say("fuzz: an input ");
  say(what);
  say("; kept as ");
  say(crashPath);
  say("\n");
  _exit(1);
}

void watch(int) {
  if (!running) return;
  if (monotonicSeconds() - runStart > inputSeconds) endOverLimit("ran past the time limit");
  if (inputPages > 0 && residentPages() - runStartPages > inputPages) endOverLimit("grew past the memory limit");
}

// The most the process was resident so far, in pages.
long peakPages() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return long(usage.ru_maxrss) * 1024 / pageBytes;
}

std::vector<std::string> readSeeds(const std::vector<std::string>& paths) {
  std::vector<std::string> seeds;
  const auto readOne = [&seeds](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    seeds.push_back(text.str());
  };
  for (const std::string& path : paths) {
    if (std::filesystem::is_directory(path)) {
      std::vector<std::filesystem::path> files;
      for (const auto& entry : std::filesystem::directory_iterator(path)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
      std::sort(files.begin(), files.end());
      for (const auto& file : files) readOne(file);
    } else {
      readOne(path);
    }
  }
  if (seeds.empty()) seeds.emplace_back();
  return seeds;
}

// The start of a random line of the text and its end.
std::pair<std::size_t, std::size_t> randomLine(const std::string& text, std::mt19937& random) {
  const std::size_t at = text.empty() ? 0 : random() % text.size();
  std::size_t begin = text.rfind('\n', at);
  begin = begin == std::string::npos || begin == at ? (at == 0 ? 0 : begin + 1) : begin + 1;
  if (begin > text.size()) begin = text.size();
  std::size_t end = text.find('\n', begin);
  if (end == std::string::npos) end = text.size();
  return {begin, end};
}

// One to four mutations: bytes flipped, set, inserted or erased; a line replaced by an
// interesting value, duplicated or erased; a piece of another seed spliced in; a line or a run
// of up to five lines repeated up to kMaxRepeats times, kMaxPaddingBytes at most (padding).
std::string mutate(std::string text, const std::vector<std::string>& seeds, std::mt19937& random) {
  const int count = 1 + int(random() % 4);
  for (int i = 0; i < count; ++i) {
    const std::size_t at = text.empty() ? 0 : random() % text.size();
    switch (random() % 9) {
      case 0:
        if (!text.empty()) text[at] = char(text[at] ^ (1 << (random() % 8)));
        break;
      case 1:
        if (!text.empty()) text[at] = "0123456789-\n\r \x00\xff"[random() % 16];
        break;
      case 2:
        text.insert(at, 1, char(random() % 256));
        break;
      case 3:
        if (!text.empty()) text.erase(at, 1 + random() % std::min<std::size_t>(8, text.size() - at));
        break;
      case 4: {
        const auto [begin, end] = randomLine(text, random);
        text.replace(begin, end - begin, kInterestingValues[random() % std::size(kInterestingValues)]);
        break;
      }
      case 5: {
        const auto [begin, end] = randomLine(text, random);
        if (end < text.size()) text.insert(begin, text.substr(begin, end - begin + 1));
        break;
      }
      case 6: {
        const auto [begin, end] = randomLine(text, random);
        text.erase(begin, std::min(end + 1, text.size()) - begin);
        break;
      }
      case 7: {
        auto [begin, end] = randomLine(text, random);
        for (int more = int(random() % 5); more > 0 && end < text.size(); --more) {
          const std::size_t next = text.find('\n', end + 1);
          end = next == std::string::npos ? text.size() : next;
        }
        if (end >= text.size()) break;
        const std::string run = text.substr(begin, end - begin + 1);
        const std::size_t copies = std::min<std::size_t>(std::size_t(1) << (random() % 18), kMaxRepeats);
        const std::size_t room =
            std::min(kMaxPaddingBytes, kMaxInputBytes - std::min(kMaxInputBytes, text.size())) / run.size();
        std::string repeated;
        for (std::size_t c = std::min(copies, room); c > 0; --c) repeated += run;
        text.insert(begin, repeated);
        break;
      }
      default: {
        const std::string& other = seeds[random() % seeds.size()];
        if (other.empty()) break;
        const std::size_t from = random() % other.size();
        text.replace(at, random() % 64, other.substr(from, random() % 256));
        break;
      }
    }
  }
  if (text.size() > kMaxInputBytes) text.resize(kMaxInputBytes);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  long runs = kDefaultRuns;
  double seconds = 0.0;
  unsigned seed = 1;
  double inputMegabytes = 100.0;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if ((argument == "--runs" || argument == "--seconds" || argument == "--seed" || argument == "--input-seconds" ||
         argument == "--input-mb") &&
        i + 1 < argc) {
      const char* value = argv[++i];
      if (argument == "--runs") runs = std::atol(value);
      if (argument == "--seconds") seconds = std::atof(value);
      if (argument == "--seed") seed = unsigned(std::strtoul(value, nullptr, 10));
      if (argument == "--input-seconds") inputSeconds = std::atof(value);
      if (argument == "--input-mb") inputMegabytes = std::atof(value);
    } else if (argument.starts_with("-")) {
      std::fprintf(stderr,
                   "usage: %s [--runs N] [--seconds S] [--seed S] [--input-seconds S] [--input-mb M] "
                   "SEED-FILE-OR-DIRECTORY...\n",
                   argv[0]);
      return 2;
    } else {
      paths.push_back(argument);
    }
  }
  std::error_code noDirectory;
  const std::string directory = std::filesystem::current_path(noDirectory).string();
  std::snprintf(crashPath, sizeof crashPath, "%s/fuzz-crash-%d.input", noDirectory ? "." : directory.c_str(),
                int(getpid()));
  for (int signalNumber : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL}) std::signal(signalNumber, saveCrashInput);
  pageBytes = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
  inputPages = long(inputMegabytes * 1024 * 1024 / double(pageBytes));
  struct sigaction watchdog {};
  watchdog.sa_handler = watch;
  sigemptyset(&watchdog.sa_mask);
  watchdog.sa_flags = SA_RESTART;
  sigaction(SIGALRM, &watchdog, nullptr);
  const itimerval every{{0, kWatchMicroseconds}, {0, kWatchMicroseconds}};
  setitimer(ITIMER_REAL, &every, nullptr);

  const std::vector<std::string> seeds = readSeeds(paths);
  std::mt19937 random(seed);
  const auto start = std::chrono::steady_clock::now();
  long run = 0;
  for (; run < runs; ++run) {
    if (seconds > 0 && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds) break;
    // Every seed as it is first, then mutations.
    const std::string input = std::size_t(run) < seeds.size()
                                  ? seeds[std::size_t(run)]
                                  : mutate(seeds[random() % seeds.size()], seeds, random);
    currentData = input.data();
    currentSize = input.size();
    const long peakBefore = peakPages();
    runStartPages = residentPages();
    runStart = monotonicSeconds();
    running = 1;
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    running = 0;
    // What the watchdog may have missed between two looks.
    if (monotonicSeconds() - runStart > inputSeconds) endOverLimit("ran past the time limit");
    const long peakAfter = peakPages();
    if (peakAfter > peakBefore && peakAfter - runStartPages > inputPages) endOverLimit("grew past the memory limit");
  }
  std::printf("%ld runs of %zu seeds, no failure\n", run, seeds.size());
  return 0;
}
