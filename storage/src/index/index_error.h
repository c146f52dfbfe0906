// Raising the key index's file errors. They allow neither retry nor default: the handler can only
// quit, so a failing step never returns and nothing in the index unwinds on its own.
#pragma once

#include <string>

namespace db::ntx {

[[noreturn]] void fail(int gencode, int subcode, const std::string& file, int osCode = 0);

}  // namespace db::ntx
