#include "inv/splitter.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace inv {
namespace {

static_assert(std::endian::native == std::endian::little, "byte k of a word is its k-th lowest");

constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;

// The top bit of each byte of `w` that is a comma, and no other bit.
std::uint64_t commasIn(std::uint64_t w) {
  const std::uint64_t y = w ^ 0x2C2C2C2C2C2C2C2Cu;  // zero where the comma is
  return ~(((y & kLow7) + kLow7) | y | kLow7);
}

}  // namespace

Columns splitColumns(std::string_view line) {
  Columns out;
  std::size_t start = 0;  // of the column being read
  auto comma = [&](std::size_t at) {
    if (out.commas < kColumns)
      out.col[static_cast<std::size_t>(out.commas)] = line.substr(start, at - start);
    ++out.commas;
    start = at + 1;
    if (out.commas == kColumns) out.extra = line.substr(start);
  };
  // Eight bytes at a time: columns are short, and a padded line is mostly blanks.
  std::size_t i = 0;
  for (; i + 8 <= line.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, line.data() + i, 8);
    for (std::uint64_t m = commasIn(w); m != 0; m &= m - 1)
      comma(i + static_cast<std::size_t>(std::countr_zero(m)) / 8);
  }
  for (; i < line.size(); ++i)
    if (line[i] == ',') comma(i);
  if (out.commas < kColumns) out.col[static_cast<std::size_t>(out.commas)] = line.substr(start);
  return out;
}

}  // namespace inv
