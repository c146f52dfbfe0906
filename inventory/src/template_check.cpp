#include "inv/template_check.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "db/dbf.h"
#include "db/numeric.h"
#include "db/sdf_file.h"
#include "inv/layouts.h"
#include "inv/splitter.h"
#include "rt/files.h"
#include "rt/os.h"
#include "rt/text.h"

namespace inv {
namespace {

constexpr const char* kTemplateFile = "plantilla.csv";
constexpr const char* kInventoryFile = "inven.dbf";
// The template table's fields: `campo`, then the seven columns.
constexpr std::size_t kCampo = 0, kFirstColumn = 1;
constexpr std::size_t kCodeWidth = 40;  // the key of the inventory index

// Width and decimals of the template table's field `k`.
int fieldSize(std::size_t k, std::size_t part) {
  static const rt::List fields = templateFields();
  return static_cast<int>(fields[k].array()[part].integer());
}
int fieldWidth(std::size_t k) { return fieldSize(k, 2); }
int fieldDecimals(std::size_t k) { return fieldSize(k, 3); }

// The record image the import lays each line over: every field of the template table.
std::size_t imageLength() {
  std::size_t n = 0;
  for (std::size_t k = 0; k < templateFields().size(); ++k)
    n += static_cast<std::size_t>(fieldWidth(k));
  return n;
}

using Key = std::array<char, kCodeWidth>;

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool isWhite(char c) { return c == ' ' || (c >= 9 && c <= 13); }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isWhite(s.front())) s.remove_prefix(1);
  while (!s.empty() && isWhite(s.back())) s.remove_suffix(1);
  return s;
}

// Whether VAL reads all of a (trimmed, non-empty) text: a sign, digits and at most one point.
bool isPlainNumber(std::string_view s) {
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  bool digit = false, point = false;
  for (char c : s) {
    if (c >= '0' && c <= '9')
      digit = true;
    else if (c == '.' && !point)
      point = true;
    else
      return false;
  }
  return digit;
}

// The code as the field stores it: cut or padded with blanks to 40 characters.
Key storedCode(std::string_view column) {
  Key k;
  k.fill(' ');
  std::copy_n(column.begin(), std::min(column.size(), kCodeWidth), k.begin());
  return k;
}

std::string_view view(const Key& k) { return {k.data(), k.size()}; }

template <class T>
void note(Findings<T>& f, std::size_t max, T item) {
  ++f.count;
  if (f.examples.size() < max) f.examples.push_back(std::move(item));
}

// Line ends that are not CR LF: the import takes them as ordinary bytes.
bool countLoneLineEnds(rt::os::File& file, TemplateCheck& out) {
  std::vector<char> buf(std::size_t{1} << 20);
  bool afterCr = false;
  for (std::uint64_t off = 0;;) {
    const std::int64_t n = file.readAt(off, buf.data(), buf.size());
    if (n < 0) return false;
    if (n == 0) break;
    for (std::int64_t i = 0; i < n; ++i) {
      const char c = buf[static_cast<std::size_t>(i)];
      if (afterCr && c != '\n') ++out.loneCr;
      if (c == '\n' && !afterCr) ++out.loneLf;
      afterCr = c == '\r';
    }
    off += static_cast<std::uint64_t>(n);
  }
  if (afterCr) ++out.loneCr;
  return true;
}

// A set of 40-character codes numbered in the order they were added: open addressing over
// their hashes, since a template or an inventory may hold millions of them.
class KeySet {
 public:
  // The number of `k`, added when new; `added` tells which.
  std::size_t insert(const Key& k, bool& added) {
    if ((keys_.size() + 1) * 2 > slots_.size()) grow();
    const std::uint64_t h = hash(k);
    std::size_t i = find(k, h);
    added = slots_[i] == 0;
    if (!added) return static_cast<std::size_t>(slots_[i] & 0xFFFFFFFFu) - 1;
    keys_.push_back(k);
    slots_[i] = (h & ~std::uint64_t{0xFFFFFFFFu}) | keys_.size();
    return keys_.size() - 1;
  }
  bool contains(const Key& k) const { return !slots_.empty() && slots_[find(k, hash(k))] != 0; }
  const std::vector<Key>& keys() const { return keys_; }
  void reserve(std::size_t n) {
    keys_.reserve(n);
    while (slots_.size() < 2 * n) grow();
  }

 private:
  static std::uint64_t hash(const Key& k) {
    std::uint64_t h = 0x9E3779B97F4A7C15u;
    for (std::size_t off = 0; off < k.size(); off += 8) {
      std::uint64_t w;
      std::memcpy(&w, k.data() + off, 8);
      h = (h ^ w) * 0xBF58476D1CE4E5B9u;
      h ^= h >> 31;
    }
    return h;
  }
  // The slot holding `k`, or the empty slot where it would go.
  std::size_t find(const Key& k, std::uint64_t h) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
      const std::uint64_t s = slots_[i];
      if (s == 0) return i;
      if ((s >> 32) == (h >> 32) && keys_[static_cast<std::size_t>(s & 0xFFFFFFFFu) - 1] == k)
        return i;
    }
  }
  void grow() {
    std::vector<std::uint64_t> old = std::move(slots_);
    slots_.assign(std::max<std::size_t>(1024, old.size() * 2), 0);
    const std::size_t mask = slots_.size() - 1;
    for (std::uint64_t s : old) {
      if (s == 0) continue;
      std::size_t i = static_cast<std::size_t>(hash(keys_[(s & 0xFFFFFFFFu) - 1])) & mask;
      while (slots_[i] != 0) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }

  std::vector<Key> keys_;
  std::vector<std::uint64_t> slots_;  // high 32 bits of the hash | key number + 1; 0 when empty
};

// The codes of every record of inven.dbf (deleted ones too: the index holds them and a seek
// finds them), as 40-character keys in one block.
bool readInventoryCodes(KeySet& codes, CheckFailure& failure) {
  int code = 0;
  if (!rt::os::os().open(kInventoryFile, {false, false, false, rt::os::Share::Shared}, &code)) {
    failure = {kInventoryFile, code};
    return false;
  }
  db::DbfTable table;
  db::OpenRequest req;
  req.fileName = kInventoryFile;
  req.shared = true;
  req.readOnly = true;
  if (!table.open(req)) {
    failure = {kInventoryFile, 0};
    return false;
  }
  const int field = table.fieldIndex("codigo");
  const std::uint32_t count = table.recCount();
  bool ok = true;
  if (field >= 0 && count > 0) {
    const db::FieldInfo& f = table.fields()[static_cast<std::size_t>(field)];
    const std::size_t width = std::min<std::size_t>(static_cast<std::size_t>(f.width), kCodeWidth);
    const std::size_t recLen = table.recordLength();
    constexpr std::uint32_t kBlock = 4096;
    std::vector<char> buf(kBlock * recLen);
    codes.reserve(count);
    for (std::uint32_t first = 1; first <= count && ok; first += kBlock) {
      const std::uint32_t n = std::min(kBlock, count - first + 1);
      ok = table.readRecords(first, n, buf.data());
      bool added = false;
      for (std::uint32_t k = 0; ok && k < n; ++k) {
        Key key;
        key.fill(' ');
        std::copy_n(buf.data() + std::size_t{k} * recLen + f.offset, width, key.begin());
        codes.insert(key, added);
      }
    }
    if (!ok) failure = {kInventoryFile, 0};  // the read error is shown by the handler
  }
  table.close();
  return ok;
}

struct Group {
  std::vector<std::uint64_t> lines;
  std::vector<std::string> codes;
};

}  // namespace

int columnWidth(Column c) {
  switch (c) {
    case kCode: return 40;
    case kDescription: return 70;
    case kUnit: return 5;
    case kLocation: return 15;
    default: return 0;
  }
}

bool TemplateCheck::needsAttention() const {
  return headings.count > (headingOnFirstLine ? 1u : 0u) || repeated.count || mergedByCut.count ||
         columns.count || cut.count || longLines.count || notNumbers.count || tooWide.count ||
         loneLf || loneCr;
}

bool checkTemplate(std::size_t maxExamples, TemplateCheck& out, CheckFailure& failure) {
  out = TemplateCheck{};
  const std::size_t max = maxExamples;

  {
    int code = 0;
    auto raw =
        rt::os::os().open(kTemplateFile, {false, false, false, rt::os::Share::Shared}, &code);
    if (!raw) {
      failure = {kTemplateFile, code};
      return false;
    }
    if (!countLoneLineEnds(*raw, out)) {
      failure = {kTemplateFile, raw->lastError()};
      return false;
    }
  }

  KeySet inventory;
  if (rt::FILE(kInventoryFile)) {
    if (!readInventoryCodes(inventory, failure)) return false;
    out.inventoryRead = true;
  }

  db::SdfOptions options;
  options.readAhead = std::size_t{1} << 20;
  std::unique_ptr<db::SdfFile> lines = db::SdfFile::open(kTemplateFile, imageLength(), options);
  if (!lines) {
    failure = {kTemplateFile, 0};
    return false;
  }

  const std::size_t lineWidth = static_cast<std::size_t>(fieldWidth(kCampo));
  KeySet codes;
  std::vector<std::uint64_t> firstLine;  // by code number
  std::vector<std::int64_t> groupOf;     // by code number; -1 until the code is met again
  std::unordered_map<std::size_t, std::string> cutCodes;  // first code before its cut
  const std::string blankCode = rt::SPACE(std::int64_t{kCodeWidth});
  std::vector<Group> groups;
  // The three number fields as they would be stored.
  std::array<std::string, 3> stored;
  std::array<int, 3> decimals{};
  for (std::size_t k = 0; k < 3; ++k) {
    const std::size_t f = kFirstColumn + kStock + k;
    stored[k].assign(static_cast<std::size_t>(fieldWidth(f)), ' ');
    decimals[k] = fieldDecimals(f);
  }

  std::array<std::size_t, 7> width{};
  for (Column c : {kCode, kDescription, kUnit, kLocation})
    width[static_cast<std::size_t>(c)] = static_cast<std::size_t>(columnWidth(c));

  for (lines->goTop(); !lines->eof(); lines->skip()) {
    const std::uint64_t lineNo = lines->recNo();
    const std::string_view image = lines->image();
    const std::string_view campo = image.substr(0, lineWidth);
    const Columns cols = splitColumns(campo);
    ++out.lines;

    // Numbers are stored while the line is split, before any row is dropped.
    std::array<bool, 3> fits{};
    for (int c = kStock; c <= kLastCost; ++c) {
      const std::string_view text = cols.col[static_cast<std::size_t>(c)];
      const std::size_t k = static_cast<std::size_t>(c - kStock);
      fits[k] = db::encodeNumber(rt::VAL(text), static_cast<int>(stored[k].size()), decimals[k],
                                 stored[k].data());
      if (!fits[k])
        note(out.tooWide, max,
             {lineNo, static_cast<Column>(c), std::string(trim(text)), stored[k]});
    }

    const Key key = storedCode(cols.col[kCode]);
    if (rt::textEq(view(key), blankCode)) {
      note(out.blank, max, {lineNo});
      continue;
    }
    if (rt::textEq(rt::UPPER(view(key).substr(0, 6)), "CODIGO")) {
      if (lineNo == 1) out.headingOnFirstLine = true;
      note(out.headings, max, {lineNo, std::string(trimRight(view(key)))});
      continue;
    }
    ++out.products;

    if (cols.commas != 6) note(out.columns, max, {lineNo, cols.commas + 1});
    if (image.substr(lineWidth).find_first_not_of(' ') != std::string_view::npos)
      note(out.longLines, max, {lineNo});
    for (Column c : {kCode, kDescription, kUnit, kLocation}) {
      const std::size_t w = width[static_cast<std::size_t>(c)];
      const std::string_view value = trimRight(cols.col[static_cast<std::size_t>(c)]);
      if (value.size() > w)
        note(out.cut, max, {lineNo, c, static_cast<int>(w), std::string(value)});
    }
    for (int c = kStock; c <= kLastCost; ++c) {
      const std::string_view text = trim(cols.col[static_cast<std::size_t>(c)]);
      const std::size_t k = static_cast<std::size_t>(c - kStock);
      if (fits[k] && !text.empty() && !isPlainNumber(text))
        note(out.notNumbers, max,
             {lineNo, static_cast<Column>(c), std::string(text), std::string(trim(stored[k]))});
    }

    const std::string_view fullCode = trimRight(cols.col[kCode]);
    const bool wasCut = fullCode.size() > kCodeWidth;
    bool added = false;
    const std::size_t n = codes.insert(key, added);
    if (added) {
      firstLine.push_back(lineNo);
      groupOf.push_back(-1);
      if (wasCut) cutCodes.emplace(n, std::string(fullCode));
      continue;
    }
    if (groupOf[n] < 0) {
      groupOf[n] = static_cast<std::int64_t>(groups.size());
      auto cutFirst = cutCodes.find(n);
      groups.push_back(
          {{firstLine[n]},
           {cutFirst != cutCodes.end() ? cutFirst->second : std::string(trimRight(view(key)))}});
    }
    Group& g = groups[static_cast<std::size_t>(groupOf[n])];
    g.lines.push_back(lineNo);
    g.codes.emplace_back(fullCode);
  }

  for (const Key& k : codes.keys()) {
    if (inventory.contains(k))
      ++out.updatedCodes;
    else
      ++out.newCodes;
  }
  // Groups were made in the order of their second line; report them by their first.
  std::stable_sort(groups.begin(), groups.end(),
                   [](const Group& a, const Group& b) { return a.lines[0] < b.lines[0]; });
  for (Group& g : groups) {
    const bool same = std::all_of(g.codes.begin(), g.codes.end(),
                                  [&](const std::string& s) { return s == g.codes[0]; });
    note(same ? out.repeated : out.mergedByCut, max,
         TemplateCheck::SameCode{std::move(g.lines), std::move(g.codes)});
  }
  return true;
}

}  // namespace inv
