// Running the program on Windows, and reaching its windows from this process as a user would.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <vector>

#include "child_process.h"

namespace child_process {
namespace {

// A POSIX path (the build tree as the cross build names it) on Wine's drive for "/".
std::string windowsPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::vector<HWND> topLevelTitled(const std::string& caption) {
  struct Ctx {
    const std::string* caption;
    std::vector<HWND> found;
  } ctx{&caption, {}};
  EnumWindows(
      [](HWND h, LPARAM p) -> BOOL {
        auto* c = reinterpret_cast<Ctx*>(p);
        char text[256] = {};
        GetWindowTextA(h, text, sizeof text);
        if (IsWindowVisible(h) && *c->caption == text) c->found.push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&ctx));
  return ctx.found;
}

// The child of `parent` whose text is `text`, or nullptr.
HWND childWithText(HWND parent, const std::string& text) {
  struct Ctx {
    const std::string* text;
    HWND found = nullptr;
  } ctx{&text};
  EnumChildWindows(
      parent,
      [](HWND h, LPARAM p) -> BOOL {
        auto* c = reinterpret_cast<Ctx*>(p);
        char buf[256] = {};
        GetWindowTextA(h, buf, sizeof buf);
        if (*c->text == buf) c->found = h;
        return c->found ? FALSE : TRUE;
      },
      reinterpret_cast<LPARAM>(&ctx));
  return ctx.found;
}

}  // namespace

Child::Child(const std::string& exe) {
  std::string command = "\"" + windowsPath(exe) + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  started_ = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &si, &pi) != FALSE;
  if (!started_) return;
  CloseHandle(pi.hThread);
  handle_ = pi.hProcess;
  pid_ = pi.dwProcessId;
}

Child::~Child() {
  if (running()) kill();
  if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
}

std::optional<int> Child::waitExit(int ms) {
  if (!handle_) return std::nullopt;
  if (WaitForSingleObject(static_cast<HANDLE>(handle_), static_cast<DWORD>(ms)) != WAIT_OBJECT_0)
    return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(static_cast<HANDLE>(handle_), &code);
  return static_cast<int>(code);
}

bool Child::running() { return handle_ && !waitExit(0); }

void Child::kill() {
  if (!handle_) return;
  TerminateProcess(static_cast<HANDLE>(handle_), 9);
  waitExit(10000);
}

bool Child::holdsLock(const std::string& name, int ms) {
  for (int waited = 0; waited <= ms; waited += 20) {
    if (HANDLE h = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str())) {
      CloseHandle(h);
      // The window follows the lock at once; let it come up before the test looks for it.
      for (int w = 0; w < 5000 && topLevelTitled("Form1").empty() && running(); w += 20) Sleep(20);
      return running();
    }
    if (!running()) return false;
    Sleep(20);
  }
  return false;
}

PrivateLockScope::PrivateLockScope(const std::filesystem::path&) {}
PrivateLockScope::~PrivateLockScope() = default;

std::optional<int> windowsTitled(const std::string& caption) {
  return static_cast<int>(topLevelTitled(caption).size());
}

bool clickButton(const std::string& caption, const std::string& buttonText) {
  const std::vector<HWND> windows = topLevelTitled(caption);
  if (windows.size() != 1) return false;
  HWND button = childWithText(windows[0], buttonText);
  if (!button) return false;
  // Posted, not sent: the click may open a modal dialog that waits for the user.
  PostMessageA(button, BM_CLICK, 0, 0);
  return true;
}

bool waitForWindow(const std::string& caption, int ms) {
  for (int waited = 0; waited <= ms; waited += 20) {
    if (!topLevelTitled(caption).empty()) return true;
    Sleep(20);
  }
  return false;
}

bool waitForText(const std::string& caption, const std::string& text, int ms) {
  for (int waited = 0; waited <= ms; waited += 20) {
    const std::vector<HWND> windows = topLevelTitled(caption);
    if (windows.size() == 1 && childWithText(windows[0], text)) return true;
    Sleep(20);
  }
  return false;
}

bool pressEnter(const std::string& caption) {
  const std::vector<HWND> windows = topLevelTitled(caption);
  if (windows.size() != 1) return false;
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(windows[0], nullptr), &info) || !info.hwndFocus)
    return false;
  PostMessageA(info.hwndFocus, WM_KEYDOWN, VK_RETURN, 1);
  PostMessageA(info.hwndFocus, WM_KEYUP, VK_RETURN, static_cast<LPARAM>(0xC0000001u));
  return true;
}

}  // namespace child_process
