// Replays files through a fuzz target without libFuzzer: each file runs in a child process
// of its own under a time limit, so one crash, hang or sanitizer report names its file and
// the others still run. Arguments are files or folders (every file inside, sorted).
//
// A file whose name holds "truncated" is a file cut short: its reader must refuse it or say
// that it is cut short (a target counts a read that says so as not accepted). One
// whose name holds "timeout" or "oom" once hung a reader or made it take gigabytes on a few
// hundred bytes; a sound reader is done with it at once, so it gets a tighter limit
// (QF_FUZZ_REPLAY_HANG_SECONDS, 3 s, and 512 MiB). No file may take more than 2 GiB.
// The limits are processor seconds of the child, not wall time: the suite runs many tests
// at once, and a loaded machine must not turn a sound reader into a "hang". A child that
// stops getting processor time altogether is still stopped at ten times the limit. CTest
// runs the children on one thread (OMP_NUM_THREADS=1), as the campaign does, so that a
// reader's parallel loops do not spend the limit faster than the clock.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

constexpr int kExitRefusedAsExpected = 0;
constexpr int kExitCutFileAccepted = 3;
constexpr int kExitUnreadable = 4;

int RunOne(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return kExitUnreadable;
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  qffuzz::SetAccepted(false);
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  const bool cutShort = fs::path(path).filename().string().find("truncated") != std::string::npos;
  if (cutShort && qffuzz::WasAccepted()) return kExitCutFileAccepted;
  return kExitRefusedAsExpected;
}

// Processor seconds a running child has used so far, from /proc; -1 when unknown.
double ProcessorSeconds(pid_t child) {
  std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return -1.0;
  // The command name in field 2 may hold spaces and parentheses: count from its closing one.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1.0;
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  unsigned long long user = 0, system = 0;
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index == 14) user = std::strtoull(field.c_str(), nullptr, 10);
    if (index == 15) system = std::strtoull(field.c_str(), nullptr, 10);
  }
  const long ticks = sysconf(_SC_CLK_TCK);
  return ticks > 0 ? static_cast<double>(user + system) / static_cast<double>(ticks) : -1.0;
}

double SecondsFrom(const char* variable, double fallback) {
  const char* text = std::getenv(variable);
  const double value = text ? std::atof(text) : 0.0;
  return value > 0 ? value : fallback;
}

// Empty when the file passed, else why it failed.
std::string Judge(const std::string& path, double seconds) {
  long maxMegabytes = 2048;
  const std::string name = fs::path(path).filename().string();
  if (name.find("timeout") != std::string::npos || name.find("oom") != std::string::npos) {
    seconds = std::min(seconds, SecondsFrom("QF_FUZZ_REPLAY_HANG_SECONDS", 3.0));
    maxMegabytes = 512;
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return "cannot start a process";
  if (child == 0) std::exit(RunOne(path));  // exit, not _exit: the leak check runs at exit
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, WNOHANG, &usage) == 0) {
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    const double processor = ProcessorSeconds(child);
    if (processor > seconds || wall.count() > 10 * seconds) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      char text[64];
      std::snprintf(text, sizeof(text), "timeout: over %.0f s", seconds);
      return text;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFSIGNALED(status)) return "crash: signal " + std::to_string(WTERMSIG(status));
  const long megabytes = usage.ru_maxrss / 1024;
  if (megabytes > maxMegabytes) {
    return "memory: " + std::to_string(megabytes) + " MiB, over " + std::to_string(maxMegabytes) + " MiB";
  }
  const int code = WEXITSTATUS(status);
  if (code == kExitCutFileAccepted) return "a file cut short was reported as read";
  if (code == kExitUnreadable) return "cannot read the file";
  if (code != 0) return "sanitizer or check failure (exit " + std::to_string(code) + ")";
  return std::string();
}

std::vector<std::string> Inputs(int argc, char** argv) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const fs::path arg(argv[i]);
    std::error_code error;
    if (!fs::is_directory(arg, error)) {
      files.push_back(arg.string());
      continue;
    }
    std::vector<std::string> inside;
    for (const fs::directory_entry& e : fs::directory_iterator(arg, error)) {
      if (e.is_regular_file() && e.path().filename().string()[0] != '.') inside.push_back(e.path().string());
    }
    std::sort(inside.begin(), inside.end());
    files.insert(files.end(), inside.begin(), inside.end());
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = SecondsFrom("QF_FUZZ_REPLAY_SECONDS", 10.0);
  const std::vector<std::string> files = Inputs(argc, argv);
  if (files.empty()) {
    std::fprintf(stderr, "no input files\n");
    return 2;
  }
  int failed = 0;
  for (const std::string& file : files) {
    const std::string why = Judge(file, seconds);
    std::printf("%s %s%s%s\n", why.empty() ? "PASS" : "FAIL", file.c_str(), why.empty() ? "" : ": ",
                why.c_str());
    if (!why.empty()) ++failed;
  }
  std::printf("%d of %zu files failed\n", failed, files.size());
  return failed == 0 ? 0 : 1;
}
