#include "index_error.h"

#include "common/subcodes.h"
#include "rt/launcher.h"

namespace db::ntx {

void fail(int gencode, int subcode, const std::string& file, int osCode) {
  rt::ErrorObj e = rt::makeError(sub::driver::kIndexSubsystem, gencode, subcode);
  e.filename = file;
  e.oscode = osCode;
  rt::raiseFinal(e);
}

}  // namespace db::ntx
