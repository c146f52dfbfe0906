// Helpers for the GUI tests: the main window as the program shows it, and acting on a modal
// dialog from inside its own loop.
#pragma once

#include <functional>
#include <memory>

#include "form1.h"
#include "gui/application.h"
#include "gui/testing.h"

namespace gui_test {

struct FormDeleter {
  void operator()(app::TForm1* f) const { delete f; }
};
using FormPtr = std::unique_ptr<app::TForm1, FormDeleter>;

// The main window as the start procedure makes it, shown.
inline FormPtr shownForm() {
  gui::Application->lTerminate(false);
  FormPtr form(app::TForm1::New(gui::Application));
  form->Show();
  gui::test::processEvents();
  return form;
}

// Runs `act` on the modal dialog of that kind once its loop runs (tries for about two seconds).
template <class Dialog>
void whenModal(std::function<void(Dialog*)> act, int triesLeft = 200) {
  gui::test::post(
      [act, triesLeft] {
        if (auto* d = dynamic_cast<Dialog*>(gui::test::activeModal())) {
          act(d);
        } else if (triesLeft > 0) {
          whenModal<Dialog>(act, triesLeft - 1);
        }
      },
      triesLeft == 200 ? 0 : 10);
}

// Runs `act` on the message box now shown, once its loop runs (tries for about two seconds).
inline void whenMessageBox(std::function<void(const gui::test::MessageBoxFacts&)> act,
                           int triesLeft = 200) {
  gui::test::post(
      [act, triesLeft] {
        if (auto box = gui::test::closeMessageBox()) {
          act(*box);
        } else if (triesLeft > 0) {
          whenMessageBox(act, triesLeft - 1);
        }
      },
      triesLeft == 200 ? 0 : 10);
}

}  // namespace gui_test
