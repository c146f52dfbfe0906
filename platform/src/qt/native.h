// The Qt back end's window and control objects behind the gui:: classes.
#pragma once

#include <QColor>
#include <QEventLoop>
#include <QFont>
#include <QScrollArea>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

#include "gui/controls.h"
#include "gui/form.h"

namespace gui {

QString qtext(std::string_view utf8);
std::string utf8(const QString& text);
// The Qt font for a screen of `dpiY` dots per inch. The family keeps the face name; when the
// face is not installed, a font with close metrics stands in for it (see registerFontFallbacks).
QFont toQFont(const TFont& font, int dpiY);
// Registers stand-ins for the classic Windows faces that the program names, so that a machine
// without them still shows text of about the designed width. Called once by the application.
void registerFontFallbacks();
QColor colorFromBgr(std::uint32_t bgr);

// The top-level window of a form: a scroll area whose widget is the client area.
class FormWindow : public QScrollArea {
 public:
  FormWindow(TForm* form, bool dialog, QWidget* owner);
  TForm* form() const { return form_; }
  QWidget* client() const { return client_; }
  void updateExtent();

  // Modal state of a dialog.
  QEventLoop* loop = nullptr;
  int result = 0;
  bool maximized = false;     // as the program last set it
  QSize normalSize;           // the size before Maximize()
  bool settingState = false;  // a state change the program itself makes

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  TForm* form_;
  bool dialog_;
  QWidget* client_;
};

struct TForm::Native {
  FormWindow* window = nullptr;
};

struct TControl::Native {
  QWidget* widget = nullptr;
};

// The control behind a widget, or nullptr.
TControl* controlOf(const QWidget* widget);

}  // namespace gui
