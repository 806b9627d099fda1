#pragma once

#include <vector>

namespace gfx {

// Points, sizes and rectangles in floating-point units (points, or pixels where a name says so).
// Which way y grows is up to the coordinate system the value belongs to: screens and unflipped
// views count it upwards, flipped views and canvases downwards.
struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  Point origin;
  Size size;

  constexpr Rect() = default;
  constexpr Rect(double x, double y, double width, double height)
      : origin{x, y}, size{width, height} {}
  constexpr Rect(Point o, Size s) : origin(o), size(s) {}
  bool operator==(const Rect&) const = default;

  double X() const { return origin.x; }
  double Y() const { return origin.y; }
  double Width() const { return size.width; }
  double Height() const { return size.height; }
  double MinX() const { return Lesser(origin.x, origin.x + size.width); }
  double MaxX() const { return Greater(origin.x, origin.x + size.width); }
  double MinY() const { return Lesser(origin.y, origin.y + size.height); }
  double MaxY() const { return Greater(origin.y, origin.y + size.height); }
  double MidX() const { return origin.x + size.width / 2; }
  double MidY() const { return origin.y + size.height / 2; }
  bool IsEmpty() const { return !(size.width > 0) || !(size.height > 0); }

  // Half-open containment: [minX, maxX) x [minY, maxY).
  bool Contains(Point p) const {
    return !IsEmpty() && p.x >= MinX() && p.x < MaxX() && p.y >= MinY() && p.y < MaxY();
  }
  // Whether a pointer position lies in the rectangle. In an unflipped system the top edge belongs
  // to the rectangle and the bottom edge does not, so that the pixel rows of stacked rectangles
  // never belong to two of them.
  bool ContainsMouse(Point p, bool flipped) const {
    if (IsEmpty() || p.x < MinX() || p.x >= MaxX())
      return false;
    return flipped ? (p.y >= MinY() && p.y < MaxY()) : (p.y > MinY() && p.y <= MaxY());
  }
  bool ContainsRect(const Rect& r) const {
    return !IsEmpty() && !r.IsEmpty() && r.MinX() >= MinX() && r.MaxX() <= MaxX() &&
           r.MinY() >= MinY() && r.MaxY() <= MaxY();
  }
  bool Intersects(const Rect& r) const { return !Intersection(r).IsEmpty(); }
  Rect Intersection(const Rect& r) const {
    double x0 = Greater(MinX(), r.MinX());
    double y0 = Greater(MinY(), r.MinY());
    double x1 = Lesser(MaxX(), r.MaxX());
    double y1 = Lesser(MaxY(), r.MaxY());
    if (x1 <= x0 || y1 <= y0)
      return Rect();
    return Rect(x0, y0, x1 - x0, y1 - y0);
  }
  Rect Union(const Rect& r) const {
    if (IsEmpty())
      return r;
    if (r.IsEmpty())
      return *this;
    double x0 = Lesser(MinX(), r.MinX());
    double y0 = Lesser(MinY(), r.MinY());
    return Rect(x0, y0, Greater(MaxX(), r.MaxX()) - x0, Greater(MaxY(), r.MaxY()) - y0);
  }
  Rect Offset(double dx, double dy) const {
    return Rect(origin.x + dx, origin.y + dy, size.width, size.height);
  }
  Rect Inset(double dx, double dy) const {
    return Rect(origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy);
  }
  // Every coordinate multiplied by `factor` (points to pixels and back).
  Rect Scaled(double factor) const {
    return Rect(origin.x * factor, origin.y * factor, size.width * factor, size.height * factor);
  }
  // The edges moved to the nearest whole unit.
  Rect Rounded() const;

 private:
  // std::min and std::max for doubles, spelled out so that this header, which most files of the
  // program include, needs neither <algorithm> nor <cmath>.
  static constexpr double Lesser(double a, double b) { return b < a ? b : a; }
  static constexpr double Greater(double a, double b) { return a < b ? b : a; }
};

// Adds a rectangle to a short list of damaged ones (parts of a picture to draw again): it joins
// every one it overlaps, so no part is drawn twice, and past eight rectangles the list becomes
// their bounding box. An empty rectangle adds nothing.
void AddDamage(Rect rect, std::vector<Rect>* damage);

}  // namespace gfx
