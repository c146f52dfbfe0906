// The program as a separate process. One copy per session: a second copy, or any process
// holding the lock, ends at once with exit code 0 and no window; once the holder is gone a new
// copy starts normally. Where the window system lets one process see another's windows, the
// window is driven from outside as a user would.
#include <gtest/gtest.h>

#include <filesystem>

#include "child_process.h"
#include "gui/instance_lock.h"
#include "testing.h"

namespace {

using child_process::Child;

void expectEndsAtOnceWithZero(Child& p) {
  const std::optional<int> code = p.waitExit(15000);
  ASSERT_TRUE(code) << "the copy kept running";
  EXPECT_EQ(*code, 0);
}

class ProgramProcess : public testing::Test {
 protected:
  testing_support::TempDir dir_;
  child_process::PrivateLockScope lock_{dir_.path()};
};

TEST_F(ProgramProcess, SecondCopyEndsWhileTheFirstRunsAndANewOneStartsAfter) {
  Child first(TOLV_APP_EXE);
  ASSERT_TRUE(first.holdsLock("Tolvarimsek"));

  Child second(TOLV_APP_EXE);
  expectEndsAtOnceWithZero(second);
  EXPECT_TRUE(first.running());
  if (auto n = child_process::windowsTitled("Form1")) {
    EXPECT_EQ(*n, 1);  // the first copy's alone
  }

  // The system releases the lock when the holder dies, however it dies.
  first.kill();
  Child third(TOLV_APP_EXE);
  EXPECT_TRUE(third.holdsLock("Tolvarimsek"));
  EXPECT_TRUE(third.running());
}

TEST_F(ProgramProcess, AnyHolderOfTheLockStopsTheProgram) {
  {
    gui::NamedLock lock("Tolvarimsek");
    ASSERT_EQ(lock.tryAcquire(), gui::NamedLock::Result::Granted);
    gui::NamedLock again("Tolvarimsek");
    EXPECT_EQ(again.tryAcquire(), gui::NamedLock::Result::HeldElsewhere);
    Child copy(TOLV_APP_EXE);
    expectEndsAtOnceWithZero(copy);
    if (auto n = child_process::windowsTitled("Form1")) {
      EXPECT_EQ(*n, 0);
    }
  }
  // A lock of another name does not count.
  gui::NamedLock other("Tolvarimsek2");
  ASSERT_EQ(other.tryAcquire(), gui::NamedLock::Result::Granted);
  Child copy(TOLV_APP_EXE);
  EXPECT_TRUE(copy.holdsLock("Tolvarimsek"));
}

// Only where another process can reach the window (Windows).
TEST_F(ProgramProcess, ClicksFromOutsideLoadAndQuitFromTheErrorDialog) {
  testing_support::writeFile("plantilla.csv", "A1,Tornillo,PZA,10,2.5,3,R1\r\n");
  Child program(TOLV_APP_EXE);
  ASSERT_TRUE(program.holdsLock("Tolvarimsek"));
  if (!child_process::windowsTitled("Form1")) GTEST_SKIP() << "windows of other processes unseen";
  ASSERT_TRUE(child_process::clickButton("Form1", "Cargar productos"));
  ASSERT_TRUE(child_process::waitForText("Form1", "Proceso terminado!"));
  EXPECT_TRUE(std::filesystem::exists("inven.dbf"));
  EXPECT_TRUE(std::filesystem::exists("inven.ntx"));
  EXPECT_EQ(child_process::windowsTitled("Error"), 0);

  std::filesystem::remove("inven.dbf");
  ASSERT_TRUE(child_process::clickButton("Form1", "Limpiar folios"));
  ASSERT_TRUE(child_process::waitForWindow("Error"));
  EXPECT_EQ(child_process::windowsTitled("Error"), 1);
  ASSERT_TRUE(child_process::pressEnter("Error"));  // Quit
  const std::optional<int> code = program.waitExit(15000);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 1);
  EXPECT_TRUE(std::filesystem::exists("Error.log"));
}

}  // namespace
