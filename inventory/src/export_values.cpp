#include "inv/export_values.h"

#include <array>
#include <cstring>

#include "inv/splitter.h"
#include "rt/text.h"

namespace inv {
namespace {

// Blanks a spreadsheet puts around or between digits: the blank and the two no-break spaces.
std::size_t blankAt(std::string_view s, std::size_t i) {
  if (s[i] == ' ') return 1;
  if (s.substr(i).starts_with("\xC2\xA0")) return 2;
  if (s.substr(i).starts_with("\xE2\x80\xAF")) return 3;
  return 0;
}

std::string_view trimBlanks(std::string_view s) {
  for (;;) {
    if (!s.empty() && (s[0] == '\t' || s[0] == ' ')) {
      s.remove_prefix(1);
    } else if (const std::size_t n = s.empty() ? 0 : blankAt(s, 0)) {
      s.remove_prefix(n);
    } else {
      break;
    }
  }
  for (;;) {
    if (!s.empty() && (s.back() == '\t' || s.back() == ' ')) {
      s.remove_suffix(1);
    } else if (s.ends_with("\xC2\xA0")) {
      s.remove_suffix(2);
    } else if (s.ends_with("\xE2\x80\xAF")) {
      s.remove_suffix(3);
    } else {
      break;
    }
  }
  return s;
}

constexpr std::array<std::string_view, 4> kCurrency = {"$", "\xE2\x82\xAC", "\xC2\xA3", "\xC2\xA5"};

// Takes a currency sign, and the blanks next to it, off the front (or the back) of `s`.
bool takeCurrency(std::string_view& s, bool front) {
  for (std::string_view c : kCurrency) {
    if (front ? s.starts_with(c) : s.ends_with(c)) {
      front ? s.remove_prefix(c.size()) : s.remove_suffix(c.size());
      s = trimBlanks(s);
      return true;
    }
  }
  return false;
}

bool takeSign(std::string_view& s, SpreadsheetNumber& n, bool& signed_) {
  if (signed_ || s.empty() || (s[0] != '-' && s[0] != '+')) return false;
  n.negative = s[0] == '-';
  s.remove_prefix(1);
  signed_ = true;
  return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool isPlainNumber(std::string_view text) { return isPlainNumber(text, rt::VALLength(text)); }

bool isPlainNumber(std::string_view text, std::size_t numberEnd) {
  if (numberEnd == 0) return false;
  const std::string_view rest = text.substr(numberEnd);
  if (allBlanks(rest)) return true;
  for (char c : rest)
    if (c != ' ' && (c < 9 || c > 13)) return false;
  return true;
}

bool allBlanks(std::string_view s) {
  if (s.empty()) return true;
  static const std::string blanks(256, ' ');
  for (; s.size() > blanks.size(); s.remove_prefix(blanks.size()))
    if (std::memcmp(s.data(), blanks.data(), blanks.size()) != 0) return false;
  return std::memcmp(s.data(), blanks.data(), s.size()) == 0;
}

namespace {

// The digit groups of a number's body and the separator before each (0 before the first).
struct Group {
  char sep;  // '.', ',', or ' ' for a blank, a no-break space or an apostrophe
  std::string_view digits;
};

// A small fixed list: numbers are read three times a line, and no number has more groups.
class Groups {
 public:
  bool push(Group g) {
    if (n_ == g_.size()) return false;
    g_[n_++] = g;
    return true;
  }
  std::size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  const Group& operator[](std::size_t k) const { return g_[k]; }
  const Group& back() const { return g_[n_ - 1]; }
  const Group* begin() const { return g_.data(); }
  const Group* end() const { return g_.data() + n_; }

 private:
  std::array<Group, 12> g_{};
  std::size_t n_ = 0;
};

bool readBody(std::string_view s, SpreadsheetNumber& n) {
  Groups groups;
  char sep = 0;
  for (std::size_t i = 0; i < s.size();) {
    if (isDigit(s[i])) {
      std::size_t e = i;
      while (e < s.size() && isDigit(s[e])) ++e;
      if (!groups.push({sep, s.substr(i, e - i)})) return false;
      sep = 0;
      i = e;
      continue;
    }
    if (sep != 0) return false;  // two separators in a row
    if (s[i] == '.' || s[i] == ',') {
      sep = s[i];
      ++i;
    } else if (s[i] == '\'') {
      sep = ' ';
      ++i;
    } else if (const std::size_t b = blankAt(s, i)) {
      sep = ' ';
      i += b;
    } else {
      return false;
    }
    if (groups.empty() && sep != '.' && sep != ',') return false;
  }
  if (sep != 0 || groups.empty()) return false;  // ends in a separator, or no digits at all

  // The decimal mark: the last mark when both kinds occur or it occurs once; a mark that occurs
  // more than once groups thousands.
  int points = 0, commas = 0, blanks = 0;
  for (const Group& g : groups) {
    points += g.sep == '.';
    commas += g.sep == ',';
    blanks += g.sep == ' ';
  }
  char decimal = 0;
  const char last = groups.back().sep;
  if (points && commas) {
    if (last == ' ' || last == 0 || (last == '.' ? points : commas) != 1) return false;
    decimal = last;
  } else if (points + commas == 1) {
    if (last != '.' && last != ',') return false;  // a mark before blank groups
    decimal = last;
  }
  n.grouping = 0;
  for (std::size_t k = 0; k < groups.size(); ++k) {
    const Group& g = groups[k];
    const bool isDecimal = decimal && k + 1 == groups.size() && g.sep == decimal;
    if (g.sep == 0 || isDecimal) continue;
    if (g.digits.size() != 3) return false;  // a group of thousands has three digits
    if (g.sep != ' ') n.grouping = g.sep;
  }
  if (groups.size() > 1 && groups[0].digits.size() > 3 && (n.grouping || blanks)) return false;
  if (groups[0].sep != 0 && groups.size() > 1) return false;  // ".5" alone may lead with a mark

  n.innerBlank = blanks > 0;
  for (std::size_t k = 0; k + (decimal ? 1 : 0) < groups.size(); ++k) n.whole += groups[k].digits;
  if (decimal) {
    n.fraction = groups.back().digits;
    // One mark after one to three digits, before exactly three: "1,234" is 1.234 or 1234.
    const bool looksGrouped = groups.size() == 2 && groups[0].sep == 0 &&
                              groups[0].digits.size() <= 3 && groups[0].digits != "0" &&
                              n.fraction.size() == 3;
    if (looksGrouped && !n.grouping && !n.innerBlank)
      n.ambiguous = decimal;
    else
      n.decimal = decimal;
  }
  return true;
}

}  // namespace

SpreadsheetNumber readSpreadsheetNumber(std::string_view text) {
  SpreadsheetNumber n;
  n.plain = isPlainNumber(text);
  std::string_view s = trimBlanks(text);
  bool signed_ = false;
  takeSign(s, n, signed_);
  n.currency = takeCurrency(s, true);
  if (n.currency) takeSign(s, n, signed_);
  if (!n.currency) n.currency = takeCurrency(s, false);
  n.number = readBody(s, n);
  if (!n.number) {
    const bool plain = n.plain;
    n = SpreadsheetNumber{};
    n.plain = plain;
  }
  return n;
}

std::string plainNumber(const SpreadsheetNumber& n, char decimalMark) {
  std::string out = n.negative ? "-" : "";
  if (n.ambiguous && n.ambiguous != decimalMark) return out + n.whole + n.fraction;
  out += n.whole.empty() ? "0" : n.whole;
  if (!n.fraction.empty()) out += "." + n.fraction;
  return out;
}

void DecimalVotes::add(const SpreadsheetNumber& n) {
  const char mark = n.decimal ? n.decimal : n.grouping == '.' ? ',' : n.grouping == ',' ? '.' : 0;
  point += mark == '.';
  comma += mark == ',';
}

char DecimalVotes::decide(char fallback) const {
  return point > comma ? '.' : comma > point ? ',' : fallback;
}

char usualDecimalMark(char separator) { return separator == ';' ? ',' : '.'; }

bool isExponentCode(std::string_view code) {
  std::string_view s = trimBlanks(code);
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  const std::size_t digits = i;
  while (i < s.size() && isDigit(s[i])) ++i;
  if (i == digits) return false;
  if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i;
  }
  if (i == s.size() || (s[i] != 'E' && s[i] != 'e')) return false;
  ++i;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  const std::size_t exponent = i;
  while (i < s.size() && isDigit(s[i])) ++i;
  return i > exponent && i == s.size();
}

bool hasControlCharacter(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

bool holdsNumbers(const ExportRecord& r) {
  for (int c = kStock; c <= kLastCost; ++c) {
    const std::string_view v = trimBlanks(r.value(static_cast<std::size_t>(c)));
    if (!v.empty() && isNumberText(readSpreadsheetNumber(v))) return true;
  }
  return false;
}

bool holdsNames(const ExportRecord& r) {
  for (int c = kStock; c <= kLastCost; ++c) {
    const std::string_view v = trimBlanks(r.value(static_cast<std::size_t>(c)));
    if (v.empty() || isNumberText(readSpreadsheetNumber(v))) return false;
  }
  return true;
}

HeadingPlace findHeading(const std::string& name, const ExportFormat& format, int& osCode) {
  HeadingPlace place;
  auto reader = ExportReader::open(name, format, osCode);
  if (!reader) return place;
  ExportRecord r;
  for (std::size_t seen = 0; seen < kHeadingSearch && reader->next(r);) {
    if (r.blank()) continue;
    ++seen;
    if (holdsNames(r)) {
      place.heading = r.line;
      return place;
    }
    if (holdsNumbers(r)) break;
    place.titles.push_back(r.line);
  }
  place.titles.clear();
  return place;
}

}  // namespace inv
