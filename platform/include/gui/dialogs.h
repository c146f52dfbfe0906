// Message boxes captioned with the application title, and the clipboard.
#pragma once

#include <string>
#include <string_view>

namespace gui {

// An information box with an OK button. `caption` empty: the application title.
void MsgInfo(std::string_view text, std::string_view caption = {});
// An error box with an OK button. `caption` empty: the application title.
void MsgStop(std::string_view text, std::string_view caption = {});

// The clipboard's text, UTF-8 with lines ended by CR LF.
void setClipboardText(std::string_view text);
std::string clipboardText();

}  // namespace gui
