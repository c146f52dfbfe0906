// The double writer of encodeNumber, with the choice of how the fraction digits are stepped:
// by the double arithmetic itself, or by the exact integer form that gives the same digits
// faster (`exactFraction`; values too small for it still take the double steps). Tests hold
// the two against each other.
#pragma once

namespace db {

// `out` must hold `width` blanks; see encodeNumber for the result.
bool encodeDoubleSteps(double v, int width, int decimals, char* out, bool exactFraction);

}  // namespace db
