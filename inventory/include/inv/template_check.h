// A dry run of the product load: what it would keep, drop, cut and convert, found without writing
// anything. Lines are found by the text import's reader, split by the load's splitter and
// converted by VAL and the numeric field encoding, so the findings are what the load would do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace inv {

// Column numbers as the splitter counts them.
enum Column : int {
  kCode,
  kDescription,
  kUnit,
  kStock,
  kAverageCost,
  kLastCost,
  kLocation,
};

// One kind of finding: how many in all, and the first examples in line order.
template <class T>
struct Findings {
  std::uint64_t count = 0;
  std::vector<T> examples;
};

struct TemplateCheck {
  struct Line {
    std::uint64_t line = 0;
  };
  struct Heading {
    std::uint64_t line = 0;
    std::string code;  // the stored code, trailing blanks removed
  };
  struct ColumnCount {
    std::uint64_t line = 0;
    int columns = 0;
  };
  struct Cut {
    std::uint64_t line = 0;
    Column column = kCode;
    int width = 0;
    std::string value;  // the whole column, trailing blanks removed
  };
  // Lines whose codes end as one stored code. `codes` holds each line's code before the cut (all
  // equal for a plain repeat); the last line's values win.
  struct SameCode {
    std::vector<std::uint64_t> lines;
    std::vector<std::string> codes;
  };
  struct Number {
    std::uint64_t line = 0;
    Column column = kStock;
    std::string text;  // the column, blanks around it removed
    std::string
        stored;  // what the field would hold, as stored ("0.00000"); asterisks when too wide
  };

  std::uint64_t lines = 0;                       // template rows the load would import
  std::uint64_t products = 0;                    // rows kept after the blank and heading rows go
  std::uint64_t newCodes = 0, updatedCodes = 0;  // distinct codes absent from / in inven.dbf
  bool inventoryRead = false;                    // inven.dbf existed and was read
  bool headingOnFirstLine = false;

  Findings<Line> blank;
  Findings<Heading> headings;
  Findings<SameCode> repeated;     // the same code on more than one line
  Findings<SameCode> mergedByCut;  // different codes that become one when cut to 40 characters
  Findings<ColumnCount> columns;   // lines with more or fewer than seven columns
  Findings<Cut> cut;
  Findings<Line> longLines;              // more than 240 characters: the rest is never read
  Findings<Number> notNumbers;           // non-blank text that is not a plain number
  Findings<Number> tooWide;              // numbers the field cannot hold ("Data width error")
  std::uint64_t loneLf = 0, loneCr = 0;  // line ends the import does not take as ends

  // A heading on the first line is the expected layout; blank rows lose nothing.
  bool needsAttention() const;
};

struct CheckFailure {
  std::string file;
  int osCode = 0;
};

inline constexpr std::size_t kAllExamples = std::numeric_limits<std::size_t>::max();

// Checks "plantilla.csv" in the current directory against "inven.dbf" when it exists. Both files
// are opened read-only and shared; nothing is created, written or erased. Returns false with
// `failure` set when a file cannot be read. Keeps at most `maxExamples` examples per kind.
bool checkTemplate(std::size_t maxExamples, TemplateCheck& out, CheckFailure& failure);

// The width of each column's field; 0 for the number columns.
int columnWidth(Column c);

}  // namespace inv
