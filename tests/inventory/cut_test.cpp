// A kill or a power cut at any file operation of the two actions. The folder is rebuilt as the
// cut leaves it (kill, power cut, torn power cut: see cut_disk.h) and the interrupted action is
// run again, as a user would; it must end as a run without the cut does: the same inven.dbf
// (its date aside), an index whose keys are the rows' codes, no other file, and no error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cut_disk.h"
#include "db/dbf.h"
#include "db/index_commands.h"
#include "db/index_file.h"
#include "db/workarea.h"
#include "inv/actions.h"
#include "rt/errortext.h"
#include "rt/handler.h"
#include "rt/launcher.h"
#include "rt/workvars.h"

namespace {

using cuts::Folder;
using cuts::Model;

constexpr const char* kModelNames[] = {"kill", "power cut", "torn power cut"};
constexpr std::size_t kH = 418, kR = 257, kFolio = 1, kCode = 9, kConteo1 = 193;

struct Sink : inv::StatusSink {
  void setStatus(const std::string& text) override { status = text; }
  std::string status;
};

// Notes every error it is shown and answers Quit.
class Refuse final : public rt::ErrorPresenter {
 public:
  rt::Choice present(const rt::ErrorObj& e) override {
    shown.push_back(rt::errorLine(e, rt::Lang::English));
    return rt::Choice::Quit;
  }
  std::vector<std::string> shown;
};

// The product list: codes P001.. with a heading first and a blank line among them.
std::string productList(int products, const std::string& descriptionTail) {
  std::string csv = "CODIGO,DESCRIPCION,UNIDAD,EXISTENCIA,COSTO,ULTIMO,LUGAR\r\n";
  for (int i = 1; i <= products; ++i) {
    char code[16];  // room for any int, so no count can cut the code
    std::snprintf(code, sizeof code, "P%03d", i);
    csv += std::string(code) + ",Producto " + std::to_string(i) + descriptionTail + ",PZA," +
           std::to_string(i * 3) + "," + std::to_string(i) + ".25,1.5,A" + std::to_string(i % 4) +
           "\r\n";
    if (i == 7) csv += "\r\n";
  }
  return csv;
}

// What other programs write into the inventory between actions: folios and first counts.
void fillCounts(std::string& dbf) {
  const std::size_t records = (dbf.size() - kH) / kR;
  for (std::size_t k = 1; k <= records; ++k) {
    char field[20];
    std::snprintf(field, sizeof field, "%8zu", k % 10);
    dbf.replace(kH + (k - 1) * kR + kFolio, 8, field);
    std::snprintf(field, sizeof field, "%18.5f", static_cast<double>(k) * 2.5);
    dbf.replace(kH + (k - 1) * kR + kConteo1, 18, field);
  }
}

struct Scenario {
  const char* what;
  Folder start;
  std::function<void(Sink&)> action;
  std::string status;
};

class PowerCuts : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::installErrorHandler(refuse_);
    // Small caches: records and index pages go out in many writes while the actions run.
    db::setIndexOptions(kSmallIndex);
    db::DbfTable::setDefaultCacheSizes({.readAheadBytes = 4096, .writeBehindBytes = 2048});
  }
  void TearDown() override {
    db::setIndexOptions({});
    db::DbfTable::setDefaultCacheSizes({});
    rt::setErrorBlock({});
    rt::os::setOs(nullptr);
  }

  // Runs the action over `os`; the error lines shown, or the status if it was not `status`.
  std::vector<std::string> run(rt::os::Os& os, const Scenario& s) {
    rt::os::setOs(&os);
    refuse_.shown.clear();
    Sink sink;
    try {
      rt::ActionScope scope;
      s.action(sink);
    } catch (const rt::Break&) {
    }
    db::closeAllAtExit();
    db::selectArea(1);
    rt::resetBreak();
    rt::setExitCode(0);
    rt::os::setOs(nullptr);
    std::vector<std::string> problems = refuse_.shown;
    if (problems.empty() && sink.status != s.status) problems.push_back("status " + sink.status);
    return problems;
  }

  // What is wrong with `got` against the clean run's folder `want` ("" when nothing).
  static std::string compare(fuzz::MemOs& mem, const Folder& want) {
    Folder got = cuts::folderOf(mem);
    std::erase_if(got, [](const auto& f) { return f.first.starts_with("tmp/"); });  // system temp
    std::string names, wantNames;
    for (const auto& f : got) names += f.first + " ";
    for (const auto& f : want) wantNames += f.first + " ";
    if (names != wantNames) return "files " + names + "instead of " + wantNames;
    std::string a = got.at("inven.dbf"), b = want.at("inven.dbf");
    a.replace(1, 3, "..."), b.replace(1, 3, "...");
    if (a != b) return "inven.dbf differs";
    return indexProblem(mem, a);
  }

  // Whether inven.ntx holds exactly the pairs (code, record number) of the table's rows, in
  // order.
  static std::string indexProblem(fuzz::MemOs& mem, const std::string& dbf) {
    std::vector<std::pair<std::string, std::uint32_t>> rows;
    for (std::uint32_t k = 1; kH + k * kR <= dbf.size(); ++k)
      rows.emplace_back(dbf.substr(kH + (k - 1) * kR + kCode, 40), k);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<std::pair<std::string, std::uint32_t>> keys;
    rt::os::setOs(&mem);
    try {
      std::unique_ptr<db::IndexFile> index = db::IndexFile::open("inven.ntx");
      db::IndexCursor c;
      for (bool on = index && index->first(c); on; on = index->next(c))
        keys.emplace_back(std::string(c.keyView(40)), c.recno);
    } catch (const rt::Break&) {
      rt::resetBreak();
    }
    rt::os::setOs(nullptr);
    return keys == rows ? "" : "the index keys are not the rows'";
  }

  inline static const db::IndexOptions kSmallIndex{
      .runSize = 16, .cachePages = 16, .writeBehindPages = 4, .buildProgress = {}};
  Refuse refuse_;
};

TEST_F(PowerCuts, EveryCutIsRepairedByTheNextRun) {
  auto load = [](Sink& s) { inv::productLoad(false, s); };
  auto clear = [](Sink& s) { inv::folioClearing("3", "8", s); };
  std::vector<Scenario> steps = {
      {"a first load", {{"plantilla.csv", productList(30, "")}}, load, "Proceso terminado!"},
      {"a load that adds rows", {}, load, "Proceso terminado!"},
      {"a reload", {}, load, "Proceso terminado!"},
      {"a folio clearing", {}, clear, "Folios eliminados. Listo!"},
  };
  int states[3] = {}, failed[3] = {};
  std::vector<std::string> failures;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    Scenario& s = steps[i];
    // The clean run, recorded.
    cuts::RecordingOs recording(s.start);
    ASSERT_EQ(run(recording, s), std::vector<std::string>{}) << s.what;
    const Folder clean = cuts::folderOf(recording.files());
    if (s.start.contains("inven.dbf") && s.status == "Proceso terminado!") {
      // A load keeps the folios and counts other programs wrote (and every recovery must
      // match the clean run's table).
      const std::string &before = s.start.at("inven.dbf"), &after = clean.at("inven.dbf");
      for (std::size_t at = kH; at + kR <= before.size(); at += kR) {
        EXPECT_EQ(after.substr(at + kFolio, 8), before.substr(at + kFolio, 8));
        EXPECT_EQ(after.substr(at + kConteo1, 18), before.substr(at + kConteo1, 18));
      }
    }
    if (i + 1 < steps.size()) {
      Folder next = clean;
      if (i == 0) {  // other programs fill in counts; the next product list adds and changes
        fillCounts(next["inven.dbf"]);
        next["plantilla.csv"] = productList(42, " nuevo");
      }
      steps[i + 1].start = next;
    }

    int perModel[3] = {};
    for (std::size_t cut = 0; cut < recording.ops.size(); ++cut) {
      for (Model m : {Model::Kill, Model::Power, Model::Torn}) {
        for (const Folder& state : cuts::cutStates(s.start, recording.ops, cut, m)) {
          ++perModel[static_cast<int>(m)];
          cuts::RecordingOs again(state);
          std::vector<std::string> problems = run(again, s);
          if (problems.empty()) {
            const std::string wrong = compare(again.files(), clean);
            if (!wrong.empty()) problems.push_back(wrong);
          }
          if (problems.empty()) continue;
          ++failed[static_cast<int>(m)];
          if (failures.size() < 20)
            failures.push_back(std::string(s.what) + ", cut at operation " + std::to_string(cut) +
                               ", " + kModelNames[static_cast<int>(m)] + ": " + problems[0]);
        }
      }
    }
    std::printf("%s: %zu operations; cut states: kill %d, power %d, torn %d\n", s.what,
                recording.ops.size(), perModel[0], perModel[1], perModel[2]);
    for (int m = 0; m < 3; ++m) states[m] += perModel[m];
  }
  std::printf("all: kill %d, power %d, torn %d; not repaired: %d, %d, %d\n", states[0], states[1],
              states[2], failed[0], failed[1], failed[2]);
  EXPECT_EQ(failures, std::vector<std::string>{});
}

}  // namespace
