// Fonts and colours as the program states them: face, size in points, style bits, weight, and
// colours packed as 0x00BBGGRR.
#pragma once

#include <cstdint>
#include <string>

namespace gui {

// Style bits of a font.
inline constexpr int kItalic = 1, kUnderline = 2, kStrikeOut = 4;
// Weights.
inline constexpr int kNormal = 400, kBold = 700;

struct TFont {
  std::string cName = "MS Sans Serif";
  int nSize = 8;  // points
  int nStyle = 0;
  int nWeight = kNormal;

  // The character height in pixels: points x vertical DPI / 72, rounded to the nearest pixel.
  static int pixelHeight(int points, int dpiY);
  bool operator==(const TFont&) const = default;
};

}  // namespace gui
