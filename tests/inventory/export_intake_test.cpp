// Exports as spreadsheets and shop systems write them (tests/inventory/exports), each taken
// from its export to the inventory as a store would: the check names what is wrong, in English
// and in Spanish, the conversion mends what can be mended, and the load stores what the export
// meant.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "check_report.h"
#include "db/workarea.h"
#include "inv/actions.h"
#include "inv/convert.h"
#include "inv/template_check.h"
#include "rt/launcher.h"
#include "rt/workvars.h"
#include "table_bytes.h"
#include "testing.h"

namespace {

namespace fs = std::filesystem;
using K = inv::FindingKind;
using testing_support::readFile;
using testing_support::writeFile;

std::set<K> attentionKinds(const inv::TemplateCheck& c) {
  std::set<K> kinds;
  for (std::size_t k = 0; k < inv::kFindingKinds; ++k)
    if (c.findings[k].count && inv::needsAttention(static_cast<K>(k)))
      kinds.insert(static_cast<K>(k));
  return kinds;
}

std::string names(const std::set<K>& kinds) {
  std::string s;
  for (K k : kinds) s += std::string(s.empty() ? "" : " ") + std::string(inv::findingName(k));
  return s;
}

// The report's headings of what needs attention ("Byte-order mark (1):"), without their counts.
std::string headings(const std::string& report) {
  std::string s;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t count = line.rfind(" (");
    if (line.empty() || line[0] == ' ' || !line.ends_with("):") || count == std::string::npos ||
        line.find_first_not_of("0123456789", count + 2) != line.size() - 2)
      continue;
    s += (s.empty() ? "" : " | ") + line.substr(0, count);
  }
  return s;
}

// How the report names each cause the exports below show, in English and in Spanish.
const std::map<K, std::pair<std::string, std::string>> kCauses = {
    {K::Utf16, {"UTF-16 text", "Texto UTF-16"}},
    {K::ByteOrderMark, {"Byte-order mark", "Marca de orden de bytes"}},
    {K::Separator, {"Fields not separated by commas", "Campos no separados por comas"}},
    {K::LineEnds, {"Line ends other than CR LF", "Fines de línea que no son CR LF"}},
    {K::TitleLine, {"Title lines above the heading", "Líneas de título sobre el encabezado"}},
    {K::HeadingAsProduct, {"Heading stored as a product", "Encabezado guardado como producto"}},
    {K::DroppedProduct, {"Products dropped as headings", "Productos tomados por encabezado"}},
    {K::CommaInQuotes, {"Commas inside quotes", "Comas dentro de comillas"}},
    {K::Quotes, {"Values in quotes", "Valores entre comillas"}},
    {K::DecimalComma, {"Numbers with a decimal comma", "Números con coma decimal"}},
    {K::ThousandsSeparator,
     {"Numbers with thousands separators", "Números con separador de miles"}},
    {K::CurrencySign, {"Numbers with a currency sign", "Números con signo de moneda"}},
    {K::InnerBlank, {"Numbers with blanks inside", "Números con espacios entre cifras"}},
    {K::Utf8Text, {"Text in UTF-8", "Texto en UTF-8"}},
    {K::ExponentCode, {"Codes in exponent notation", "Códigos en notación exponencial"}},
    {K::LeadingBlank, {"Codes with blanks in front", "Códigos con espacios delante"}},
    {K::RepeatedCode, {"Codes listed more than once", "Códigos repetidos"}},
    {K::CaseOnly, {"Codes differing only in letter case", "Códigos que difieren en mayúsculas"}},
    {K::CutCharacter, {"Values cut inside a character", "Valores cortados en medio carácter"}},
};

std::string causes(const std::set<K>& kinds, rt::Lang lang) {
  std::string s;
  for (K k : kinds) {
    const auto& [english, spanish] = kCauses.at(k);
    s += (s.empty() ? "" : " | ") + (lang == rt::Lang::Spanish ? spanish : english);
  }
  return s;
}

// Checks the template and expects `kinds` to need attention, each named in both languages; the
// command exits 3 exactly when something does.
void expectCheckFinds(const std::set<K>& kinds) {
  inv::TemplateCheck c;
  inv::CheckFailure f;
  ASSERT_TRUE(inv::checkTemplate({}, c, f)) << f.file << " " << f.osCode;
  EXPECT_EQ(names(attentionKinds(c)), names(kinds));
  EXPECT_EQ(c.needsAttention(), !kinds.empty());
  for (rt::Lang lang : {rt::Lang::English, rt::Lang::Spanish})
    EXPECT_EQ(headings(batch::checkReportText(c, lang)), causes(kinds, lang));
}

struct Sink : inv::StatusSink {
  void setStatus(const std::string& text) override { status = text; }
  std::string status;
};

// A product as inven.dbf holds it: texts without the blanks that pad them on the right, numbers
// without those on the left. A blank in front of a code is kept: it makes another product.
struct Row {
  std::string codigo, descri, unidad, existen, costprom, ultcosto, localiza;
  bool operator==(const Row&) const = default;
};

void PrintTo(const Row& r, std::ostream* os) {
  *os << r.codigo << "|" << r.descri << "|" << r.unidad << "|" << r.existen << "|" << r.costprom
      << "|" << r.ultcosto << "|" << r.localiza;
}

std::vector<Row> inventory() {
  const testing_support::TableBytes t = testing_support::readTable("inven.dbf");
  std::vector<Row> rows;
  auto text = [&](std::size_t k, const char* name) {
    std::string s = t.field(k, name);
    return s.erase(s.find_last_not_of(' ') + 1);
  };
  auto number = [&](std::size_t k, const char* name) {
    std::string s = t.field(k, name);
    return s.erase(0, s.find_first_not_of(' '));
  };
  for (std::size_t k = 1; k <= t.records(); ++k)
    rows.push_back({text(k, "CODIGO"), text(k, "DESCRI"), text(k, "UNIDAD"), number(k, "EXISTEN"),
                    number(k, "COSTPROM"), number(k, "ULTCOSTO"), text(k, "LOCALIZA")});
  return rows;
}

struct Export {
  const char* file;
  std::set<K> found;         // what the check names on the export as it is
  std::set<K> afterConvert;  // ... on the converted template: only what the export had lost
  std::vector<Row> stored;   // inven.dbf after loading the converted template
  std::uint64_t lost = 0;    // values the conversion could not restore
};

const Row kTornillo{"TOR-0001", "Tornillo hexagonal 1/4", "PZA", "120.00000", "2.50000", "2.75000",
                    "A-01"};

const std::vector<Export>& exports() {
  static const std::vector<Export> all = {
      {"excel-csv-utf8.csv",
       {K::ByteOrderMark, K::HeadingAsProduct, K::Utf8Text},
       {},
       {kTornillo,
        {"CAN-0002", "Ca\xF1o de cobre 1/2", "PZA", "15.00000", "85.40000", "90.00000", "B-03"}}},
      {"excel-csv-es.csv",
       {K::Separator, K::HeadingAsProduct, K::Quotes, K::DecimalComma, K::ThousandsSeparator},
       {},
       {kTornillo,
        {"CAN-0002", "Ca\xF1o de cobre 1/2\" tipo M", "PZA", "15.00000", "85.40000", "90.00000",
         "B-03"},
        {"ARA-0003", "Arandela plana", "PZA", "1250.00000", "0.35000", "0.40000", "C-10"}}},
      {"excel-unicode-text.txt",
       {K::Utf16, K::Separator, K::HeadingAsProduct, K::Quotes, K::DecimalComma},
       {},
       {kTornillo,
        {"PIJ-0004", "Pija 8 \xD7 1\" (caja)", "CJA", "8.00000", "45.10000", "47.00000", "A-02"}}},
      {"quoted-commas.csv",
       {K::CommaInQuotes},
       {},
       {{"TUE-0010", "Tuerca hexagonal; 1/4", "PZA", "300.00000", "0.80000", "0.85000", "D-01"},
        {"CLA-0011", "Clavo 2\"; caja de 1.5 kg", "CJA", "12.00000", "35.00000", "36.50000",
         "D-02"}}},
      {"utf8-accents.csv",
       {K::Utf8Text, K::CutCharacter},
       {},
       {{"CAN-0002", "Ca\xF1o de cobre 1/2", "PZA", "15.00000", "85.40000", "90.00000", "B-03"},
        {"VAL-0005", "Valvula de esfera de bronce para tubo de cobre de 1/2 pulgada modelo \xD1",
         "PZA", "4.00000", "120.00000", "125.00000", "B-04"}}},
      // The load drops every code that begins with "codigo": no conversion can keep it.
      {"codigo-product.csv",
       {K::DroppedProduct},
       {K::DroppedProduct},
       {{"TEE-0078", "Tee de PVC 3/4", "PZA", "35.00000", "7.20000", "7.50000", "E-02"}}},
      {"heading-other-words.csv", {K::HeadingAsProduct}, {}, {kTornillo}},
      // The spreadsheet lost the barcodes' digits: two products are one code.
      {"exponent-codes.csv",
       {K::ExponentCode, K::RepeatedCode},
       {K::ExponentCode, K::RepeatedCode},
       {{"7.50105E+12", "Refresco de naranja 600 ml", "PZA", "24.00000", "9.50000", "10.00000",
         "F-01"}},
       2},
      // Two products or one misspelt: only the store can tell, so the codes stay as they are.
      {"case-only.csv",
       {K::CaseOnly},
       {K::CaseOnly},
       {{"tor-0002", "Tornillo 3/8", "PZA", "10.00000", "3.00000", "3.10000", "A-03"},
        {"TOR-0002", "Tornillo 3/8", "PZA", "12.00000", "3.00000", "3.10000", "A-03"}}},
      {"leading-blanks.csv", {K::LeadingBlank}, {}, {kTornillo}},
      {"title-lines.csv", {K::TitleLine}, {}, {kTornillo}},
      {"formatted-numbers.csv",
       {K::CommaInQuotes, K::CurrencySign, K::ThousandsSeparator, K::InnerBlank},
       {},
       {{"TAL-0020", "Taladro 1/2", "PZA", "1250.00000", "899.00000", "1049.50000", "G-01"},
        {"BRO-0021", "Broca 1/4", "PZA", "1250.00000", "12.50000", "13.00000", "G-02"}}},
      {"lf-line-ends.csv",
       {K::LineEnds},
       {},
       {kTornillo,
        {"TUE-0010", "Tuerca hexagonal 1/4", "PZA", "300.00000", "0.80000", "0.85000", "D-01"}}},
      {"harmless.csv",
       {},
       {},
       {kTornillo,
        {"TUE-0010", "Tuerca hexagonal 1/4", "PZA", "300.00000", "0.80000", "0.85000", "D-01"}}},
  };
  return all;
}

class ExportIntake : public ::testing::TestWithParam<Export> {
 protected:
  void TearDown() override {
    try {
      db::DBCLOSEALL();
    } catch (const rt::Break&) {
    }
    db::selectArea(1);
  }
};

TEST_P(ExportIntake, CheckNamesTheCauseConvertMendsItAndTheLoadStoresWhatWasMeant) {
  const Export& e = GetParam();
  testing_support::TempDir dir;
  testing_support::HandlerScope handler;
  const std::string bytes = readFile(fs::path(TOLV_EXPORTS_DIR) / e.file);
  writeFile("plantilla.csv", bytes);

  expectCheckFinds(e.found);

  inv::Conversion conversion;
  inv::CheckFailure failure;
  ASSERT_TRUE(inv::convertExport("plantilla.csv", 20, conversion, failure)) << failure.file;
  EXPECT_EQ(readFile("plantilla.csv.bak"), bytes);  // the export, kept whole
  EXPECT_EQ(conversion.lost(), e.lost);
  expectCheckFinds(e.afterConvert);

  Sink sink;
  {
    rt::ActionScope scope;
    inv::productLoad(false, sink);
  }
  EXPECT_EQ(sink.status, "Proceso terminado!");
  EXPECT_EQ(inventory(), e.stored);
  EXPECT_TRUE(handler.presenter.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Exports, ExportIntake, ::testing::ValuesIn(exports()),
                         [](const ::testing::TestParamInfo<Export>& param) {
                           std::string name = param.param.file;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
