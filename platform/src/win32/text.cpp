// UTF-8 <-> the ANSI code page, and fonts.
#include "native.h"

namespace gui {
namespace {

std::string convert(std::string_view text, UINT from, UINT to) {
  if (text.empty()) return {};
  const int n = static_cast<int>(text.size());
  const int wide = MultiByteToWideChar(from, 0, text.data(), n, nullptr, 0);
  std::wstring w(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(from, 0, text.data(), n, w.data(), wide);
  const int bytes = WideCharToMultiByte(to, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(to, 0, w.data(), wide, out.data(), bytes, nullptr, nullptr);
  return out;
}

}  // namespace

std::string toAnsi(std::string_view utf8) { return convert(utf8, CP_UTF8, CP_ACP); }
std::string fromAnsi(std::string_view ansi) { return convert(ansi, CP_ACP, CP_UTF8); }

int screenDpiY() {
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return dpi;
}

HFONT makeFont(const TFont& font, int dpiY) {
  return CreateFontA(
      -MulDiv(font.nSize, dpiY, 72), 0, 0, 0, font.nWeight, (font.nStyle & kItalic) ? TRUE : FALSE,
      (font.nStyle & kUnderline) ? TRUE : FALSE, (font.nStyle & kStrikeOut) ? TRUE : FALSE,
      DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
      DEFAULT_PITCH | FF_DONTCARE, toAnsi(font.cName).c_str());
}

}  // namespace gui
