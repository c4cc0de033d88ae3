/*
 * Runs one game of a sweep as a child process and turns how it ended into a Status. playGame puts
 * the player program before playerArguments and the work directory after them, spawns it with
 * standard input from /dev/null and its output and error output sent to summary.txt and
 * errors.txt, then has waitFor poll it until it exits or the deadline kills it. Only a child that
 * exited with 0 has summary.txt read: parseFigures takes the key=value pairs of its figures line,
 * figure turns one into a number, and judge decides the status; statusText renders the outcome for
 * the report.
 */
#include "tools/SweepGame.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "play/GameSummary.h"

// Passed to posix_spawn so the player inherits this process's environment.
extern char** environ;

namespace Sweep {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How often a running game is looked at.
constexpr auto kPollPeriod = std::chrono::milliseconds(20);

// A file that cannot be opened gives an empty string, in which parseFigures finds no figures line.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Waits for the child until the deadline; kills it then. The wait status, or nothing when it
// hung.
std::optional<int> waitFor(pid_t child, Clock::time_point deadline) {
  // Polls with WNOHANG every kPollPeriod instead of blocking, so the deadline can be checked
  // between looks; an interrupted waitpid is simply tried again.
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return status;
    if (done < 0 && errno != EINTR) return std::nullopt;  // not ours to wait for any more
    if (Clock::now() >= deadline) {
      // SIGKILL cannot be caught, and the blocking waitpid after it reaps the child so that it
      // does not stay a zombie.
      kill(child, SIGKILL);
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      return std::nullopt;
    }
    std::this_thread::sleep_for(kPollPeriod);
  }
}

std::string signalName(int signal) {
  // sigabbrev_np gives the name without "SIG", such as "SEGV", or null for a number it does not
  // know, which is then printed as "signal N".
  const char* abbrev = sigabbrev_np(signal);
  return abbrev ? std::string("SIG") + abbrev : "signal " + std::to_string(signal);
}

// The player's command line for the game, without the program and the work directory.
std::vector<std::string> playerArguments(const GameSetup& setup) {
  std::vector<std::string> words = {"--map",  setup.mapFile, "--enemy-race", setup.race,
                                    "--seed", std::to_string(setup.seed),
                                    "--frames", std::to_string(setup.frames)};
  if (!setup.opponent.empty()) words.insert(words.end(), {"--opponent", setup.opponent});
  if (!setup.opponentTiming.empty())
    words.insert(words.end(), {"--opponent-timing", setup.opponentTiming});
  return words;
}

}  // namespace

// Only the first line starting with the prefix is read. Each whitespace-separated word splits at
// its first '=', so "a=b=c" gives key "a" and value "b=c"; a word starting with '=' is skipped,
// and a repeated key keeps its last value.
std::optional<Figures> parseFigures(const std::string& output, const std::string& prefix) {
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    Figures figures;
    std::istringstream words(line.substr(prefix.size()));
    std::string word;
    while (words >> word) {
      const std::size_t equals = word.find('=');
      if (equals == std::string::npos || equals == 0) continue;
      figures[word.substr(0, equals)] = word.substr(equals + 1);
    }
    return figures;
  }
  return std::nullopt;
}

std::optional<double> figure(const Figures& figures, const std::string& key) {
  auto it = figures.find(key);
  if (it == figures.end() || it->second.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(it->second.c_str(), &end);
  // strtod must use up the whole value: "187" gives 187, "187x" gives nothing.
  if (end != it->second.c_str() + it->second.size()) return std::nullopt;
  return value;
}

// A result other than win or loss, such as a draw, falls through to the supply check; with
// minSupply 50, supply=42 gives BelowFloor, and a missing supply gives BelowFloor even with a
// floor of 0.
Status judge(const Figures& figures, double minSupply) {
  const auto result = figures.find("result");
  if (result != figures.end()) {
    if (result->second == "loss") return Status::Lost;
    if (result->second == "win") return Status::Ok;
  }
  const std::optional<double> supply = figure(figures, "supply");
  return !supply || *supply < minSupply ? Status::BelowFloor : Status::Ok;
}

GameOutcome playGame(const GameSetup& setup, const PlaySettings& settings, double minSupply) {
  GameOutcome outcome;
  std::error_code error;
  fs::create_directories(settings.workDir, error);
  const fs::path summary = fs::path(settings.workDir) / "summary.txt";
  const fs::path errors = fs::path(settings.workDir) / "errors.txt";

  std::vector<std::string> words = playerArguments(setup);
  words.insert(words.begin(), settings.player);
  words.insert(words.end(), {"--workdir", settings.workDir});
  std::vector<char*> argv;
  // posix_spawn takes char* const*; the pointers stay valid because words outlives the call.
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, summary.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = 0;
  // posix_spawn returns the error number instead of setting errno, and searches no PATH, so the
  // player must be given as a path.
  const int spawned = posix_spawn(&child, settings.player.c_str(), &actions, nullptr,
                                  argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    outcome.status = Status::Failed;
    outcome.detail = std::string("cannot run the player: ") + std::strerror(spawned);
    return outcome;
  }

  // The timeout in double seconds becomes clock ticks: 150.0 gives a deadline 150 s from now.
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(settings.timeoutSeconds));
  const std::optional<int> status = waitFor(child, deadline);
  if (!status) {
    outcome.status = Status::Hung;
    return outcome;
  }
  if (WIFSIGNALED(*status)) {
    outcome.status = Status::Crashed;
    outcome.detail = signalName(WTERMSIG(*status));
    return outcome;
  }
  if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
    outcome.status = Status::Failed;
    // -1 stands for a wait status that is not a normal exit.
    outcome.detail = std::to_string(WIFEXITED(*status) ? WEXITSTATUS(*status) : -1);
    return outcome;
  }
  std::optional<Figures> figures = parseFigures(readFile(summary), Sim::kFiguresLinePrefix);
  if (!figures) {
    outcome.status = Status::NoFigures;
    return outcome;
  }
  outcome.figures = std::move(*figures);
  outcome.status = judge(outcome.figures, minSupply);
  return outcome;
}

std::string statusText(const GameOutcome& outcome) {
  switch (outcome.status) {
    case Status::Ok: return "ok";
    case Status::Lost: return "lost";
    case Status::BelowFloor: return "low";
    case Status::Crashed: return "crash " + outcome.detail;
    case Status::Failed: return "exit " + outcome.detail;
    case Status::Hung: return "hang";
    case Status::NoFigures: return "no figures";
  }
  return "?";
}

}  // namespace Sweep
