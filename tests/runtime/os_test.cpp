// The OS services against the real system: renaming, share conflicts, and the facts the log
// shows. Parts that hold on one system only say so.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <string>

#include "rt/os.h"
#include "testing.h"

namespace {

namespace fs = std::filesystem;
using rt::os::OpenMode;
using rt::os::Share;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

TEST(OsRename, ReplacesTheTargetOrReportsTheCode) {
  TempDir dir;
  rt::os::Os& os = rt::os::realOs();
  writeFile("nuevo.log", "new");
  writeFile("Error.log", "old");
  EXPECT_EQ(os.rename("nuevo.log", "Error.log"), 0);
  EXPECT_EQ(readFile("Error.log"), "new");
  EXPECT_FALSE(fs::exists("nuevo.log"));
  EXPECT_EQ(os.rename("falta.log", "Error.log"), rt::os::code::kFileNotFound);
  EXPECT_EQ(os.rename("Error.log", "nada/Error.log"), rt::os::code::kPathNotFound);
  EXPECT_EQ(readFile("Error.log"), "new");
}

TEST(OsOpen, ExclusiveAndSharedConflictWithCode32) {
  TempDir dir;
  writeFile("t.dbf", "x");
  rt::os::Os& os = rt::os::realOs();
  OpenMode exclusive, shared;
  shared.share = Share::Shared;
  int code = 0;
  {
    auto a = os.open("t.dbf", shared, &code);
    ASSERT_TRUE(a) << code;
    auto b = os.open("t.dbf", shared, &code);
    EXPECT_TRUE(b) << code;
    EXPECT_FALSE(os.open("t.dbf", exclusive, &code));
    EXPECT_EQ(code, rt::os::code::kSharing);
  }
  auto a = os.open("t.dbf", exclusive, &code);
  ASSERT_TRUE(a) << code;
  EXPECT_FALSE(os.open("t.dbf", shared, &code));
  EXPECT_EQ(code, rt::os::code::kSharing);
  OpenMode truncating = exclusive;
  truncating.truncate = true;
  EXPECT_FALSE(os.open("t.dbf", truncating, &code));
  a.reset();
  EXPECT_EQ(readFile("t.dbf"), "x");  // the refused open cut nothing
}

TEST(OsFile, PositionedIoPastFourGigabytes) {
  TempDir dir;
  int code = 0;
  OpenMode create;
  create.create = true;
  auto f = rt::os::realOs().open("big.ntx", create, &code);
  ASSERT_TRUE(f) << code;
  const std::uint64_t beyond4g = (std::uint64_t{1} << 32) + 1024;  // sparse where the system allows
  ASSERT_TRUE(f->truncate(beyond4g + 4));
  EXPECT_EQ(f->writeAt(beyond4g, "abcd", 4), 4);
  char got[8] = {};
  EXPECT_EQ(f->readAt(beyond4g, got, sizeof got), 4);  // short at the end
  EXPECT_EQ(std::string(got, 4), "abcd");
  EXPECT_EQ(f->size(), static_cast<std::int64_t>(beyond4g + 4));
  EXPECT_EQ(f->readAt(beyond4g + 4, got, 1), 0);
  ASSERT_TRUE(f->truncate(2));
  EXPECT_EQ(f->size(), 2);
  EXPECT_TRUE(f->commit());
}

TEST(OsFacts, TempNamesAreNewFiles) {
  const std::string a = rt::os::realOs().tempFileName(), b = rt::os::realOs().tempFileName();
  EXPECT_NE(a, b);
  EXPECT_TRUE(fs::exists(a));
  fs::remove(a);
  fs::remove(b);
}

#ifdef _WIN32
TEST(OsFacts, WindowsNamesItsOwnPathVersionAndLanguage) {
  const rt::os::SystemFacts f = rt::os::realOs().facts();
  EXPECT_EQ(f.exePath.substr(1, 2), ":\\");
  EXPECT_EQ(fs::path(f.exePath).filename(), "runtime_tests.exe");
  EXPECT_EQ(f.fileVersion, "1.0.0.0");  // from the program's version resource
  EXPECT_EQ(f.osVersion.substr(0, 8), "Windows ");
  EXPECT_GT(f.freeMemoryKb, 0u);
  EXPECT_FALSE(f.userName.empty());
  EXPECT_FALSE(f.computerName.empty());

  // The language follows the thread locale.
  const LCID before = GetThreadLocale();
  SetThreadLocale(MAKELCID(MAKELANGID(LANG_SPANISH, SUBLANG_SPANISH_MEXICAN), SORT_DEFAULT));
  const std::string spanish = rt::os::realOs().facts().language;
  SetThreadLocale(MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT));
  const std::string german = rt::os::realOs().facts().language;
  SetThreadLocale(before);
  EXPECT_EQ(spanish, "es");
  EXPECT_EQ(german, "de");
}
#endif

}  // namespace
