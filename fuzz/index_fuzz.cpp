// An index file made of any bytes: opened, searched, walked both ways, keys added and removed,
// flushed and closed. Whatever the bytes, nothing may read or write out of bounds or loop.
#include <cstdint>
#include <string>
#include <vector>

#include "db/index_file.h"
#include "harness.h"
#include "rt/launcher.h"

namespace {

// A walk visits at most this many pairs: a damaged tree may share pages between branches.
constexpr int kMaxSteps = 4096;

void exercise(fuzz::Input& in) {
  std::unique_ptr<db::IndexFile> ix = db::IndexFile::open("t.ntx", false, fuzz::kIndexOptions);
  if (!ix) return;
  const unsigned keyLength = ix->keyLength();
  FUZZ_CHECK(keyLength >= 1 && keyLength <= db::kIndexMaxKeyLength);
  // Keys to look for and to add, padded with blanks.
  std::vector<std::string> keys;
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
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  run.os.put("t.ntx", bytes);
  // The keys come from the input read backwards, so that small inputs still search and add.
  const std::string reversed(bytes.rbegin(), bytes.rend());
  fuzz::Input keys(reinterpret_cast<const std::uint8_t*>(reversed.data()), reversed.size());
  try {
    exercise(keys);
  } catch (const rt::Break&) {
  }
  return 0;
}
