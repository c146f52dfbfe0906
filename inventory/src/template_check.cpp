#include "inv/template_check.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "db/numeric.h"
#include "db/sdf_file.h"
#include "inv/drop_rules.h"
#include "inv/export_values.h"
#include "inv/layouts.h"
#include "inv/splitter.h"
#include "inventory_scan.h"
#include "key_list.h"
#include "rt/files.h"
#include "rt/text.h"

namespace inv {
namespace {

using K = FindingKind;

constexpr const char* kTemplateFile = "plantilla.csv";
constexpr const char* kInventoryFile = "inven.dbf";
constexpr const char* kScratchFile = "plantilla.dbf";

constexpr std::array<std::string_view, kFindingKinds> kNames = {
    "utf16",
    "byte_order_mark",
    "separator",
    "line_ends",
    "title_line",
    "heading_as_product",
    "dropped_product",
    "comma_in_quotes",
    "quotes",
    "decimal_comma",
    "thousands_separator",
    "currency_sign",
    "inner_blank",
    "utf8_text",
    "exponent_code",
    "leading_blank",
    "control_character",
    "repeated_code",
    "merged_by_cut",
    "case_only",
    "columns",
    "cut",
    "cut_character",
    "long_line",
    "not_number",
    "too_wide",
    "inventory_count",
    "inventory_end_mark",
    "scratch_table",
    "blank",
    "heading",
};
static_assert(!kNames.back().empty(), "a name for every kind of finding");

constexpr std::array<Column, 4> kTextColumns = {kCode, kDescription, kUnit, kLocation};
constexpr std::size_t kNumberColumns = 3;  // stock, average cost, last cost

std::size_t numberIndex(int c) { return static_cast<std::size_t>(c - kStock); }

// A number of at most 12 characters fits the number fields whatever VAL makes of it: 12 places
// are left of their point.
constexpr std::size_t kAlwaysFits = 12;

// What the load makes of one line of the template.
struct LoadRow {
  std::uint64_t line = 0;
  std::string_view image;  // the record image: `campo` and the bytes after it
  std::size_t length = 0;  // the image's bytes from the line, before its padding
  Columns cols;
  std::array<bool, kNumberColumns> fits{};
  std::array<bool, kNumberColumns> plain{};  // VAL reads the whole column
  Key key{};
  bool blank = false, heading = false;

  // The value column `c` would hold, for the eye: a text cut to its width without the blanks
  // after it, or the stored number without those before it.
  std::string stored(int c) const {
    if (c >= kStock && c <= kLastCost) return std::string(rt::trimBlanks(number(c)));
    const auto width = static_cast<std::size_t>(columnField(static_cast<Column>(c)).width);
    return std::string(
        rt::trimTrailingBlanks(cols.col[static_cast<std::size_t>(c)].substr(0, width)));
  }
  std::string storedCode() const { return std::string(rt::trimTrailingBlanks(view(key))); }
  // `campo` without the padding after the line.
  std::string_view campo() const {
    return image.substr(0, std::min(length, static_cast<std::size_t>(kLineWidth)));
  }
  // The number column `c` as its field would hold it; asterisks when it does not fit.
  std::string number(int c) const {
    const FieldLayout& f = columnField(static_cast<Column>(c));
    std::string s(static_cast<std::size_t>(f.width), ' ');
    db::encodeNumber(rt::VAL(cols.col[static_cast<std::size_t>(c)]), f.width, f.decimals, s.data());
    return s;
  }
};

// The export's record of a line the load splits as the export meant it: its columns, the
// blanks that pad the line to `campo`'s width taken off the last one.
void recordOf(const LoadRow& row, const ExportFormat& format, ExportRecord& r) {
  r.line = row.line;
  r.lines = 1;
  const int reached = std::min(row.cols.commas, kColumns - 1);
  r.count = 0;
  auto add = [&](std::string_view raw) {
    if (r.count == r.fields.size()) r.fields.emplace_back();
    ExportField& f = r.fields[r.count++];
    f.quoted = f.lineBreak = false;
    setValue(f, raw, format);
  };
  for (int k = 0; k <= reached; ++k) {
    const std::string_view col = row.cols.col[static_cast<std::size_t>(k)];
    add(k == row.cols.commas ? rt::trimTrailingBlanks(col) : col);
  }
  // Columns after the seventh count only when they hold something.
  if (row.cols.extra.find_first_not_of(", ") != std::string_view::npos)
    add(rt::trimTrailingBlanks(row.cols.extra));
}

// A number written with a mark that may be a decimal mark or a thousands separator: its kind
// waits for the file's decimal mark.
struct Ambiguous {
  Finding finding;
  char mark;
};

class Checker {
 public:
  Checker(const CheckOptions& options, TemplateCheck& out) : options_(options), out_(out) {}
  bool run(CheckFailure& failure);

 private:
  void note(K kind, Finding f);
  // A finding at a line, made only when it is kept as an example.
  void note(K kind, std::uint64_t line, int column, std::string_view text, const LoadRow* row,
            int number = 0);
  bool keeps(K kind) const {
    return out_.findings[static_cast<std::size_t>(kind)].examples.size() < options_.maxExamples;
  }
  void readRow(const db::SdfFile& lines, LoadRow& row);
  // What the export meant by record `r`; `row` is the load's row of its first line when the two
  // are known to meet.
  void meant(const ExportRecord& r, const LoadRow* row);
  void meantNumbers(const ExportRecord& r, const LoadRow* row);
  // The load's row; `explained` when a cause found in the export accounts for what is odd in it.
  void loaded(const LoadRow& row, bool explained);
  // The codes grouped (repeated, cut into one, equal but for case) and counted new or known.
  void groupCodes();
  void finish();
  // Product `product`'s code as written in the template.
  std::string written(std::size_t product) const {
    auto cut = cutCodes_.find(product);
    return cut != cutCodes_.end() ? cut->second : std::string(codes_.code(product));
  }

  Finding at(std::uint64_t line, int column, std::string_view text, const LoadRow* row) const {
    Finding f;
    f.line = line;
    f.column = column;
    f.text = std::string(text);
    if (row) f.stored = column >= 0 ? row->stored(column) : row->storedCode();
    return f;
  }

  const CheckOptions& options_;
  TemplateCheck& out_;
  HeadingPlace heading_;
  bool wholeFileCause_ = false;  // every line splits wrongly: UTF-16, another separator

  // Set by meant() for the load row of the same line.
  std::uint64_t explainedThrough_ = 0;  // lines up to here are explained
  std::array<bool, kNumberColumns> numberExplained_{};

  // For the causes of the whole file: the first record and its load row.
  std::uint64_t firstLine_ = 0;
  std::string firstCode_, firstStored_;
  bool firstSeen_ = false;
  std::string line1Code_, line1Stored_;

  DecimalVotes votes_;
  std::vector<Ambiguous> ambiguous_;
  std::array<std::uint64_t, 2> ambiguousCount_{};  // ',' and '.'

  KeyList inventory_;  // the codes of inven.dbf
  // Every product's code and line, and the codes that were longer than their field as written.
  KeyList codes_;
  std::vector<std::uint64_t> codeLine_;
  std::unordered_map<std::size_t, std::string> cutCodes_;
};

void Checker::note(K kind, Finding f) {
  Findings& fs = out_.findings[static_cast<std::size_t>(kind)];
  ++fs.count;
  if (fs.examples.size() < options_.maxExamples) {
    f.kind = kind;
    fs.examples.push_back(std::move(f));
  }
}

void Checker::note(K kind, std::uint64_t line, int column, std::string_view text,
                   const LoadRow* row, int number) {
  if (!keeps(kind)) {
    ++out_.findings[static_cast<std::size_t>(kind)].count;
    return;
  }
  Finding f = at(line, column, text, row);
  f.number = number;
  note(kind, std::move(f));
}

void Checker::readRow(const db::SdfFile& lines, LoadRow& row) {
  row.line = lines.recNo();
  row.image = lines.image();
  row.length = lines.lineLength();
  // The padding would only be blanks at the end of the last column, which no finding tells from
  // none: the line is split without it.
  row.cols = splitColumns(row.campo());
  // Numbers are stored while the line is split, before any row is dropped.
  for (int c = kStock; c <= kLastCost; ++c) {
    const std::string_view text = row.cols.col[static_cast<std::size_t>(c)];
    const std::size_t k = numberIndex(c);
    row.plain[k] = isPlainNumber(text, rt::VALLength(text));
    row.fits[k] = text.size() <= kAlwaysFits || rt::trimBlanks(text).size() <= kAlwaysFits;
    if (!row.fits[k]) {
      const FieldLayout& f = columnField(static_cast<Column>(c));
      char field[32];
      row.fits[k] = db::encodeNumber(rt::VAL(text), f.width, f.decimals, field);
    }
  }
  row.key = storedKey(row.cols.col[kCode]);
  row.blank = isBlankRow(view(row.key));
  row.heading = !row.blank && isHeadingRow(view(row.key));
}

void Checker::meant(const ExportRecord& r, const LoadRow* loadRow) {
  numberExplained_ = {};
  if (r.blank()) return;
  const std::string_view code = r.value(kCode);
  if (r.line == 1) line1Code_ = code;
  if (!firstSeen_ && r.line != heading_.heading) {
    firstSeen_ = true;
    firstLine_ = r.line;
    firstCode_ = code;
    if (loadRow) firstStored_ = loadRow->storedCode();
  }
  // Split at another separator, the load's columns say nothing about the export's.
  const LoadRow* row = wholeFileCause_ ? nullptr : loadRow;
  auto explainLines = [&] { explainedThrough_ = r.line + r.lines - 1; };

  if (heading_.isTitle(r.line)) {
    note(K::TitleLine, r.line, -1, keeps(K::TitleLine) ? r.titleText() : std::string(), row);
    explainLines();
    return;
  }
  if (r.line == heading_.heading) {
    // The load drops it only when its stored code begins with "codigo".
    const bool dropped = loadRow ? loadRow->heading : isHeadingRow(view(storedKey(code)));
    if (!dropped) {
      note(K::HeadingAsProduct, r.line, kCode, code, row);
      explainLines();
    }
    return;
  }
  if ((loadRow ? loadRow->heading : isHeadingRow(view(storedKey(code)))) && holdsNumbers(r))
    note(K::DroppedProduct, r.line, kCode, code, row);

  // Quotes: the template has none, so the quote characters are stored, and a comma inside them
  // moves every column after it.
  const ExportField* quoted = nullptr;
  const ExportField* withComma = nullptr;
  for (std::size_t k = 0; out_.format.quotes && k < r.count && k < kColumns; ++k) {
    const ExportField& f = r.fields[k];
    if (!f.quoted) continue;
    if (!quoted) quoted = &f;
    if (!withComma && f.value().find(',') != std::string_view::npos) withComma = &f;
  }
  if (quoted) {
    const ExportField* f = withComma ? withComma : quoted;
    const int column = static_cast<int>(f - r.fields.data());
    note(withComma ? K::CommaInQuotes : K::Quotes, r.line, column, f->value(), row);
    explainLines();
  }

  meantNumbers(r, row);

  if (out_.format.utf8()) {
    for (Column c : kTextColumns) {
      const std::string_view v = r.value(static_cast<std::size_t>(c));
      if (std::any_of(v.begin(), v.end(),
                      [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; })) {
        note(K::Utf8Text, r.line, c, v, row);
        break;
      }
    }
  }
  if (isExponentCode(code)) note(K::ExponentCode, r.line, kCode, code, row);
  if (!code.empty() && code[0] == ' ' && !rt::trimBlanks(code).empty())
    note(K::LeadingBlank, r.line, kCode, code, row);
  if (hasControlCharacter(code)) note(K::ControlCharacter, r.line, kCode, code, row);
}

void Checker::meantNumbers(const ExportRecord& r, const LoadRow* row) {
  for (int c = kStock; c <= kLastCost; ++c) {
    const std::string_view v = rt::trimBlanks(r.value(static_cast<std::size_t>(c)));
    if (v.empty()) continue;
    // Most numbers are plain (VAL reads them whole): only a point before three digits may be
    // a thousands separator. The load's row has read the column already when it is the same.
    const std::size_t k = numberIndex(c);
    const std::string_view loaded = row ? row->cols.col[static_cast<std::size_t>(c)] : "";
    const bool same = row && (r.value(static_cast<std::size_t>(c)).data() == loaded.data() ||
                              rt::trimBlanks(loaded) == v);
    const bool plain = same ? row->plain[k] : isPlainNumber(v);
    const std::size_t point = v.find('.');
    if (plain && (point == std::string_view::npos || v.size() - point - 1 != 3)) {
      if (point != std::string_view::npos && point + 1 < v.size()) ++votes_.point;
      continue;
    }
    const SpreadsheetNumber n = readSpreadsheetNumber(v);
    if (!n.number) continue;
    votes_.add(n);
    K kind;
    if (n.decimal == ',') {
      kind = K::DecimalComma;
    } else if (n.grouping) {
      kind = K::ThousandsSeparator;
    } else if (n.currency) {
      kind = K::CurrencySign;
    } else if (n.innerBlank) {
      kind = K::InnerBlank;
    } else if (n.ambiguous) {
      // "1,234" is never plain; "1.234" is, unless the file's numbers use decimal commas.
      ++ambiguousCount_[n.ambiguous == ',' ? 0 : 1];
      if (ambiguous_.size() < 2 * options_.maxExamples)
        ambiguous_.push_back({at(r.line, c, v, row), n.ambiguous});
      numberExplained_[k] = n.ambiguous == ',';
      continue;
    } else {
      continue;
    }
    note(kind, r.line, c, v, row);
    numberExplained_[k] = true;
  }
}

void Checker::loaded(const LoadRow& row, bool explained) {
  ++out_.lines;
  for (int c = kStock; c <= kLastCost; ++c) {
    const std::size_t k = numberIndex(c);
    if (!row.fits[k] && !explained)
      note(K::TooWide, row.line, c, rt::trimBlanks(row.cols.col[static_cast<std::size_t>(c)]),
           &row);
  }
  if (row.blank) {
    note(K::Blank, row.line, -1, {}, nullptr);
    return;
  }
  if (row.heading) {
    note(K::Heading, row.line, kCode, rt::trimTrailingBlanks(view(row.key)), nullptr);
    return;
  }
  ++out_.products;

  if (!explained) {
    // Empty columns after the seventh are dropped with nothing lost.
    const bool emptyExtra = row.cols.extra.find_first_not_of(", ") == std::string_view::npos;
    if (row.cols.commas < 6 || (row.cols.commas > 6 && !emptyExtra))
      note(K::Columns, row.line, -1, {}, nullptr, row.cols.commas + 1);
    if (!allBlanks(row.image.substr(0, row.length).substr(row.campo().size())))
      note(K::LongLine, row.line, -1, {}, nullptr);
    for (Column c : kTextColumns) {
      const FieldLayout& field = columnField(c);
      const auto w = static_cast<std::size_t>(field.width);
      const std::string_view column = row.cols.col[static_cast<std::size_t>(c)];
      if (column.size() <= w || allBlanks(column.substr(w))) continue;
      const std::string_view value = rt::trimTrailingBlanks(column);
      // A cut before a UTF-8 continuation byte leaves half a character.
      const bool midCharacter =
          out_.format.utf8() && (static_cast<unsigned char>(value[w]) & 0xC0) == 0x80;
      note(midCharacter ? K::CutCharacter : K::Cut, row.line, c, value, &row, field.width);
    }
    for (int c = kStock; c <= kLastCost; ++c) {
      const std::size_t k = numberIndex(c);
      if (!row.fits[k] || numberExplained_[k] || row.plain[k]) continue;
      const std::string_view text = rt::trimBlanks(row.cols.col[static_cast<std::size_t>(c)]);
      if (!text.empty()) note(K::NotNumber, row.line, c, text, &row);
    }
  }

  // The code as written, for the few findings that show it, when it is longer than its field;
  // a file split wrongly shows none, and cuts every line.
  const std::string_view codeColumn = row.cols.col[kCode];
  if (!wholeFileCause_ && codeColumn.size() > row.key.size() &&
      !allBlanks(codeColumn.substr(row.key.size())))
    cutCodes_.emplace(codes_.size(), rt::trimTrailingBlanks(codeColumn));
  codes_.add(view(row.key));
  codeLine_.push_back(row.line);
}

void Checker::groupCodes() {
  TemplateCheck& c = out_;
  auto keys = [this](std::size_t i) { return codes_.code(i); };
  const std::vector<KeyList::Entry> entries = codes_.byCapitals();
  const std::vector<KeyList::Entry> known = inventory_.byCapitals();
  std::size_t j = 0;  // in `known`, at the first hash not below the current one
  std::vector<Finding> repeats, cases;
  // One run of equal hashes at a time: its codes, and within them those equal but for case.
  std::vector<KeyList::Entry> run, spellings;
  for (std::size_t i = 0; i < entries.size();) {
    std::size_t e = i + 1;
    while (e < entries.size() && entries[e].hash == entries[i].hash) ++e;
    while (j < known.size() && known[j].hash < entries[i].hash) ++j;
    // The code is looked up only when the inventory has one of its hash: a read from anywhere
    // in the list costs more than the rest of the grouping.
    auto countKnown = [&](std::size_t product) {
      bool isKnown = false;
      for (std::size_t m = j; m < known.size() && known[m].hash == entries[i].hash && !isKnown; ++m)
        isKnown = inventory_.code(known[m].index) == keys(product);
      ++(isKnown ? c.updatedCodes : c.newCodes);
    };
    if (e == i + 1) {  // a code met once: nearly all of them
      countKnown(entries[i].index);
      i = e;
      continue;
    }
    run.assign(entries.begin() + static_cast<std::ptrdiff_t>(i),
               entries.begin() + static_cast<std::ptrdiff_t>(e));
    while (!run.empty()) {
      // The codes equal to the first but for letter case, in line order.
      const std::string_view first = keys(run[0].index);
      spellings.clear();
      std::erase_if(run, [&](const KeyList::Entry& x) {
        if (!sameCapitals(keys(x.index), first)) return false;
        spellings.push_back(x);
        return true;
      });
      std::vector<Finding> byCase;  // one per spelling: its lines
      for (const KeyList::Entry& x : spellings) {
        const std::string_view k = keys(x.index);
        auto same = std::find_if(byCase.begin(), byCase.end(), [&](const Finding& f) {
          return keys(static_cast<std::size_t>(f.number)) == k;
        });
        if (same == byCase.end()) {
          Finding f;
          f.number = static_cast<int>(x.index);  // the spelling's first product
          byCase.push_back(std::move(f));
          same = byCase.end() - 1;
        }
        same->lines.push_back(codeLine_[x.index]);
        same->texts.push_back(written(x.index));
      }
      for (const Finding& f : byCase) countKnown(static_cast<std::size_t>(f.number));
      if (wholeFileCause_) continue;
      for (Finding& f : byCase) {
        if (f.lines.size() < 2) continue;
        Finding g;
        g.line = f.lines[0];
        g.column = kCode;
        g.text = f.texts[0];
        g.stored = std::string(keys(static_cast<std::size_t>(f.number)));
        g.lines = f.lines;
        g.texts = f.texts;
        const bool same = std::all_of(g.texts.begin(), g.texts.end(),
                                      [&](const std::string& t) { return t == g.texts[0]; });
        g.kind = same ? K::RepeatedCode : K::MergedByCut;
        repeats.push_back(std::move(g));
      }
      if (byCase.size() > 1) {
        Finding g;
        g.kind = K::CaseOnly;
        g.line = byCase[0].lines[0];
        g.column = kCode;
        g.text = byCase[0].texts[0];
        for (const Finding& f : byCase) {
          g.lines.push_back(f.lines[0]);
          g.texts.push_back(f.texts[0]);
        }
        cases.push_back(std::move(g));
      }
    }
    i = e;
  }
  // Reported in the order of their first lines.
  auto byFirst = [](const Finding& a, const Finding& b) { return a.line < b.line; };
  std::sort(repeats.begin(), repeats.end(), byFirst);
  std::sort(cases.begin(), cases.end(), byFirst);
  for (Finding& f : repeats) {
    const K kind = f.kind;
    note(kind, std::move(f));
  }
  for (Finding& f : cases) note(K::CaseOnly, std::move(f));
}

void Checker::finish() {
  TemplateCheck& c = out_;
  c.decimalMark = votes_.decide(usualDecimalMark(c.format.separator));
  c.decimalMarkShown = votes_.decided();
  // Numbers whose mark the file's other numbers explain.
  std::vector<Finding> resolved[2];
  for (Ambiguous& a : ambiguous_) {
    const bool decimalComma = a.mark == ',' && c.decimalMark == ',';
    const bool thousands =
        (a.mark == ',' && c.decimalMark == '.') || (a.mark == '.' && c.decimalMark == ',');
    if (decimalComma || thousands) resolved[decimalComma ? 0 : 1].push_back(std::move(a.finding));
  }
  const std::array<K, 2> kinds = {K::DecimalComma, K::ThousandsSeparator};
  for (std::size_t k = 0; k < 2; ++k) {
    Findings& fs = c.findings[static_cast<std::size_t>(kinds[k])];
    for (Finding& f : resolved[k]) {
      f.kind = kinds[k];
      fs.examples.push_back(std::move(f));
    }
    std::stable_sort(fs.examples.begin(), fs.examples.end(),
                     [](const Finding& a, const Finding& b) {
                       return a.line != b.line ? a.line < b.line : a.column < b.column;
                     });
    if (fs.examples.size() > options_.maxExamples) fs.examples.resize(options_.maxExamples);
  }
  if (c.decimalMark == ',') {
    c.findings[static_cast<std::size_t>(K::DecimalComma)].count += ambiguousCount_[0];
    c.findings[static_cast<std::size_t>(K::ThousandsSeparator)].count += ambiguousCount_[1];
  } else {
    c.findings[static_cast<std::size_t>(K::ThousandsSeparator)].count += ambiguousCount_[0];
  }

  // The causes of the whole file: the mark spoils the first line's code, the separator every
  // line's (shown on the first product).
  auto whole = [&](K kind, std::uint64_t line, const std::string& text, const std::string& stored) {
    Finding f;
    f.line = line;
    f.column = kCode;
    f.text = text;
    if (!stored.empty()) f.stored = stored;
    note(kind, std::move(f));
  };
  if (c.format.utf16()) whole(K::Utf16, 1, line1Code_, line1Stored_);
  if (c.format.encoding == Encoding::Utf8WithMark)
    whole(K::ByteOrderMark, 1, line1Code_, line1Stored_);
  if (c.format.separator != ',') whole(K::Separator, firstLine_, firstCode_, firstStored_);
  if (c.format.loneLf + c.format.loneCr > 0) {
    Finding f;
    f.number =
        static_cast<int>(std::min<std::uint64_t>(c.format.loneLf + c.format.loneCr, INT32_MAX));
    note(K::LineEnds, std::move(f));
  }

  groupCodes();
}

bool Checker::run(CheckFailure& failure) {
  out_ = TemplateCheck{};
  int code = 0;
  if (!readExportFormat(kTemplateFile, out_.format, code)) {
    failure = {kTemplateFile, code};
    return false;
  }
  const ExportFormat& format = out_.format;
  wholeFileCause_ = format.utf16() || format.separator != ',';

  if (rt::FILE(kInventoryFile)) {
    if (!scanInventory(kInventoryFile, options_.inventoryCodes ? &inventory_ : nullptr,
                       out_.inventory, failure))
      return false;
    out_.inventoryRead = true;
    if (out_.inventory.headerCount != out_.inventory.records) note(K::InventoryCount, Finding{});
    if (!out_.inventory.endMark) note(K::InventoryEndMark, Finding{});
  }
  if (rt::FILE(kScratchFile)) note(K::ScratchTable, Finding{});

  heading_ = findHeading(kTemplateFile, format, code);
  auto records = ExportReader::open(kTemplateFile, format, code);
  db::SdfOptions sdfOptions;
  sdfOptions.readAhead =
      static_cast<std::size_t>(std::min<std::uint64_t>(format.size + 1, 1 << 20));
  auto lines = db::SdfFile::open(
      kTemplateFile, static_cast<std::size_t>(recordWidth(kTemplateLayout)), sdfOptions);
  if (!records || !lines) {
    failure = {kTemplateFile, code};
    return false;
  }

  // A load line that the export's causes account for.
  auto explained = [&](const LoadRow& row) {
    if (wholeFileCause_ || row.line <= explainedThrough_) return true;
    if (row.line == 1 && format.encoding == Encoding::Utf8WithMark) return true;
    if (format.loneLf + format.loneCr == 0) return false;
    // A line end the load misses.
    const std::string_view campo = row.campo();
    return campo.find('\r') != std::string_view::npos || campo.find('\n') != std::string_view::npos;
  };
  LoadRow row;
  ExportRecord r;
  lines->goTop();
  if (!lines->eof()) {
    readRow(*lines, row);
    line1Stored_ = row.storedCode();
  }
  // The export's lines are the load's when every line ends in CR LF and the bytes are not
  // UTF-16: then each record is paired with the load's row of its first line.
  const bool paired = !format.utf16() && format.loneLf == 0 && format.loneCr == 0;
  // A template as the load reads it, nothing quoted and no line longer than the load reads: its
  // records are the load's lines, split alike, so the file is read once.
  const bool asTheLoad = paired && format.separator == ',' && !format.quotes &&
                         format.longestLine <= static_cast<std::uint64_t>(kLineWidth) &&
                         format.encoding != Encoding::Utf8WithMark;
  codes_.reserve(static_cast<std::size_t>(format.crLf) + 1);
  if (asTheLoad) {
    for (; !lines->eof(); lines->skip()) {
      if (lines->recNo() != row.line) readRow(*lines, row);
      recordOf(row, format, r);
      meant(r, &row);
      loaded(row, explained(row));
    }
  } else if (paired) {
    while (records->next(r)) {
      while (!lines->eof() && lines->recNo() < r.line) {
        loaded(row, explained(row));
        numberExplained_ = {};
        lines->skip();
        if (!lines->eof()) readRow(*lines, row);
      }
      meant(r, !lines->eof() && lines->recNo() == r.line ? &row : nullptr);
    }
  } else {
    while (records->next(r)) meant(r, nullptr);
    // Line numbers that are not the load's explain none of its lines.
    numberExplained_ = {};
    explainedThrough_ = 0;
  }
  for (; !lines->eof(); lines->skip()) {
    if (lines->recNo() != row.line) readRow(*lines, row);
    loaded(row, explained(row));
    numberExplained_ = {};
  }
  if (records->failed() || lines->readFailed()) {
    failure = {kTemplateFile, records->failed()};
    return false;
  }
  finish();
  return true;
}

}  // namespace

std::string_view findingName(FindingKind k) { return kNames[static_cast<std::size_t>(k)]; }

bool needsAttention(FindingKind k) { return k != K::Blank && k != K::Heading; }

std::uint64_t TemplateCheck::attention() const {
  std::uint64_t n = 0;
  for (std::size_t k = 0; k < kFindingKinds; ++k)
    if (inv::needsAttention(static_cast<FindingKind>(k))) n += findings[k].count;
  return n;
}

bool checkTemplate(const CheckOptions& options, TemplateCheck& out, CheckFailure& failure) {
  Checker checker(options, out);
  return checker.run(failure);
}

}  // namespace inv
