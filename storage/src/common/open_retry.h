// Opening a file the way every file of the storage layer is opened.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "rt/os.h"

namespace db {

// Opens `name`. While that fails, raises `subsystem`'s error (gencode, subcode, retry and default
// allowed, file name and OS code filled in) and tries again when the handler answers retry; the
// same error object is raised every time, so that it counts the tries. nullptr once the handler
// gave the open up; rt::Break propagates.
std::unique_ptr<rt::os::File> openWithRetry(std::string_view subsystem, const std::string& name,
                                            const rt::os::OpenMode& mode, int gencode, int subcode);

}  // namespace db
