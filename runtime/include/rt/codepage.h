// Windows-1252 <-> UTF-8 for the log file. A character that Windows-1252 lacks becomes "?"; a
// byte that is not part of valid UTF-8 (raw table data in an argument) is kept as it is.
#pragma once

#include <string>
#include <string_view>

namespace rt {

std::string utf8ToAnsi(std::string_view utf8);
std::string ansiToUtf8(std::string_view ansi);

}  // namespace rt
