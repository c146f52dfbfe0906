// Running the program on a POSIX system. Qt's offscreen windows are invisible to other
// processes, so the window queries answer nullopt/false.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "child_process.h"

namespace child_process {

Child::Child(const std::string& exe) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  started_ = pid > 0;
  pid_ = pid;
}

Child::~Child() {
  if (running()) kill();
}

std::optional<int> Child::waitExit(int ms) {
  if (!started_) return std::nullopt;
  for (int waited = 0; waited <= ms; waited += 10) {
    int status = 0;
    const pid_t r = ::waitpid(static_cast<pid_t>(pid_), &status, WNOHANG);
    if (r == static_cast<pid_t>(pid_)) {
      started_ = false;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

bool Child::running() { return started_ && !waitExit(0); }

void Child::kill() {
  if (!started_) return;
  ::kill(static_cast<pid_t>(pid_), SIGKILL);
  waitExit(10000);
}

bool Child::holdsLock(const std::string&, int ms) {
  // The kernel lists every flock with its holder in /proc/locks.
  const std::string pid = " " + std::to_string(pid_) + " ";
  for (int waited = 0; waited <= ms; waited += 20) {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);)
      if (line.find("FLOCK") != std::string::npos && line.find(pid) != std::string::npos)
        return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

PrivateLockScope::PrivateLockScope(const std::filesystem::path& folder) {
  if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_ = old, had_ = true;
  ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

PrivateLockScope::~PrivateLockScope() {
  if (had_)
    ::setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
  else
    ::unsetenv("XDG_RUNTIME_DIR");
}

std::optional<int> windowsTitled(const std::string&) { return std::nullopt; }
bool clickButton(const std::string&, const std::string&) { return false; }
bool pressEnter(const std::string&) { return false; }
bool waitForWindow(const std::string&, int) { return false; }
bool waitForText(const std::string&, const std::string&, int) { return false; }

}  // namespace child_process
