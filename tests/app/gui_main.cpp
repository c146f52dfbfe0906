// The GUI tests run inside one application object; with Qt, on its offscreen platform unless
// the caller chose another. This main replaces GoogleTest's own.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gui/application.h"

int main(int argc, char** argv) {
#ifndef _WIN32
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
  testing::InitGoogleTest(&argc, argv);
  gui::TApplication application;
  application.cTitle("Tolvarimsek");
  return RUN_ALL_TESTS();
}
