// The product version: what "--version" prints, the "Version:" line of Error.log and the Windows
// version resource show. It comes from the CMake project version alone.
#pragma once

#include <string_view>

namespace rt {

std::string_view productVersion();

}  // namespace rt
