// Pixel geometry: points, sizes and rectangles in screen or client coordinates.
#pragma once

#include <ostream>

namespace gui {

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  int width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
  int right() const { return left + width; }
  int bottom() const { return top + height; }
};

inline std::ostream& operator<<(std::ostream& os, const Point& p) {
  return os << '(' << p.x << ", " << p.y << ')';
}
inline std::ostream& operator<<(std::ostream& os, const Size& s) {
  return os << s.width << " x " << s.height;
}
inline std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << '(' << r.left << ", " << r.top << ", " << r.width << ", " << r.height << ')';
}

}  // namespace gui
