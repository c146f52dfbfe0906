#include <QFontDatabase>
#include <QStringList>

#include "native.h"

namespace gui {

QFont toQFont(const TFont& font, int dpiY) {
  QFont f(QString::fromStdString(font.cName));
  f.setPixelSize(TFont::pixelHeight(font.nSize, dpiY));
  f.setWeight(font.nWeight >= 600 ? QFont::Bold : QFont::Normal);
  f.setItalic((font.nStyle & kItalic) != 0);
  f.setUnderline((font.nStyle & kUnderline) != 0);
  f.setStrikeOut((font.nStyle & kStrikeOut) != 0);
  return f;
}

void registerFontFallbacks() {
  // Candidates in order of how closely their widths follow the original face. Liberation Sans
  // and Arimo share Arial's advance widths, which run within a pixel or two of the bitmap
  // "MS Sans Serif" at 8 points; Liberation Mono and Cousine match "Courier New" exactly.
  struct Fallback {
    const char* face;
    QStringList standIns;
  };
  const Fallback fallbacks[] = {
      {"MS Sans Serif",
       {"Microsoft Sans Serif", "Liberation Sans", "Arimo", "Arial", "DejaVu Sans"}},
      {"Courier New", {"Liberation Mono", "Cousine", "DejaVu Sans Mono"}},
  };
  const QStringList installed = QFontDatabase::families();
  for (const Fallback& fb : fallbacks) {
    const QString face = QString::fromLatin1(fb.face);
    if (installed.contains(face, Qt::CaseInsensitive)) continue;
    QStringList present;
    for (const QString& s : fb.standIns)
      if (installed.contains(s, Qt::CaseInsensitive)) present << s;
    if (!present.isEmpty()) QFont::insertSubstitutions(face, present);
  }
}

QColor colorFromBgr(std::uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

QString qtext(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string utf8(const QString& text) { return text.toStdString(); }

}  // namespace gui
