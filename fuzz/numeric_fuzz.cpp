// VAL over any text, and the numeric field encoding and decoding over any number, width and
// decimals. A value that fits must read back as what was stored: a whole number exactly, a
// fraction of up to 15 significant digits as the same text.
#include <cstdint>
#include <cstring>
#include <string>

#include "db/numeric.h"
#include "harness.h"
#include "rt/text.h"

namespace {

// Significant digits of a field's text (leading zeros not counted).
int significantDigits(const char* text, int width) {
  int n = 0;
  for (int i = 0; i < width; ++i)
    if (text[i] >= '1' && text[i] <= '9')
      n = n ? n + 1 : 1;
    else if (text[i] == '0' && n)
      ++n;
  return n;
}

void roundTrip(const rt::Value& v, int width, int decimals) {
  char out[256], again[256];
  std::memset(out, '?', sizeof out);
  const bool fits = db::encodeNumber(v, width, decimals, out);
  for (int i = width; i < 256; ++i) FUZZ_CHECK(out[i] == '?');  // nothing past the width
  if (!fits) {
    for (int i = 0; i < width; ++i) FUZZ_CHECK(out[i] == '*');
    return;
  }
  const rt::Value back = db::decodeNumber(std::string_view(out, width), decimals);
  FUZZ_CHECK(back.isNumber());
  // The text-to-number rule builds the magnitude first, so the one whole number whose magnitude
  // passes the 64-bit range, the lowest, reads back as a double.
  if (decimals == 0 && v.isInteger() && v.integer() != INT64_MIN)
    FUZZ_CHECK(back.isInteger() && back.integer() == v.integer());
  if (significantDigits(out, width) <= 15) {
    FUZZ_CHECK(db::encodeNumber(back, width, decimals, again));
    FUZZ_CHECK(std::memcmp(out, again, width) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const int width = 1 + in.byte() % 255;
  const int decimals = in.byte() % 20;
  std::uint8_t raw[8] = {};
  for (std::uint8_t& b : raw) b = in.byte();
  std::int64_t whole;
  double real;
  std::memcpy(&whole, raw, 8);
  std::memcpy(&real, raw, 8);
  const std::string_view text = in.rest();

  roundTrip(rt::Value(whole), width, decimals);
  roundTrip(rt::Value(real), width, decimals);
  const rt::Value parsed = rt::VAL(text);
  FUZZ_CHECK(parsed.isNumber());
  roundTrip(parsed, width, decimals);
  db::decodeNumber(text, decimals);
  return 0;
}
