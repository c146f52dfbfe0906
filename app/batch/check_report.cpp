#include "check_report.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "rt/errortext.h"

namespace batch {
namespace {

using inv::Column;
using inv::TemplateCheck;

bool validUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80         ? 1
                          : (c >> 5) == 6  ? 2
                          : (c >> 4) == 14 ? 3
                          : (c >> 3) == 30 ? 4
                                           : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// Template bytes for the screen: UTF-8 as it is, anything else read as Windows-1252; control
// characters spelt out, so that a line feed inside a value shows as \n. `quote` escapes the JSON
// specials as well.
std::string shown(std::string_view bytes, bool json = false) {
  const std::string utf8 = validUtf8(bytes) ? std::string(bytes) : rt::ansiToUtf8(bytes);
  std::string out;
  for (char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, json ? "\\u%04x" : "\\x%02X", u);
      out += buf;
    } else if (json && (c == '"' || c == '\\')) {
      out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
  return out;
}

std::string quoted(std::string_view bytes) { return "\"" + shown(bytes) + "\""; }
std::string json(std::string_view bytes) { return "\"" + shown(bytes, true) + "\""; }

struct Texts {
  const char* checked;  // %1 template, %2 what it was compared with
  const char* noInventory;
  const char* nothingWritten;
  const char *linesRead, *blank, *headings, *products, *newOnes, *updated;
  const char *repeated, *mergedByCut, *columns, *cut, *longLines, *notNumbers, *tooWide, *lineEnds;
  const char *fine, *attention;
  const char *line, *lines, *more;
  const char *blankNote, *headingNote, *mergedEntry;
  const char *repeatedNote, *mergedNote, *columnsNote, *columnsCount, *cutNote, *longNote,
      *notNumberNote, *storedAs, *tooWideNote;
  const char* lineEndsText;  // %1 LF alone, %2 CR alone, %3 lines, %4 products
  std::array<const char*, 7> columnNames;
};

const Texts kEnglish = {
    "Checked %1 against %2.",
    "no inventory table (every product is new)",
    "Nothing was written.",
    "Lines read",
    "Dropped as blank",
    "Dropped as headings",
    "Products",
    "  new",
    "  already in inven.dbf",
    "Codes listed more than once",
    "Codes that become one when cut",
    "Lines without seven columns",
    "Values cut to their field's width",
    "Lines over 240 characters",
    "Number columns not numbers",
    "Numbers too wide for their field",
    "Line ends other than CR LF",
    "Nothing needs attention.",
    "Needs attention: see below.",
    "line",
    "lines",
    "... and %1 more (--all shows every one)",
    "Blank rows (dropped):",
    "Heading rows (dropped):",
    "lines %1 become %2 (the first 40 characters):",
    "Codes listed more than once (the last line wins):",
    "Different codes that become one product when cut to 40 characters (the last line wins):",
    "Lines without seven columns (columns after the seventh are dropped, missing ones stay "
    "empty or 0):",
    "%1 columns",
    "Values cut to their field's width:",
    "Lines over 240 characters (the rest of the line is never read):",
    "Number columns that are not plain numbers:",
    "stored as",
    "Numbers too wide for their field (the load raises \"Data width error\"; after Ignore they "
    "are stored as 0):",
    "The file has %1 line ends of LF alone and %2 of CR alone. The load ends a line only at "
    "CR LF, so it reads this file as %3 line(s) and finds %4 product(s).",
    {"code", "description", "unit", "stock", "average cost", "last cost", "location"},
};

const Texts kSpanish = {
    "Se reviso %1 contra %2.",
    "ninguna tabla de inventario (todos los productos son nuevos)",
    "No se escribio nada.",
    "Lineas leidas",
    "Descartadas en blanco",
    "Descartadas como encabezado",
    "Productos",
    "  nuevos",
    "  ya en inven.dbf",
    "Codigos repetidos",
    "Codigos que se unen al cortarse",
    "Lineas sin siete columnas",
    "Valores cortados al ancho del campo",
    "Lineas de mas de 240 caracteres",
    "Columnas numericas no numeros",
    "Numeros demasiado anchos",
    "Fines de linea que no son CR LF",
    "Nada requiere atencion.",
    "Requiere atencion: vea abajo.",
    "linea",
    "lineas",
    "... y %1 mas (--all los muestra todos)",
    "Filas en blanco (descartadas):",
    "Filas de encabezado (descartadas):",
    "las lineas %1 quedan como %2 (los primeros 40 caracteres):",
    "Codigos repetidos (gana la ultima linea):",
    "Codigos distintos que quedan como un solo producto al cortarse a 40 caracteres (gana la "
    "ultima linea):",
    "Lineas sin siete columnas (lo que sigue a la septima columna se pierde, las que faltan "
    "quedan vacias o en 0):",
    "%1 columnas",
    "Valores cortados al ancho del campo:",
    "Lineas de mas de 240 caracteres (el resto de la linea no se lee):",
    "Columnas numericas que no son numeros simples:",
    "se guarda",
    "Numeros demasiado anchos para el campo (la carga da \"Data width error\"; con Ignorar se "
    "guardan como 0):",
    "El archivo tiene %1 fines de linea LF solos y %2 CR solos. La carga solo termina una linea "
    "en CR LF, asi que lee este archivo como %3 linea(s) y encuentra %4 producto(s).",
    {"codigo", "descripcion", "unidad", "existencia", "costo promedio", "ultimo costo",
     "localizacion"},
};

std::string num(std::uint64_t n) { return std::to_string(n); }

std::string lineList(const std::vector<std::uint64_t>& lines) {
  std::string out;
  for (std::uint64_t l : lines) out += (out.empty() ? "" : ", ") + num(l);
  return out;
}

class TextReport {
 public:
  explicit TextReport(const Texts& t) : t_(t) {}
  std::string out;

  void row(const char* label, std::uint64_t n) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%-36s %10llu\n", label, static_cast<unsigned long long>(n));
    out += buf;
  }
  void rowIf(const char* label, std::uint64_t n) {
    if (n) row(label, n);
  }
  template <class T, class F>
  void section(const char* title, const inv::Findings<T>& f, F item) {
    if (f.count == 0) return;
    out += "\n";
    out += title;
    out += "\n";
    for (const T& x : f.examples) out += "  " + item(x) + "\n";
    if (f.count > f.examples.size())
      out += "  " + rt::fillIn(t_.more, {num(f.count - f.examples.size())}) + "\n";
  }
  std::string at(std::uint64_t line) const { return std::string(t_.line) + " " + num(line); }
  std::string column(Column c) const { return t_.columnNames[static_cast<std::size_t>(c)]; }

 private:
  const Texts& t_;
};

}  // namespace

std::string checkReportText(const TemplateCheck& c, bool spanish) {
  const Texts& t = spanish ? kSpanish : kEnglish;
  TextReport r(t);
  r.out = rt::fillIn(t.checked, {"plantilla.csv", c.inventoryRead ? "inven.dbf" : t.noInventory}) +
          " " + t.nothingWritten + "\n\n";
  r.row(t.linesRead, c.lines);
  r.row(t.blank, c.blank.count);
  r.row(t.headings, c.headings.count);
  r.row(t.products, c.newCodes + c.updatedCodes);
  r.row(t.newOnes, c.newCodes);
  r.row(t.updated, c.updatedCodes);
  r.rowIf(t.repeated, c.repeated.count);
  r.rowIf(t.mergedByCut, c.mergedByCut.count);
  r.rowIf(t.columns, c.columns.count);
  r.rowIf(t.cut, c.cut.count);
  r.rowIf(t.longLines, c.longLines.count);
  r.rowIf(t.notNumbers, c.notNumbers.count);
  r.rowIf(t.tooWide, c.tooWide.count);
  r.rowIf(t.lineEnds, c.loneLf + c.loneCr);
  r.out += std::string("\n") + (c.needsAttention() ? t.attention : t.fine) + "\n";

  if (c.loneLf + c.loneCr > 0)
    r.out += "\n" +
             rt::fillIn(t.lineEndsText, {num(c.loneLf), num(c.loneCr), num(c.lines),
                                         num(c.newCodes + c.updatedCodes)}) +
             "\n";
  r.section(t.blankNote, c.blank, [&](const TemplateCheck::Line& x) { return r.at(x.line); });
  r.section(t.headingNote, c.headings,
            [&](const TemplateCheck::Heading& x) { return r.at(x.line) + ": " + quoted(x.code); });
  r.section(t.repeatedNote, c.repeated, [&](const TemplateCheck::SameCode& x) {
    return quoted(x.codes[0]) + ": " + t.lines + " " + lineList(x.lines);
  });
  r.section(t.mergedNote, c.mergedByCut, [&](const TemplateCheck::SameCode& x) {
    std::string s =
        rt::fillIn(t.mergedEntry, {lineList(x.lines), quoted(x.codes[0].substr(0, 40))});
    for (std::size_t k = 0; k < x.lines.size(); ++k)
      s += "\n    " + r.at(x.lines[k]) + ": " + quoted(x.codes[k]);
    return s;
  });
  r.section(t.columnsNote, c.columns, [&](const TemplateCheck::ColumnCount& x) {
    return r.at(x.line) + ": " + rt::fillIn(t.columnsCount, {std::to_string(x.columns)});
  });
  r.section(t.cutNote, c.cut, [&](const TemplateCheck::Cut& x) {
    return r.at(x.line) + ", " + r.column(x.column) + " (" + std::to_string(x.width) +
           "): " + quoted(x.value);
  });
  r.section(t.longNote, c.longLines, [&](const TemplateCheck::Line& x) { return r.at(x.line); });
  r.section(t.notNumberNote, c.notNumbers, [&](const TemplateCheck::Number& x) {
    return r.at(x.line) + ", " + r.column(x.column) + ": " + quoted(x.text) + " " + t.storedAs +
           " " + x.stored;
  });
  r.section(t.tooWideNote, c.tooWide, [&](const TemplateCheck::Number& x) {
    return r.at(x.line) + ", " + r.column(x.column) + ": " + quoted(x.text);
  });
  return r.out;
}

namespace {

constexpr std::array<const char*, 7> kJsonColumns = {
    "code", "description", "unit", "stock", "average_cost", "last_cost", "location"};

std::string jsonLines(const std::vector<std::uint64_t>& lines) {
  return "[" + lineList(lines) + "]";
}

template <class T, class F>
std::string jsonFindings(const char* name, const inv::Findings<T>& f, F item) {
  std::string s = "  \"" + std::string(name) + "\": {\"count\": " + num(f.count) + ", \"items\": [";
  for (std::size_t k = 0; k < f.examples.size(); ++k)
    s += std::string(k ? ", " : "") + "{" + item(f.examples[k]) + "}";
  return s + "]}";
}

std::string col(Column c) {
  return std::string("\"") + kJsonColumns[static_cast<std::size_t>(c)] + "\"";
}

}  // namespace

std::string checkReportJson(const TemplateCheck& c) {
  using L = TemplateCheck::Line;
  std::string s = "{\n";
  s += "  \"template\": \"plantilla.csv\",\n";
  s += std::string("  \"inventory\": ") + (c.inventoryRead ? "\"inven.dbf\"" : "null") + ",\n";
  s += "  \"lines\": " + num(c.lines) + ",\n";
  s += "  \"products\": " + num(c.newCodes + c.updatedCodes) + ",\n";
  s += "  \"new\": " + num(c.newCodes) + ",\n";
  s += "  \"updated\": " + num(c.updatedCodes) + ",\n";
  s += std::string("  \"needs_attention\": ") + (c.needsAttention() ? "true" : "false") + ",\n";
  s += "  \"line_ends\": {\"lf_alone\": " + num(c.loneLf) + ", \"cr_alone\": " + num(c.loneCr) +
       "},\n";
  const auto line = [](const L& x) { return "\"line\": " + num(x.line); };
  const auto same = [](const TemplateCheck::SameCode& x) {
    std::string codes;
    for (const std::string& code : x.codes) codes += (codes.empty() ? "" : ", ") + json(code);
    return "\"lines\": " + jsonLines(x.lines) + ", \"codes\": [" + codes + "]";
  };
  const auto number = [](const TemplateCheck::Number& x) {
    return "\"line\": " + num(x.line) + ", \"column\": " + col(x.column) +
           ", \"text\": " + json(x.text) + ", \"stored\": " + json(x.stored);
  };
  s += jsonFindings("blank", c.blank, line) + ",\n";
  s += jsonFindings("headings", c.headings,
                    [](const TemplateCheck::Heading& x) {
                      return "\"line\": " + num(x.line) + ", \"code\": " + json(x.code);
                    }) +
       ",\n";
  s += jsonFindings("repeated", c.repeated, same) + ",\n";
  s += jsonFindings("merged_by_cut", c.mergedByCut, same) + ",\n";
  s += jsonFindings("columns", c.columns,
                    [](const TemplateCheck::ColumnCount& x) {
                      return "\"line\": " + num(x.line) +
                             ", \"columns\": " + std::to_string(x.columns);
                    }) +
       ",\n";
  s += jsonFindings("cut", c.cut,
                    [](const TemplateCheck::Cut& x) {
                      return "\"line\": " + num(x.line) + ", \"column\": " + col(x.column) +
                             ", \"width\": " + std::to_string(x.width) +
                             ", \"value\": " + json(x.value);
                    }) +
       ",\n";
  s += jsonFindings("long_lines", c.longLines, line) + ",\n";
  s += jsonFindings("not_numbers", c.notNumbers, number) + ",\n";
  s += jsonFindings("too_wide", c.tooWide, number) + "\n";
  return s + "}\n";
}

}  // namespace batch
