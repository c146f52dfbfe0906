#include "rt/handler.h"

#include <utility>

#include "rt/os.h"

namespace rt {
namespace {
std::string gBusyFile;
}

Value handleError(ErrorObj& e, ErrorPresenter& presenter) {
  if (e.gencode == gen::kZeroDivisor) return Value(std::int64_t{0});
  // A template held by another program is not passed over: the load would import nothing and
  // still report success. It goes to the dialog, whose Retry waits for the program to let go.
  const bool heldTable =
      e.gencode == gen::kOpen && e.oscode == os::code::kSharing && e.subsystem != "SDF";
  if ((heldTable && e.canDefault) || (e.gencode == gen::kAppendLock && e.canDefault)) {
    if (heldTable) gBusyFile = e.filename;
    setNetErr(true);
    return Value(false);
  }
  switch (presenter.present(e)) {
    case Choice::Retry: return Value(true);
    case Choice::Ignore: return Value(false);
    case Choice::Quit: break;
  }
  requestBreak();
  return Value(false);
}

std::string takeBusyFile() { return std::exchange(gBusyFile, {}); }

void installErrorHandler(ErrorPresenter& presenter) {
  setErrorBlock([&presenter](ErrorObj& e) { return handleError(e, presenter); });
}

}  // namespace rt
