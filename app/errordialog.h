// The error dialog and the presenter that the error handler calls for every error it does not
// absorb: writes "Error.log", shows the message with the choices the error allows and returns
// the user's choice.
#pragma once

#include <string>
#include <vector>

#include "gui/controls.h"
#include "gui/form.h"
#include "rt/errortext.h"
#include "rt/handler.h"

namespace app {

class ErrorDialog : public gui::TDialog {
 public:
  // `message` and `log` are UTF-8 with lines ended by CR LF; `choices` in button order.
  ErrorDialog(const std::string& message, const std::vector<rt::Choice>& choices,
              const std::string& log, rt::Lang lang, gui::TForm* owner);

  // Shows the dialog modally; Quit when it was closed other than by a choice button.
  rt::Choice choose();

  bool detailsOpen() const;
  // Opens or closes the log box, as the details button does.
  void toggleDetails();
  // A double click on the caption: maximises with the details open, or restores.
  void toggleMaximized();

  gui::TMemo* messageBox() const { return message_; }
  gui::TMemo* logBox() const { return log_; }
  gui::TButton* detailsButton() const { return details_; }
  const std::vector<gui::TButton*>& choiceButtons() const { return buttons_; }

  static constexpr int kClientWidth = 594, kClosedHeight = 107, kOpenHeight = 265;

 private:
  void fitLogBox();

  rt::Lang lang_;
  std::vector<rt::Choice> choices_;
  std::vector<gui::TButton*> buttons_;
  gui::TMemo* message_;
  gui::TMemo* log_;
  gui::TButton* details_;
  bool logFollowsWindow_ = false;  // once maximised, the log box fills the window
};

// The error handler's presenter for the window program.
class ErrorDialogPresenter : public rt::ErrorPresenter {
 public:
  rt::Choice present(const rt::ErrorObj& e) override;

 private:
  // An error inside the presenter itself: an information box, then the program ends.
  [[noreturn]] void fallback(const std::string& errorLine);

  bool active_ = false;
  int step_ = 0;
  rt::Lang lang_ = rt::Lang::English;
};

// Shows an unrecoverable error of the error mechanism in an error box.
void showUnrecoverable(const std::string& caption, const std::string& text);

}  // namespace app
