#pragma once

#include <vector>

#include "platform/graphics/affine_transform.h"
#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/gradient.h"

typedef struct _cairo cairo_t;

namespace gfx {

class Image;
class TextLayout;

enum class FillRule { kNonZero, kEvenOdd };
// How the ends of stroked lines look: cut at the end point, or extended by half the line width.
enum class LineCap { kButt, kSquare };

// Draws into an Image through Cairo. The coordinate system starts with its origin at the image's
// top-left corner, one unit per pixel, y downwards; transforms change it as in any drawing
// context. Besides Cairo's own state, Save()/Restore() keep the fill and stroke colours and the
// context alpha, which multiplies everything drawn. Every drawing call goes through this one
// object. Any thread; one canvas is used by one thread at a time.
class Canvas {
 public:
  // The image must outlive the canvas.
  explicit Canvas(Image& target);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // --- State.
  void Save();
  void Restore();
  void Translate(double dx, double dy);
  // Scale and ConcatTransform refuse (ignore) a singular transform, which would leave nothing
  // drawable.
  void Scale(double sx, double sy);
  void Rotate(double radians);
  // Applies `t` before the current transform (user space is transformed by t first).
  void ConcatTransform(const AffineTransform& t);
  // The current transform from user space to the image's pixels.
  AffineTransform GetTransform() const;
  void SetAlpha(double alpha);
  double Alpha() const { return state_.alpha; }
  void SetFillColor(const Color& color);
  void SetStrokeColor(const Color& color);
  void SetLineWidth(double width);
  // Dash lengths alternate on and off; an empty list draws solid lines.
  void SetLineDash(double phase, const std::vector<double>& lengths);
  void SetAntialias(bool on);
  void SetLineCap(LineCap cap);

  // --- Shapes.
  void FillRect(const Rect& r);
  void StrokeRect(const Rect& r);
  // Makes the rectangle transparent.
  void ClearRect(const Rect& r);
  void FillEllipseInRect(const Rect& r);
  void StrokeEllipseInRect(const Rect& r);

  // --- Paths. The path is not part of the saved state; filling or stroking consumes it.
  void BeginPath();
  void MoveTo(Point p);
  void LineTo(Point p);
  void CurveTo(Point control1, Point control2, Point end);
  // An arc around `center` from startRad to endRad; angles grow from the x axis towards the y
  // axis, and `clockwise` (in a y-down system) draws with growing angles.
  void AddArc(Point center, double radius, double startRad, double endRad, bool clockwise);
  void AddRect(const Rect& r);
  void AddEllipseInRect(const Rect& r);
  void AddRoundedRect(const Rect& r, double radiusX, double radiusY);
  void ClosePath();
  void FillPath(FillRule rule = FillRule::kNonZero);
  void StrokePath();

  // --- Clipping (intersected with the current clip; undone by Restore).
  void ClipToRect(const Rect& r);
  void ClipToRoundedRect(const Rect& r, double radius);
  void ClipToPolygon(const std::vector<Point>& points);
  void ClipToPath(FillRule rule = FillRule::kNonZero);

  // --- Gradients fill the whole current clip. With `extend` the end colours continue beyond the
  // end points (circles), without it nothing is drawn there.
  void DrawLinearGradient(const Gradient& gradient, Point start, Point end, bool extend);
  void DrawRadialGradient(const Gradient& gradient,
                          Point startCenter,
                          double startRadius,
                          Point endCenter,
                          double endRadius,
                          bool extend);
  // Fills the current path with `pattern` repeated in both directions; `patternMatrix` maps the
  // pattern's pixel space into user space.
  void FillPathWithImage(const Image& pattern, const AffineTransform& patternMatrix);

  // --- Images: draws the part `source` of the image (in its pixels; empty for all of it) into
  // `destination`, scaled to fit, at `opacity`.
  void DrawImage(const Image& image, const Rect& destination, const Rect& source, double opacity);

  // --- Text: the layout's top-left corner at `topLeft`. Where the current transform turns y
  // upwards (an unflipped view), the text stays upright and `topLeft` is its lower-left corner.
  void DrawText(const TextLayout& layout, Point topLeft, const Color& color);
  // Text in a rectangle: drawn from its top-left corner and clipped to it (set the layout's width
  // to the rectangle's for wrapping or truncation).
  void DrawTextInRect(const TextLayout& layout, const Rect& rect, const Color& color);
  // Text outlined with a stroke of `strokeWidth` in `stroke`, filled with `fill`.
  void DrawTextOutlined(const TextLayout& layout,
                        Point topLeft,
                        const Color& fill,
                        const Color& stroke,
                        double strokeWidth);

  cairo_t* Cairo() const { return cr_; }

 private:
  struct State {
    Color fill{0, 0, 0, 1};
    Color stroke{0, 0, 0, 1};
    double alpha = 1;
  };
  void SetSource(const Color& color);
  // Runs `draw` so that its result lands at the context alpha.
  template <typename Draw>
  void WithContextAlpha(Draw draw);
  void PlaceText(const TextLayout& layout, Point topLeft);

  cairo_t* cr_ = nullptr;
  State state_;
  std::vector<State> saved_;
};

}  // namespace gfx
