// Hooks for tests of the GUI layer: they drive the real controls with real input (keys, clicks)
// and read back what the window system shows, the same way on every back end.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "gui/controls.h"
#include "gui/form.h"
#include "gui/geometry.h"

namespace gui::test {

// Handles every pending window message.
void processEvents();
// Runs `task` from the message loop that runs `delayMs` from now (a modal one included).
void post(std::function<void()> task, int delayMs = 0);
// The modal dialog now shown, or nullptr.
TDialog* activeModal();
// Top-level windows of this process that are shown.
int visibleWindows();

enum class Key { Tab, BackTab, Left, Right, Up, Down, Return, Space, Escape, Backspace, Paste };
// The key pressed and released on `target` (Paste: Ctrl+V), as the keyboard delivers it.
void press(TControl* target, Key key);
void press(TForm* target, Key key);
// Each character typed on `target` in turn.
void type(TControl* target, std::string_view text);
// A left click in the middle of the control.
void click(TControl* target);
// A double click on the form's caption.
void doubleClickCaption(TForm* form);

// The size of one line of `text` in the control's font.
Size textExtent(const TControl* control, std::string_view text);
// The font the window system was given for the control: face name, character height in
// pixels, bold. (Which installed face then draws it is the system's font matching.)
struct FontFacts {
  std::string face;
  int pixelHeight = 0;
  bool bold = false;
};
FontFacts fontOf(const TControl* control);
FontFacts fontOf(const TForm* form);
// Whether the form shows its horizontal or vertical scroll bar.
bool scrollBarShown(const TForm* form, bool horizontal);
// The message box now shown (caption and text), closed with its OK button; nullopt when none.
struct MessageBoxFacts {
  std::string caption, text;
};
std::optional<MessageBoxFacts> closeMessageBox();

// The window's picture as shown, saved as an image file: PNG from Qt (the window's contents),
// BMP from Win32 (the screen's pixels, frame included). False when it cannot be saved.
bool saveImage(const TForm* form, const std::string& path);

// Whether the form shows the system's error icon.
bool hasErrorIcon(const TForm* form);

}  // namespace gui::test
