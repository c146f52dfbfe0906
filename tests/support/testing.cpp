#include "testing.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <fstream>
#include <iterator>
#include <random>

#include "rt/launcher.h"

namespace testing_support {

rt::Choice ScriptedPresenter::present(const rt::ErrorObj& e) {
  shown.push_back(e);
  if (onPresent) onPresent(e);
  if (script_.empty()) return rt::Choice::Quit;
  rt::Choice c = script_.front();
  script_.pop_front();
  return c;
}

HandlerScope::HandlerScope(std::deque<rt::Choice> script) : presenter(std::move(script)) {
  rt::resetBreak();
  rt::setExitCode(0);
  rt::installErrorHandler(presenter);
}

HandlerScope::~HandlerScope() {
  rt::setErrorBlock({});
  rt::resetBreak();
  rt::setExitCode(0);
}

TempDir::TempDir() : previous_(std::filesystem::current_path()) {
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() /
          ("tolv-test-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(path_);
  std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
  std::filesystem::current_path(previous_);
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

namespace {

class PeekableOs final : public rt::os::ForwardingOs {
 public:
  std::unique_ptr<rt::os::File> open(const std::string& name, const rt::os::OpenMode& mode,
                                     int* winCode) override {
    rt::os::OpenMode shared = mode;
    shared.share = rt::os::Share::Shared;
    return ForwardingOs::open(name, shared, winCode);
  }
};

PeekableOs gPeekable;
bool gPeeking = false;

}  // namespace

#ifdef _WIN32
PeekWhileOpen::PeekWhileOpen() : previous_(&rt::os::os()) {
  gPeeking = true;
  rt::os::setOs(&gPeekable);
}
PeekWhileOpen::~PeekWhileOpen() {
  gPeeking = false;
  rt::os::setOs(previous_);
}
#else
PeekWhileOpen::PeekWhileOpen() : previous_(nullptr) {}
PeekWhileOpen::~PeekWhileOpen() = default;
#endif

#ifdef _WIN32
HeldByAnotherProgram::HeldByAnotherProgram(const std::string& name) {
  const std::string mark = name + ".held";
  std::error_code ec;
  std::filesystem::remove(mark, ec);
  std::string exe = TOLV_HOLD_FILE_EXE;
  for (char& c : exe)
    if (c == '/') c = '\\';
  std::string cmd = "\"" + exe + "\" \"" + name + "\" " + std::to_string(GetCurrentProcessId());
  // No standard handles: it must not keep the test's output pipe open.
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return;
  CloseHandle(pi.hThread);
  process_ = pi.hProcess;
  // Until the mark appears, or the program ends without holding the file.
  bool ended = false;
  for (int i = 0; i < 3000 && !held_ && !ended; ++i) {
    ended = WaitForSingleObject(pi.hProcess, 10) == WAIT_OBJECT_0;
    held_ = std::filesystem::exists(mark, ec);
  }
  std::filesystem::remove(mark, ec);
}

HeldByAnotherProgram::~HeldByAnotherProgram() {
  if (!process_) return;
  TerminateProcess(process_, 0);
  WaitForSingleObject(process_, INFINITE);
  CloseHandle(process_);
}
#endif

rt::os::Os& baseOs() { return gPeeking ? static_cast<rt::os::Os&>(gPeekable) : rt::os::realOs(); }

std::vector<std::string> splitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
    lines.push_back(text.substr(from, at - from));
  lines.push_back(text.substr(from));
  return lines;
}

std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testing_support
