// A table file made of any bytes: opened, every record and field read, skipped through both
// ways, one record appended, closed. When the open and the append went through without an error
// the file left behind must be a consistent table holding one more record.
#include <cstdint>
#include <string>

#include "db/dbf.h"
#include "db/workarea.h"
#include "harness.h"
#include "rt/launcher.h"

namespace {

std::uint32_t le(const std::string& b, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

void exercise(fuzz::Run& run, const std::string& bytes) {
  if (!db::DBUSEAREA(false, {}, "t")) return;
  const auto* table = dynamic_cast<const db::DbfTable*>(db::currentTable());
  FUZZ_CHECK(table);
  const std::int64_t count = db::LASTREC();
  FUZZ_CHECK(count >= 0 && static_cast<std::uint64_t>(count) <= bytes.size());
  for (std::int64_t r = 1; r <= count; ++r) {
    db::DBGOTO(r);
    db::DELETED();
    for (const db::FieldInfo& f : table->fields()) db::fieldGet(f.name);
  }
  db::DBGOTOP();
  std::int64_t steps = 0;
  while (!db::DBEOF() && steps++ <= count) db::DBSKIP(1);
  FUZZ_CHECK(db::DBEOF() && db::RECNO() == count + 1);
  while (!db::DBBOF() && steps-- > 0) db::DBSKIP(-1);

  const int before = run.user.shown;
  db::DBAPPEND();
  for (const db::FieldInfo& f : table->fields())
    db::fieldPut(f.name, f.type == 'C' ? rt::Value("fuzz") : rt::Value(std::int64_t{7}));
  const std::uint32_t headerLength = table->headerLength(), recordLength = table->recordLength();
  db::DBCLOSEAREA();
  if (run.user.shown != before) return;

  // Header count = whole records on disk, the end mark right after the last one, and nothing
  // after it; the table opens again with the new record last.
  const std::string& after = *run.os.bytes("t.dbf");
  const std::uint64_t records = static_cast<std::uint64_t>(count) + 1;
  FUZZ_CHECK(after.size() == headerLength + records * recordLength + 1);
  FUZZ_CHECK(after.back() == 0x1A);
  FUZZ_CHECK(le(after, 4, 4) == records);
  FUZZ_CHECK(after[0] == 0x03);
  // Reserved bytes, flags and code page kept; descriptors untouched.
  FUZZ_CHECK(after.compare(12, 16, bytes, 12, 16) == 0 && after.compare(29, 3, bytes, 29, 3) == 0);
  if (bytes.size() >= headerLength)
    FUZZ_CHECK(after.compare(32, headerLength - 32, bytes, 32, headerLength - 32) == 0);
  FUZZ_CHECK(db::DBUSEAREA(false, {}, "t"));
  // Records of one byte (every field 0 wide) cannot be told from the end mark: the count from
  // the size takes the mark for one more record.
  FUZZ_CHECK(db::LASTREC() == static_cast<std::int64_t>(records) + (recordLength == 1 ? 1 : 0));
  db::DBCLOSEAREA();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Run run;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  run.os.put("t.dbf", bytes);
  try {
    exercise(run, bytes);
  } catch (const rt::Break&) {
  }
  return 0;
}
