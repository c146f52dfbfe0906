// Renders the main window and the error dialog (closed and with its details open) to image files
// through the program's own classes, for the README. Usage: tolvarimsek-shots <folder> [<ext>]
// (<ext>: png, the default, or bmp where the window system gives screen pixels).
// Run it in an empty scratch folder: "Limpiar folios" there meets the error the dialog shows,
// and "Error.log" is written there.
#include <cstdio>
#include <string>

#include "errordialog.h"
#include "form1.h"
#include "gui/application.h"
#include "gui/testing.h"
#include "rt/handler.h"

namespace {

bool save(const gui::TForm* form, const std::string& path) {
  if (gui::test::saveImage(form, path)) return true;
  std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: tolvarimsek-shots <folder> [<ext>]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::string ext = argc == 3 ? argv[2] : "png";
  app::ErrorDialogPresenter presenter;
  rt::installErrorHandler(presenter);
  gui::TApplication application;
  application.cTitle("Tolvarimsek");
  app::TForm1* form = app::TForm1::New(&application);
  form->Show();
  gui::test::processEvents();
  bool ok = save(form, dir + "/main-window." + ext);

  // While the dialog is up: grab it, open the details, grab again, then choose Quit.
  gui::test::post([&] {
    auto* dialog = dynamic_cast<app::ErrorDialog*>(gui::test::activeModal());
    if (!dialog) {
      ok = false;
      return;
    }
    gui::test::processEvents();  // painted before the picture is taken
    ok = save(dialog, dir + "/error-dialog." + ext) && ok;
    dialog->toggleDetails();
    gui::test::processEvents();
    ok = save(dialog, dir + "/error-dialog-details." + ext) && ok;
    dialog->choiceButtons().front()->Click();
  });
  // "Limpiar folios" in a folder without "inven.dbf" meets an open error.
  form->oButton2->Click();
  application.End();
  return ok ? 0 : 1;
}
