// A whole product load from any template, and a second load of the same template merged into
// the inventory the first one made. Every run must end with the status set, or with a quit.
#include <cstdint>
#include <string>

#include "harness.h"
#include "inv/actions.h"
#include "rt/launcher.h"
#include "rt/workvars.h"

namespace {

struct Status final : inv::StatusSink {
  void setStatus(const std::string& text) override { last = text; }
  std::string last;
};

void load(fuzz::Run& run) {
  Status status;
  try {
    rt::ActionScope scope;
    inv::productLoad(false, status);
  } catch (const rt::Break&) {
    return;
  }
  FUZZ_CHECK(status.last == "Proceso terminado!");
  (void)run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Run run;
  run.os.put("plantilla.csv", std::string(reinterpret_cast<const char*>(data), size));
  load(run);
  if (size > 0 && data[0] % 2 == 1 && !rt::breakRequested()) load(run);
  return 0;
}
