// The Win32 back end's window and control objects behind the gui:: classes. Texts cross the
// boundary as UTF-8 and go to the ANSI (A) functions in the ANSI code page.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <string>
#include <string_view>

#include "gui/controls.h"
#include "gui/form.h"

namespace gui {

std::string toAnsi(std::string_view utf8);
std::string fromAnsi(std::string_view ansi);

// The font a window uses, sized as -MulDiv(points, LOGPIXELSY, 72). The caller deletes it.
HFONT makeFont(const TFont& font, int dpiY);
int screenDpiY();

// One message through the dialog manager (Tab, Shift+Tab, Enter, Escape) and the windows'
// procedures; arrow keys on buttons and check boxes move the focus among the tab stops.
void dispatchMessage(MSG& msg);
// The process's hidden window: posted tasks and timers.
HWND applicationWindow();
// Whether `hwnd` is one of our forms.
bool isFormWindow(HWND hwnd);

// Stores the object in the window at WM_NCCREATE and hands every later message to its
// HandleMessage member.
template <class Derived>
class BaseWindow {
 public:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Derived* self = nullptr;
    if (msg == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
      self = static_cast<Derived*>(create->lpCreateParams);
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      self->hwnd = hwnd;
    } else {
      self = reinterpret_cast<Derived*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    }
    if (self) return self->HandleMessage(msg, wParam, lParam);
    return Derived::DefaultProc(hwnd, msg, wParam, lParam);
  }

  HWND hwnd = nullptr;
};

struct TForm::Native : BaseWindow<TForm::Native> {
  explicit Native(TForm* f) : form(f) {}
  ~Native();
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT DefaultProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefDlgProcA(h, msg, wParam, lParam);
  }
  void updateScrollBars();
  void scrollTo(int x, int y);
  void onScroll(int bar, WORD request);
  void applyIcon();

  TForm* form;
  HFONT font = nullptr;
  HWND pendingFocus = nullptr;  // focus asked for while the window was hidden
  bool detached = false;        // the form is being deleted: no more events
  bool errorIcon = false;
  bool maximized = false;  // as the program last set it
  bool modalDone = false;
  int modalResult = 0;
  int scrollX = 0, scrollY = 0;
};

struct TControl::Native {
  ~Native();
  HWND hwnd = nullptr;
  HFONT font = nullptr;  // own font, or nullptr: the form's
};

// The control behind a child window, or nullptr.
TControl* controlOf(HWND hwnd);

}  // namespace gui
