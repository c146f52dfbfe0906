#include "gui/application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QProxyStyle>

#include "backend.h"
#include "gui/form.h"
#include "native.h"

namespace gui {

struct TApplication::Native {
  std::unique_ptr<QApplication> qt;
};

namespace {

// Qt keeps references to argc and argv for the application's life. The program reads no
// command line, so Qt gets the program name alone.
int gArgc = 1;
char gArg0[] = "tolvarimsek";
char* gArgv[] = {gArg0, nullptr};

// The check boxes of the window were laid out for a 13-pixel box with 4 pixels before the
// text; the default style's larger box would cut the end of "Borrar inventario anterior.".
class ClassicMetrics : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    switch (metric) {
      case PM_IndicatorWidth:
      case PM_IndicatorHeight: return 13;
      case PM_CheckBoxLabelSpacing: return 4;
      default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
  }
};

}  // namespace

void TApplication::NativeDelete::operator()(Native* n) const { delete n; }

TApplication::TApplication() : native_(new Native) {
  // Positions and sizes are pixels; only fonts follow the screen's DPI.
  qputenv("QT_ENABLE_HIGHDPI_SCALING", QByteArray("0"));
  if (!QCoreApplication::instance()) native_->qt = std::make_unique<QApplication>(gArgc, gArgv);
  // Windows go when their forms say so; the last one closing sets lTerminate.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setStyle(new ClassicMetrics);
  directory_ = QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + "/").toStdString();
  registerFontFallbacks();
  Application = this;
}

TApplication::~TApplication() {
  End();
  native_->qt.reset();
}

void TApplication::Run() {
  if (terminate_ || !mainForm_) return;
  QApplication::exec();
}

namespace backend {

void pumpPendingMessages() { QCoreApplication::processEvents(); }
void quitLoop() { QCoreApplication::exit(0); }

}  // namespace backend

}  // namespace gui
