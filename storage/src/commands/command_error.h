// The errors of the commands themselves (subsystem "DBCMD").
#pragma once

#include <string_view>

#include "rt/error.h"

namespace db {

// A new "DBCMD" error naming `operation`.
rt::ErrorObj commandError(int gencode, int subcode, std::string_view operation);
// Raises the argument error `subcode` for `operation` (neither retry nor default).
void argumentError(int subcode, std::string_view operation);

}  // namespace db
