// What an error looks like to the user: the message lines and the choices. Used by the error
// dialog and by the batch command alike.
#pragma once

#include <string>
#include <vector>

#include "rt/error.h"
#include "rt/handler.h"
#include "rt/language.h"

namespace rt {

// The arguments text: for each argument " [ n] = Type: X Val: ..." (entry msg::kArgument).
std::string argumentsText(const ErrorObj& e, Lang lang);
// The error line alone: "Error DBFNTX/1001  Open error: inven.dbf".
std::string errorLine(const ErrorObj& e, Lang lang);
// The three or four message lines joined by "\r\n" (no "\r\n" after the last one).
std::string errorMessage(const ErrorObj& e, Lang lang);
// The text of the plain box shown when showing an error fails in turn (msg::kNestedError): the
// nested error's error line and the line at which it arose.
std::string fallbackText(const ErrorObj& nested, Lang lang);
// Quit always, first; Retry when the object allows retry; Ignore when it allows default.
std::vector<Choice> choicesFor(const ErrorObj& e);

}  // namespace rt
