#include "inv/convert.h"

#include <algorithm>

#include "inv/drop_rules.h"
#include "inv/export_values.h"
#include "inv/splitter.h"
#include "rt/codepage.h"
#include "rt/files.h"
#include "rt/text.h"

namespace inv {
namespace {

using C = ChangeKind;

constexpr const char* kNewName = "plantilla.csv.new";
constexpr std::size_t kFlushAt = std::size_t{1} << 20;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// `value` as it stood in the export, quotes included.
std::string asQuoted(const ExportField& f) {
  if (!f.quoted) return std::string(f.value());
  std::string s = "\"";
  for (char c : f.value()) {
    if (c == '"') s += '"';  // doubled, as in the export
    s += c;
  }
  return s + "\"";
}

class Converter {
 public:
  Converter(std::size_t maxExamples, Conversion& out) : max_(maxExamples), out_(out) {}
  bool run(const std::string& source, CheckFailure& failure);

 private:
  void note(C kind, std::uint64_t line, int column, std::string_view before,
            std::string_view after);
  // Whether a change of that kind is still kept as an example: what it shows is made only then.
  bool keeps(C kind) const {
    return out_.changes[static_cast<std::size_t>(kind)].examples.size() < max_;
  }
  void countVotes(const ExportRecord& r);
  void convertRecord(const ExportRecord& r);
  std::string text(const ExportField& f, std::uint64_t line, int column);
  std::string number(const ExportField& f, std::uint64_t line, int column);
  // Appends `utf8` in Windows-1252 to the line being written.
  void put(std::string_view utf8, std::uint64_t line, int column);
  bool flush(bool all);

  std::size_t max_;
  Conversion& out_;
  HeadingPlace heading_;
  DecimalVotes votes_;
  std::unique_ptr<rt::os::File> file_;
  std::uint64_t written_ = 0;
  std::string buffer_;
  int writeError_ = 0;
};

void Converter::note(C kind, std::uint64_t line, int column, std::string_view before,
                     std::string_view after) {
  Changes& c = out_.changes[static_cast<std::size_t>(kind)];
  ++c.count;
  if (c.examples.size() < max_)
    c.examples.push_back({line, column, std::string(before), std::string(after)});
}

void Converter::countVotes(const ExportRecord& r) {
  if (r.line == heading_.heading || r.blank()) return;
  if (heading_.isTitle(r.line)) return;
  for (int c = kStock; c <= kLastCost; ++c) {
    const SpreadsheetNumber n = readSpreadsheetNumber(r.value(static_cast<std::size_t>(c)));
    if (n.number) votes_.add(n);
  }
}

std::string Converter::text(const ExportField& f, std::uint64_t line, int column) {
  std::string v(f.value());
  if (f.quoted) note(C::Unquoted, line, column, keeps(C::Unquoted) ? asQuoted(f) : "", v);
  if (f.lineBreak) {
    const std::string before = v;
    std::string joined;
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (v[i] == '\r' && i + 1 < v.size() && v[i + 1] == '\n') ++i;
      joined += v[i] == '\r' || v[i] == '\n' ? ' ' : v[i];
    }
    v = std::move(joined);
    note(C::LineBreakReplaced, line, column, before, v);
  }
  if (v.find(',') != std::string::npos) {
    // The template has no quoting: a comma would start another column.
    const std::string before = v;
    for (std::size_t i = 0; i < v.size(); ++i)
      if (v[i] == ',')
        v[i] = i > 0 && i + 1 < v.size() && isDigit(v[i - 1]) && isDigit(v[i + 1]) ? '.' : ';';
    note(C::CommaReplaced, line, column, before, v);
  }
  return v;
}

std::string Converter::number(const ExportField& f, std::uint64_t line, int column) {
  if (f.quoted) note(C::Unquoted, line, column, keeps(C::Unquoted) ? asQuoted(f) : "", f.value());
  const std::string_view v = rt::trimBlanks(f.value());
  const SpreadsheetNumber n = readSpreadsheetNumber(v);
  const bool plainAlready = n.plain && !(n.ambiguous == '.' && out_.decimalMark == ',');
  if (!n.number || plainAlready) {
    ExportField unquoted;
    unquoted.bytes = v;
    unquoted.lineBreak = f.lineBreak;
    return text(unquoted, line, column);
  }
  const std::string after = plainNumber(n, out_.decimalMark);
  note(C::NumberRewritten, line, column, v, after);
  if (n.ambiguous && !out_.decimalMarkShown) note(C::AmbiguousNumber, line, column, v, after);
  return after;
}

void Converter::put(std::string_view utf8, std::uint64_t line, int column) {
  bool lost = false;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp;
    std::size_t n = rt::decodeUtf8(utf8, i, cp);
    if (n == 0) {  // not UTF-8 after all: a byte of the code page already
      buffer_ += utf8[i++];
      continue;
    }
    char b = '?';
    if (!rt::ansiByte(cp, b)) lost = true;
    buffer_ += b;
    i += n;
  }
  if (lost) {
    std::string after;
    for (std::size_t i = 0; i < utf8.size();) {
      char32_t cp;
      const std::size_t n = rt::decodeUtf8(utf8, i, cp);
      char b;
      after += n == 0 || rt::ansiByte(cp, b) ? utf8.substr(i, std::max<std::size_t>(n, 1)) : "?";
      i += std::max<std::size_t>(n, 1);
    }
    note(C::Unmappable, line, column, utf8, after);
  }
}

void Converter::convertRecord(const ExportRecord& r) {
  if (r.blank()) {
    note(C::BlankLines, r.line, -1, {}, {});
    return;
  }
  if (heading_.isTitle(r.line)) {
    note(C::TitleDropped, r.line, -1, r.titleText(), {});
    return;
  }
  const bool isHeading = r.line == heading_.heading;
  static const ExportField kEmpty;
  for (int c = 0; c < kColumns; ++c) {
    const ExportField& f =
        r.field(static_cast<std::size_t>(c)) ? r.fields[static_cast<std::size_t>(c)] : kEmpty;
    std::string v;
    if (c == kCode) {
      v = text(f, r.line, c);
      const std::string_view trimmed = rt::trimBlanks(v);
      if (isHeading) {
        // Written so that the load drops it.
        if (!isHeadingRow(trimmed)) note(C::HeadingWritten, r.line, c, trimmed, "CODIGO");
        v = isHeadingRow(trimmed) ? std::string(trimmed) : "CODIGO";
      } else {
        if (trimmed.size() != v.size()) {
          note(C::CodeTrimmed, r.line, c, v, trimmed);
          v = std::string(trimmed);
        }
        if (isExponentCode(v)) note(C::ExponentCode, r.line, c, v, {});
      }
    } else if (c >= kStock && c <= kLastCost && !isHeading) {
      v = number(f, r.line, c);
    } else {
      v = text(f, r.line, c);
    }
    if (c > 0) buffer_ += ',';
    put(v, r.line, c);
  }
  if (r.count < static_cast<std::size_t>(kColumns))
    note(C::MissingColumns, r.line, -1, std::to_string(r.count), "7");
  if (r.count > static_cast<std::size_t>(kColumns)) {
    std::string extra;
    for (std::size_t k = kColumns; k < r.count; ++k) {
      if (rt::trimBlanks(r.value(k)).empty()) continue;
      extra += (extra.empty() ? "" : " | ") + std::string(r.value(k));
    }
    note(extra.empty() ? C::EmptyColumns : C::ExtraColumns, r.line, -1, extra, {});
  }
  buffer_ += "\r\n";
  ++out_.records;
}

bool Converter::flush(bool all) {
  if (buffer_.empty() || (!all && buffer_.size() < kFlushAt)) return true;
  const std::int64_t n = file_->writeAt(written_, buffer_.data(), buffer_.size());
  if (n != static_cast<std::int64_t>(buffer_.size())) {
    writeError_ = n < 0 ? file_->lastError() : rt::os::code::kDiskFull;
    return false;
  }
  written_ += buffer_.size();
  buffer_.clear();
  return true;
}

bool Converter::run(const std::string& source, CheckFailure& failure) {
  out_ = Conversion{};
  int code = 0;
  if (!readExportFormat(source, out_.format, code)) {
    failure = {source, code};
    return false;
  }
  heading_ = findHeading(source, out_.format, code);
  ExportRecord r;
  {
    // The decimal mark, once for the file, from all its numbers.
    auto records = ExportReader::open(source, out_.format, code);
    if (!records) {
      failure = {source, code};
      return false;
    }
    while (records->next(r)) countVotes(r);
    if (records->failed()) {
      failure = {source, records->failed()};
      return false;
    }
  }
  out_.decimalMark = votes_.decide(usualDecimalMark(out_.format.separator));
  out_.decimalMarkShown = votes_.decided();

  file_ = rt::os::os().open(kNewName, {true, true, true, rt::os::Share::Exclusive}, &code);
  if (!file_) {
    failure = {kNewName, code};
    return false;
  }
  bool ok = true;
  {
    auto records = ExportReader::open(source, out_.format, code);
    if (!records) {
      failure = {source, code};
      ok = false;
    }
    while (ok && records->next(r)) {
      convertRecord(r);
      ok = flush(false);
    }
    if (ok && records->failed()) {
      failure = {source, records->failed()};
      ok = false;
    } else if (ok && !(flush(true) && file_->commit())) {
      failure = {kNewName, writeError_ ? writeError_ : file_->lastError()};
      ok = false;
    } else if (!ok && failure.file.empty()) {
      failure = {kNewName, writeError_};
    }
  }
  file_.reset();
  if (!ok) {
    rt::os::os().remove(kNewName);
    return false;
  }
  // The old template becomes the backup, the new file the template; should the second step
  // fail, the first is undone.
  const bool hadTemplate = rt::FILE(kTemplateName);
  if (hadTemplate && (code = rt::os::os().rename(kTemplateName, kBackupName)) != 0) {
    rt::os::os().remove(kNewName);
    failure = {kTemplateName, code};
    return false;
  }
  if ((code = rt::os::os().rename(kNewName, kTemplateName)) != 0) {
    if (hadTemplate) rt::os::os().rename(kBackupName, kTemplateName);
    rt::os::os().remove(kNewName);
    failure = {kTemplateName, code};
    return false;
  }
  return true;
}

}  // namespace

bool losesData(ChangeKind k) {
  return k == C::AmbiguousNumber || k == C::ExponentCode || k == C::Unmappable ||
         k == C::ExtraColumns;
}

std::uint64_t Conversion::lost() const {
  std::uint64_t n = 0;
  for (std::size_t k = 0; k < kChangeKinds; ++k)
    if (losesData(static_cast<ChangeKind>(k))) n += changes[k].count;
  return n;
}

bool convertExport(const std::string& source, std::size_t maxExamples, Conversion& out,
                   CheckFailure& failure) {
  Converter converter(maxExamples, out);
  return converter.run(source, failure);
}

}  // namespace inv
