#include "inv/export_reader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "inv/splitter.h"
#include "rt/codepage.h"

namespace inv {
namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;
// The first lines that decide the separator.
constexpr std::size_t kSniffBytes = 64 * 1024, kSniffLines = 200;

rt::os::OpenMode readShared() { return {false, false, false, rt::os::Share::Shared}; }

Encoding markOf(std::string_view head) {
  if (head.starts_with("\xEF\xBB\xBF")) return Encoding::Utf8WithMark;
  if (head.starts_with("\xFF\xFE")) return Encoding::Utf16Le;
  if (head.starts_with("\xFE\xFF")) return Encoding::Utf16Be;
  return Encoding::Windows1252;
}

std::size_t asciiRun(std::string_view s, std::size_t i) {
  const std::size_t start = i;
  while (i + 8 <= s.size()) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    if (w & 0x8080808080808080u) break;
    i += 8;
  }
  while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  return i - start;
}

// Windows-1252 bytes appended to `out` as UTF-8.
void appendAnsi(std::string_view raw, std::string& out) {
  for (std::size_t i = 0; i < raw.size();) {
    const std::size_t n = asciiRun(raw, i);
    out.append(raw.substr(i, n));
    i += n;
    if (i < raw.size())
      rt::appendUtf8(out, rt::ansiCodePoint(static_cast<unsigned char>(raw[i++])));
  }
}

// Appends the UTF-8 form of `raw` to `out`. `carry` holds the bytes of a UTF-16 unit or pair
// cut by the end of the previous block and receives those of this one; `last` flushes it.
void decode(Encoding e, std::string_view raw, std::string& carry, bool last, std::string& out) {
  if (e == Encoding::Windows1252) {
    appendAnsi(raw, out);
    return;
  }
  if (e == Encoding::Utf8 || e == Encoding::Utf8WithMark) {
    out.append(raw);  // values stay as they are; the parser looks at ASCII bytes only
    return;
  }
  std::string bytes = std::move(carry);
  carry.clear();
  bytes.append(raw);
  const bool le = e == Encoding::Utf16Le;
  auto unit = [&](std::size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[i]),
               b = static_cast<unsigned char>(bytes[i + 1]);
    return le ? char32_t(a | (b << 8)) : char32_t((a << 8) | b);
  };
  std::size_t i = 0;
  while (i + 2 <= bytes.size()) {
    char32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 4 > bytes.size() && !last) break;  // its pair is in the next block
      const char32_t low = i + 4 <= bytes.size() ? unit(i + 2) : 0;
      if (low >= 0xDC00 && low <= 0xDFFF) {
        rt::appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 4;
        continue;
      }
      u = 0xFFFD;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      u = 0xFFFD;
    }
    rt::appendUtf8(out, u);
    i += 2;
  }
  if (last) {
    if (i < bytes.size()) rt::appendUtf8(out, 0xFFFD);  // an odd byte at the end
  } else {
    carry.assign(bytes, i);
  }
}

std::size_t offSeven(std::size_t n) { return n > 7 ? n - 7 : 7 - n; }

// How the first lines split at `sep` outside quotes: the most frequent field count of at least 2,
// and on how many lines it is met.
struct SepScore {
  std::size_t lines = 0;   // lines with the most frequent count
  std::size_t fields = 0;  // that count
};

SepScore score(std::string_view text, char sep) {
  std::array<std::size_t, 64> histogram{};
  std::size_t fields = 1, lines = 0;
  bool quoted = false, fieldStart = true, empty = true;
  auto endLine = [&] {
    if (!empty) ++histogram[std::min<std::size_t>(fields, histogram.size() - 1)];
    ++lines;
    fields = 1;
    fieldStart = true;
    empty = true;
  };
  for (std::size_t i = 0; i < text.size() && lines < kSniffLines; ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') quoted = false;  // "" reopens at once
      continue;
    }
    if (c == '"' && fieldStart) {
      quoted = true;
      empty = false;
      fieldStart = false;
      continue;
    }
    fieldStart = false;
    if (c == sep) {
      ++fields;
      fieldStart = true;
    } else if (c == '\n' || c == '\r') {
      endLine();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c != ' ') {
      empty = false;
    }
  }
  if (!empty && lines < kSniffLines) endLine();  // a last line without its line end
  SepScore best;
  for (std::size_t n = 2; n < histogram.size(); ++n)
    if (histogram[n] > best.lines ||
        (histogram[n] == best.lines && offSeven(n) < offSeven(best.fields)))
      best = {histogram[n], n};
  return best;
}

// The separator is the candidate whose most frequent field count (at least 2) is met on the most
// lines; on a tie, the one whose count is nearer seven, then the comma.
char sniffSeparator(std::string_view text) {
  char sep = ',';
  SepScore best = score(text, ',');
  for (char c : {';', '\t'}) {
    const SepScore s = score(text, c);
    if (s.lines > best.lines ||
        (s.lines == best.lines && s.lines > 0 && offSeven(s.fields) < offSeven(best.fields))) {
      best = s;
      sep = c;
    }
  }
  return sep;
}

// Counts the line ends of a block that starts `at` bytes into the text; `afterCr` carries a CR
// that ended the previous block, `lineStart` where the current line began.
void countLineEnds(std::string_view raw, std::uint64_t at, bool& afterCr, std::uint64_t& lineStart,
                   ExportFormat& out) {
  if (raw.empty()) return;
  const char* const begin = raw.data();
  const char* const end = begin + raw.size();
  for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\n', end - p))); ++p) {
    const bool crLf = p == begin ? afterCr : p[-1] == '\r';
    if (crLf)
      ++out.crLf;
    else
      ++out.loneLf;
    const std::uint64_t lf = at + static_cast<std::uint64_t>(p - begin);
    out.longestLine = std::max(out.longestLine, lf - lineStart - (crLf ? 1 : 0));
    lineStart = lf + 1;
  }
  out.quotes = out.quotes || std::memchr(begin, '"', raw.size()) != nullptr;
  if (afterCr && raw[0] != '\n') ++out.loneCr;
  for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\r', end - p))); ++p)
    if (p + 1 < end && p[1] != '\n') ++out.loneCr;
  afterCr = raw.back() == '\r';
}

// Appends a quoted part to the field's own bytes; returns the line ends in it (CR LF, LF or CR).
std::uint64_t takeQuoted(std::string_view part, ExportField& f) {
  std::uint64_t breaks = 0;
  for (std::size_t k = 0; k < part.size(); ++k)
    breaks += part[k] == '\n' || (part[k] == '\r' && (k + 1 == part.size() || part[k + 1] != '\n'));
  f.lineBreak = f.lineBreak || breaks > 0;
  f.own.append(part);
  return breaks;
}

// A block for reading `file`: no larger than the file needs.
std::size_t blockFor(rt::os::File& file) {
  const std::int64_t size = file.size();
  return size < 0 ? kBlock : std::min<std::size_t>(kBlock, static_cast<std::size_t>(size) + 1);
}

}  // namespace

std::size_t ExportFormat::markLength() const {
  switch (encoding) {
    case Encoding::Utf8WithMark: return 3;
    case Encoding::Utf16Le:
    case Encoding::Utf16Be: return 2;
    default: return 0;
  }
}

void setValue(ExportField& f, std::string_view raw, const ExportFormat& format) {
  const bool inOwn = raw.data() == f.own.data();
  if (format.decodes() && asciiRun(raw, 0) < raw.size()) {
    std::string utf8;
    appendAnsi(raw, utf8);
    f.own = std::move(utf8);
    f.inOwn = true;
  } else {
    f.bytes = raw;
    f.inOwn = inOwn;
  }
}

bool ExportRecord::blank() const {
  for (std::size_t k = 0; k < count; ++k)
    if (fields[k].value().find_first_not_of(' ') != std::string_view::npos) return false;
  return true;
}

std::string ExportRecord::titleText() const {
  std::string text;
  for (std::size_t k = 0; k < count; ++k)
    if (!value(k).empty()) text += (text.empty() ? "" : " ") + std::string(value(k));
  return text;
}

bool readExportFormat(const std::string& name, ExportFormat& out, int& osCode) {
  out = ExportFormat{};
  auto file = rt::os::os().open(name, readShared(), &osCode);
  if (!file) return false;
  std::string block(blockFor(*file), '\0'), sniff, carry;
  bool utf8 = true, nonAscii = false, afterCr = false;
  std::uint64_t text = 0, lineStart = 0;  // bytes after the mark; where the current line began
  std::string pending;                    // the start of a UTF-8 sequence cut by the end of a block
  for (std::uint64_t off = 0;;) {
    const std::int64_t n = file->readAt(off, block.data(), block.size());
    if (n < 0) {
      osCode = file->lastError();
      return false;
    }
    std::string_view raw(block.data(), static_cast<std::size_t>(n));
    if (off == 0) {
      out.encoding = markOf(raw);
      raw.remove_prefix(out.markLength());
    }
    if (n == 0) break;
    off += static_cast<std::uint64_t>(n);
    out.size = off;
    if (sniff.size() < kSniffBytes)
      decode(out.encoding, raw.substr(0, kSniffBytes), carry, false, sniff);
    if (out.utf16()) {
      out.quotes = true;  // not looked for in UTF-16: the reader takes care of them
      continue;
    }
    countLineEnds(raw, text, afterCr, lineStart, out);
    text += raw.size();
    if (utf8 && out.encoding == Encoding::Windows1252) {
      std::string_view s = raw;
      std::string joined;
      if (!pending.empty()) {
        joined = pending + std::string(raw);
        s = joined;
      }
      const std::size_t ascii = asciiRun(s, 0);
      nonAscii = nonAscii || ascii < s.size();
      // Leave a sequence that the block may cut for the next one.
      std::size_t cut = s.size();
      for (std::size_t back = 1; back <= 3 && back <= s.size(); ++back) {
        const auto b = static_cast<unsigned char>(s[s.size() - back]);
        if (b >= 0xC0) {
          cut = s.size() - back;
          break;
        }
        if (b < 0x80) break;
      }
      utf8 = cut <= ascii || rt::isUtf8(s.substr(ascii, cut - ascii));
      pending.assign(s.substr(std::max(cut, ascii)));
    }
  }
  if (afterCr) ++out.loneCr;
  out.longestLine = std::max(out.longestLine, text - lineStart);  // a last line without its end
  if (out.encoding == Encoding::Windows1252 && utf8 && nonAscii && rt::isUtf8(pending))
    out.encoding = Encoding::Utf8;
  out.ascii = !nonAscii && out.encoding == Encoding::Windows1252;
  out.separator = sniffSeparator(sniff);
  return true;
}

std::unique_ptr<ExportReader> ExportReader::open(const std::string& name,
                                                 const ExportFormat& format, int& osCode) {
  auto file = rt::os::os().open(name, readShared(), &osCode);
  if (!file) return nullptr;
  return std::unique_ptr<ExportReader>(new ExportReader(std::move(file), format));
}

ExportReader::ExportReader(std::unique_ptr<rt::os::File> file, const ExportFormat& format)
    : file_(std::move(file)),
      format_(format),
      offset_(format.markLength()),
      block_(blockFor(*file_)),
      raw_(format.utf16() ? block_ : 0, '\0') {
  for (char c : {format.separator, '\n', '\r'}) stops_[static_cast<unsigned char>(c)] = true;
}

ExportReader::~ExportReader() = default;

bool ExportReader::fill() {
  if (atEnd_) return false;
  if (pos_ > 0) {
    text_.erase(0, pos_);
    pos_ = 0;
  }
  // UTF-16 is decoded as it comes; every other file is read as its bytes stand, and a value is
  // decoded when it is taken (setValue).
  const bool wide = format_.utf16();
  const std::size_t kept = text_.size();
  if (!wide) text_.resize(kept + block_);
  char* into = wide ? raw_.data() : text_.data() + kept;
  const std::int64_t n = file_->readAt(offset_, into, block_);
  if (!wide) text_.resize(kept + static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));
  if (n < 0) {
    readError_ = file_->lastError();
    atEnd_ = true;
    return false;
  }
  offset_ += static_cast<std::uint64_t>(n);
  atEnd_ = n == 0;
  if (wide)
    decode(format_.encoding, std::string_view(raw_.data(), static_cast<std::size_t>(n)), carry_,
           atEnd_, text_);
  // A last byte 0x1A marks the end of the file, as the load reads it.
  if (atEnd_ && text_.size() > pos_ && text_.back() == '\x1A') text_.pop_back();
  return true;
}

bool ExportReader::next(ExportRecord& r) {
  const char sep = format_.separator;
  for (;;) {
    const std::string_view t(text_);
    std::size_t i = pos_;
    if (i == t.size()) {
      if (!fill()) return false;
      continue;
    }
    // Parse one record from i; `more` when the text ends before the record does.
    bool more = false;
    std::uint64_t breaks = 0;
    r.count = 0;
    for (bool done = false; !done && !more;) {
      if (r.count == r.fields.size()) r.fields.emplace_back();
      ExportField& f = r.fields[r.count++];
      f.bytes = {};
      f.own.clear();
      f.inOwn = false;
      f.quoted = f.lineBreak = false;
      if (i < t.size() && t[i] == '"') {
        f.quoted = true;
        for (std::size_t j = i + 1;;) {
          const std::size_t q = t.find('"', j);
          if (q == std::string_view::npos || (q + 1 == t.size() && !atEnd_)) {
            if (!atEnd_) {
              more = true;
            } else {
              breaks += takeQuoted(t.substr(j), f);  // never closed: the rest of the file
              i = t.size();
            }
            break;
          }
          breaks += takeQuoted(t.substr(j, q - j), f);
          if (q + 1 < t.size() && t[q + 1] == '"') {
            f.own += '"';
            j = q + 2;
            continue;
          }
          i = q + 1;
          break;
        }
        if (more) break;
      }
      // Unquoted bytes (or those after a closing quote) up to a separator or a line end.
      std::size_t e = i;
      while (e < t.size() && !stops_[static_cast<unsigned char>(t[e])]) ++e;
      if (f.quoted) {
        f.own.append(t.substr(i, e - i));
        setValue(f, f.own, format_);
      } else {
        setValue(f, t.substr(i, e - i), format_);
      }
      if (e == t.size()) {
        if (!atEnd_) {
          more = true;
          break;
        }
        i = e;
        done = true;
      } else if (t[e] == sep) {
        i = e + 1;
      } else if (t[e] == '\r') {
        if (e + 1 == t.size() && !atEnd_) {
          more = true;  // an LF may follow in the next block
          break;
        }
        i = e + (e + 1 < t.size() && t[e + 1] == '\n' ? 2 : 1);
        done = true;
      } else {
        i = e + 1;
        done = true;
      }
    }
    if (more) {
      if (!fill()) return false;
      continue;
    }
    pos_ = i;
    r.line = line_;
    r.lines = 1 + breaks;
    line_ += r.lines;
    return true;
  }
}

}  // namespace inv
