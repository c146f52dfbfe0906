#include "rt/version.h"

namespace rt {

std::string_view productVersion() { return TOLV_VERSION; }

}  // namespace rt
