#include "command_error.h"

#include "common/subcodes.h"
#include "rt/launcher.h"

namespace db {

rt::ErrorObj commandError(int gencode, int subcode, std::string_view operation) {
  rt::ErrorObj e = rt::makeError(sub::cmd::kSubsystem, gencode, subcode);
  e.operation = operation;
  return e;
}

void argumentError(int subcode, std::string_view operation) {
  rt::ErrorObj e = commandError(rt::gen::kArgument, subcode, operation);
  rt::raise(e);
}

}  // namespace db
