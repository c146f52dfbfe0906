#include "open_retry.h"

#include <optional>

#include "rt/error.h"
#include "rt/launcher.h"

namespace db {

std::unique_ptr<rt::os::File> openWithRetry(std::string_view subsystem, const std::string& name,
                                            const rt::os::OpenMode& mode, int gencode,
                                            int subcode) {
  std::optional<rt::ErrorObj> e;
  for (;;) {
    int code = 0;
    if (std::unique_ptr<rt::os::File> file = rt::os::os().open(name, mode, &code)) return file;
    if (!e) {  // made at the first failure, so that it names the call levels of that moment
      e = rt::makeError(subsystem, gencode, subcode);
      e->filename = name;
      e->canRetry = e->canDefault = true;
    }
    e->oscode = code;
    if (rt::raise(*e) != rt::Answer::Retry) return nullptr;
  }
}

}  // namespace db
