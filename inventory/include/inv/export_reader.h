// Reading a product list as a spreadsheet or a shop system exports it: its encoding, its
// separator and its quoting, record by record, each value decoded to UTF-8. The template check
// reads it to tell what the export meant; the conversion reads it to write the template.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rt/os.h"

namespace inv {

enum class Encoding {
  Windows1252,   // anything that is not one of the others
  Utf8,          // well-formed UTF-8 that is not plain ASCII, without a byte-order mark
  Utf8WithMark,  // EF BB BF first
  Utf16Le,       // FF FE first
  Utf16Be,       // FE FF first
};

// What one read of the whole file finds.
struct ExportFormat {
  Encoding encoding = Encoding::Windows1252;
  char separator = ',';           // ',', ';' or Tab, from the first lines
  std::uint64_t loneLf = 0;       // LF not after CR
  std::uint64_t loneCr = 0;       // CR not before LF
  std::uint64_t crLf = 0;         // CR LF pairs: about the lines as the load reads them
  std::uint64_t size = 0;         // bytes in the file
  std::uint64_t longestLine = 0;  // bytes, without the line end
  bool quotes = false;            // a quote character anywhere
  bool ascii = false;             // no byte above 0x7F (the byte-order mark aside)
  std::size_t markLength() const;
  bool utf16() const { return encoding == Encoding::Utf16Le || encoding == Encoding::Utf16Be; }
  bool utf8() const { return encoding == Encoding::Utf8 || encoding == Encoding::Utf8WithMark; }
  // Whether values must be decoded to be UTF-8: Windows-1252 beyond ASCII.
  bool decodes() const { return encoding == Encoding::Windows1252 && !ascii; }
};

struct ExportField {
  // UTF-8, without the quotes around it, "" inside as one ". Valid until the next record is read.
  std::string_view value() const { return inOwn ? std::string_view(own) : bytes; }
  bool quoted = false;     // the field was in quotes
  bool lineBreak = false;  // ... and held a line break
  // The value: the file's bytes as they stand, or `own` when they had to change.
  std::string_view bytes;
  std::string own;
  bool inOwn = false;
};

// Makes `raw`, bytes of a file of that format (not UTF-16), the field's value: the bytes
// themselves, or decoded into f.own when the file is Windows-1252 and they go beyond ASCII.
void setValue(ExportField& f, std::string_view raw, const ExportFormat& format);

struct ExportRecord {
  std::uint64_t line = 0;           // the line of the file where it starts, 1-based
  std::uint64_t lines = 0;          // how many lines of the file it takes (more with quoted breaks)
  std::vector<ExportField> fields;  // fields[0 .. count) are this record's; the rest are kept
  std::size_t count = 0;            // for their capacity
  const ExportField* field(std::size_t k) const { return k < count ? &fields[k] : nullptr; }
  std::string_view value(std::size_t k) const {
    return k < count ? fields[k].value() : std::string_view();
  }
  // Every field empty or blanks: the load drops such a line.
  bool blank() const;
  // The values that are not empty, one blank between them: what a title line says.
  std::string titleText() const;
};

// Reads the file once for its format. False with `osCode` set when it cannot be read.
bool readExportFormat(const std::string& name, ExportFormat& out, int& osCode);

// The records of an export in file order. A line ends at CR LF, LF or CR; a quoted field
// (RFC 4180: a field that begins with a quote, "" for a quote inside) may hold separators and
// line ends. A quote that closes a field and is not followed by a separator or a line end
// reopens nothing: the bytes after it go on into the field.
class ExportReader {
 public:
  // Opens `name` read-only and shared. nullptr with `osCode` set when it cannot be opened.
  static std::unique_ptr<ExportReader> open(const std::string& name, const ExportFormat& format,
                                            int& osCode);
  ~ExportReader();
  ExportReader(const ExportReader&) = delete;
  ExportReader& operator=(const ExportReader&) = delete;

  // The next record into `r`; false at the end of the file or when a read failed (failed()).
  bool next(ExportRecord& r);
  // The OS code of a failed read, 0 when none.
  int failed() const { return readError_; }

 private:
  ExportReader(std::unique_ptr<rt::os::File> file, const ExportFormat& format);
  // Reads the next block of the file to the end of text_; false at the end of the file.
  bool fill();

  std::unique_ptr<rt::os::File> file_;
  ExportFormat format_;
  std::uint64_t offset_ = 0;
  std::size_t block_;  // bytes read at a time
  std::string raw_;    // the block read from a UTF-16 file
  std::string carry_;  // bytes of a character cut by the end of the last block
  std::string text_;   // the file's text from the record being read on (UTF-16 decoded)
  std::size_t pos_ = 0;
  bool atEnd_ = false;  // the whole file is in text_
  std::uint64_t line_ = 1;
  int readError_ = 0;
  std::array<bool, 256> stops_{};  // the bytes that end an unquoted field: separator, CR, LF
};

}  // namespace inv
