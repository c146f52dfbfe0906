// Raising runtime errors.
//
// An operation that fails builds an ErrorObj and calls raise(). The answer is Retry (do the step
// again, raising again with the same object if it fails) or Default (give the step up and return
// failure). A break is not returned: raise() throws Break, which unwinds every caller up to the
// action's dispatcher (see ActionScope). No further step of the action runs. This is the only way
// a failure unwinds.
#pragma once

#include "rt/error.h"
#include "rt/value.h"

namespace rt {

enum class Answer { Retry, Default };

// Thrown when the handler answers break (the user chose Quit). Not derived from std::exception so
// that nothing catches it by accident.
struct Break {};

// Raises `e`. Returns Retry or Default (TRIES counts retries); throws Break. A result the object
// does not allow ends the process through the unrecoverable-error path.
Answer raise(ErrorObj& e);
// Raises `e` allowing neither retry nor default (the flags are cleared): the handler can only quit
// (Break) or end the process, so this never returns. For a failure deep inside a mechanism that
// has neither a step to retry nor a way to return failure from where it stands.
[[noreturn]] void raiseFinal(ErrorObj& e);
// For objects that allow a substitute: the handler's result replaces the operation's result.
Value raiseSubstitute(ErrorObj& e);

}  // namespace rt
