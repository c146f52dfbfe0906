// An index file made of any bytes: opened on its own, searched, walked both ways, keys added and
// removed; then attached to a small table, which seeks, skips both ways, appends, changes keys
// and closes through it. Whatever the bytes, nothing may read or write out of bounds or loop.
#include <cstdint>
#include <string>
#include <vector>

#include "db/index_commands.h"
#include "db/index_file.h"
#include "db/workarea.h"
#include "harness.h"
#include "rt/launcher.h"

namespace {

// A walk visits at most this many pairs: a damaged tree may share pages between branches.
constexpr int kMaxSteps = 4096;

// The table beside the index: NAME C 10 and CODIGO C 40 (the key fields of the seeds), QTY N 8.2,
// six records. Made once through the table layer.
const std::string& smallTable(fuzz::Run& run) {
  static const std::string bytes = [&] {
    db::DBCREATE("t", rt::List{rt::Value(rt::List{"name", "c", 10, 0}),
                               rt::Value(rt::List{"codigo", "c", 40, 0}),
                               rt::Value(rt::List{"qty", "n", 8, 2})});
    db::DBUSEAREA(false, {}, "t");
    for (const char* code : {"K1", "K5", "K2", "K5", "A", "ZZ"}) {
      db::DBAPPEND();
      db::fieldPut("name", code);
      db::fieldPut("codigo", code);
    }
    db::DBCLOSEAREA();
    return *run.os.bytes("t.dbf");
  }();
  return bytes;
}

void throughTheTable(const std::vector<std::string>& keys) {
  if (!db::DBUSEAREA(false, {}, "t")) return;
  db::DBSETINDEX("t");
  const db::IndexFile* ix = db::controllingIndex(db::currentTable());
  if (!ix) return;
  const std::string keyField = ix->keyExpr();
  for (const std::string& k : keys) {
    db::DBSEEK(k, rt::Value(k.size() % 2 == 0));
    db::DBSKIP(-1);
    db::DBSKIP(2);
  }
  int steps = 0;
  for (db::DBGOTOP(); !db::DBEOF() && steps < kMaxSteps; ++steps) db::DBSKIP(1);
  for (db::DBSKIP(-1); !db::DBBOF() && steps > 0; --steps) db::DBSKIP(-1);
  for (const std::string& k : keys) {
    db::DBAPPEND();
    db::fieldPut(keyField, k);
    db::DBSKIP(-1);
    db::fieldPut(keyField, keys[0]);  // the key of a record that was there moves
    db::DBDELETE();
  }
  db::DBSEEK(keys[0]);
  db::DBCLOSEAREA();
}

void onItsOwn(fuzz::Input& in, std::vector<std::string>& keys) {
  std::unique_ptr<db::IndexFile> ix = db::IndexFile::open("t.ntx", false, fuzz::kIndexOptions);
  if (!ix) return;
  const unsigned keyLength = ix->keyLength();
  FUZZ_CHECK(keyLength >= 1 && keyLength <= db::kIndexMaxKeyLength);
  // Keys to look for and to add, padded with blanks.
  for (int i = 0; i < 6; ++i) {
    std::string k(in.take(in.byte() % (keyLength + 1)));
    k.resize(keyLength, ' ');
    keys.push_back(std::move(k));
  }
  db::IndexCursor c;
  for (const std::string& k : keys) {
    ix->seek(c, k);
    ix->seek(c, std::string_view(k).substr(0, 1 + k.size() / 2), true);
    for (int i = 0; i < 8 && c.valid(); ++i) ix->next(c);
  }
  int steps = 0;
  for (bool on = ix->first(c); on && steps < kMaxSteps; on = ix->next(c)) ++steps;
  steps = 0;
  for (bool on = ix->last(c); on && steps < kMaxSteps; on = ix->prev(c)) ++steps;

  for (std::size_t i = 0; i < keys.size(); ++i)
    ix->add(keys[i].data(), static_cast<std::uint32_t>(100000 + i));
  for (std::size_t i = 0; i < keys.size(); i += 2)
    ix->remove(keys[i].data(), static_cast<std::uint32_t>(100000 + i));
  if (ix->first(c)) {  // remove a pair the file held
    const std::string key(c.keyView(keyLength));
    ix->remove(key.data(), c.recno);
  }
  for (std::size_t i = 1; i < keys.size(); i += 2) {
    if (ix->locate(c, keys[i].data(), static_cast<std::uint32_t>(100000 + i))) ix->next(c);
    ix->update(keys[i].data(), keys[0].data(), static_cast<std::uint32_t>(100000 + i));
  }
  ix->flush();
  ix->close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Run run;
  const std::string& table = smallTable(run);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // The keys come from the input read backwards, so that small inputs still search and add.
  const std::string reversed(bytes.rbegin(), bytes.rend());
  fuzz::Input in(reinterpret_cast<const std::uint8_t*>(reversed.data()), reversed.size());
  std::vector<std::string> keys;
  try {
    run.os.put("t.ntx", bytes);
    onItsOwn(in, keys);
    if (keys.empty()) return 0;
    run.os.put("t.ntx", bytes);
    run.os.put("t.dbf", table);
    throughTheTable(keys);
  } catch (const rt::Break&) {
  }
  return 0;
}
