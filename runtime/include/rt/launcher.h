// The launcher's state: the installed handler, break, the OS error code, the network-error
// indicator, the process exit code and the unrecoverable errors. Raising itself: rt/raise.h.
#pragma once

#include <functional>
#include <string>

#include "rt/error.h"
#include "rt/raise.h"

namespace rt {

// The error handler: true = retry, false = default; any other value is a substitute result.
// A handler asks for break by calling requestBreak() before it returns.
using ErrorBlock = std::function<Value(ErrorObj&)>;

void setErrorBlock(ErrorBlock handler);  // an empty function uninstalls it
bool hasErrorBlock();

// Break / quit under way: every later raise answers break at once.
void requestBreak();
bool breakRequested();
// Clears the break request (used by tests that run many programs in one process).
void resetBreak();

// The last operating-system error code reported to the runtime (DOSERROR).
int dosError();
void setDosError(int code);

// Network-error indicator (NETERR).
bool netErr();
void setNetErr(bool on);

// Process exit code: 0 at start, 1 once an error was presented.
int exitCode();
void setExitCode(int code);

// Unrecoverable errors of the mechanism itself: 9001 result not allowed, 9002 no handler,
// 9003 too many nested launches. Shows "Unrecoverable error <n>: " with the text through the
// installed notifier (stderr when none) and exits with code 1.
[[noreturn]] void unrecoverable(int code);
using UnrecoverableNotifier =
    std::function<void(const std::string& caption, const std::string& text)>;
void setUnrecoverableNotifier(UnrecoverableNotifier n);

}  // namespace rt
