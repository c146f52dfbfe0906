#include "harness.h"

#include <algorithm>

#include "db/index_commands.h"
#include "db/workarea.h"
#include "rt/launcher.h"

namespace fuzz {

rt::Choice PatientUser::present(const rt::ErrorObj& e) {
  ++shown;
  if (e.canRetry && e.tries == 0) return rt::Choice::Retry;
  return e.canDefault ? rt::Choice::Ignore : rt::Choice::Quit;
}

namespace {
MemOs& memOs() {
  static MemOs os;
  return os;
}
PatientUser& patientUser() {
  static PatientUser user;
  return user;
}
}  // namespace

Run::Run() : os(memOs()), user(patientUser()) {
  static const bool installed = [] {
    rt::os::setOs(&memOs());
    rt::installErrorHandler(patientUser());
    db::setIndexOptions(kIndexOptions);
    return true;
  }();
  (void)installed;
  user.shown = 0;
}

Run::~Run() {
  db::closeAllAtExit();
  db::selectArea(1);
  rt::resetBreak();
  rt::setExitCode(0);
  os.clear();
}

std::string_view Input::take(std::size_t n) {
  n = std::min<std::size_t>(n, static_cast<std::size_t>(end_ - p_));
  std::string_view s(reinterpret_cast<const char*>(p_), n);
  p_ += n;
  return s;
}

}  // namespace fuzz
