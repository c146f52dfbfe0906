// What the values of an export mean: numbers as spreadsheets write them, codes a spreadsheet
// has spoilt, and the heading with the title lines above it. Shared by the template check,
// which reports them, and the conversion, which mends what can be mended.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "inv/export_reader.h"

namespace inv {

// A number as a spreadsheet may write it: "1.234,50", "$ 12.50", "12,5 €", "1 234", "-0,5".
struct SpreadsheetNumber {
  bool number = false;      // the text is a number in some such writing
  bool plain = false;       // ... and VAL reads the whole of it: digits, one point, a sign
  bool currency = false;    // a currency sign ($, €, £, ¥) around it
  bool innerBlank = false;  // blanks (or no-break spaces) between digit groups
  char grouping = 0;        // '.' or ',' where that mark can only separate thousands
  char decimal = 0;         // '.' or ',' when the text shows its decimal mark
  char ambiguous = 0;       // ',' or '.' when one such mark is followed by exactly three digits
                            // ("1,234"): a decimal mark or a thousands separator
  bool negative = false;
  std::string whole, fraction;  // the digits
};

// Whether VAL reads all of `text` but the white space around it: a sign, digits, one point.
bool isPlainNumber(std::string_view text);
// ... given how far VAL read it.
bool isPlainNumber(std::string_view text, std::size_t numberEnd);
// Whether `s` holds blanks only; most of a padded line is blanks, compared a block at a time.
bool allBlanks(std::string_view s);
// `text` is UTF-8.
SpreadsheetNumber readSpreadsheetNumber(std::string_view text);
// A number in any writing above, or one VAL reads whole ("5.").
inline bool isNumberText(const SpreadsheetNumber& n) { return n.number || n.plain; }
// The number with a point and no grouping ("-1234.50"); an ambiguous mark is read as
// `decimalMark`. Only for n.number.
std::string plainNumber(const SpreadsheetNumber& n, char decimalMark);
// The decimal mark that the marks of a file's numbers point to; `fallback` when none does or as
// many point either way.
struct DecimalVotes {
  std::uint64_t point = 0, comma = 0;
  void add(const SpreadsheetNumber& n);
  char decide(char fallback) const;
  bool decided() const { return point != comma; }
};
// The mark an export's numbers most likely use before any is seen: the comma where fields are
// separated by semicolons, the point elsewhere.
char usualDecimalMark(char separator);

// "7.50105E+12": a number in exponent notation, as a spreadsheet shows a long digit code.
bool isExponentCode(std::string_view code);
// A byte below 0x20 or 0x7F.
bool hasControlCharacter(std::string_view s);

// The three number columns of a record: whether any holds a number, and whether all hold text
// that is not one (a heading's column names).
bool holdsNumbers(const ExportRecord& r);
bool holdsNames(const ExportRecord& r);

// The heading among the first records of an export: the first record with names in every number
// column, when no record before it holds numbers. The non-blank records above it are title
// lines. `heading` is 0 when there is none.
struct HeadingPlace {
  std::uint64_t heading = 0;
  std::vector<std::uint64_t> titles;
  bool isTitle(std::uint64_t line) const {
    return std::find(titles.begin(), titles.end(), line) != titles.end();
  }
};
inline constexpr std::size_t kHeadingSearch = 10;  // records looked at
HeadingPlace findHeading(const std::string& name, const ExportFormat& format, int& osCode);

}  // namespace inv
