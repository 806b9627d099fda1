/*
 * Turns drawing calls into Cairo calls on one context opened over the target image's surface.
 * State is kept in two places: Cairo holds the transform, clip, line settings and path, while
 * state_ holds the colours and the context alpha, so Save and Restore move both stacks in step.
 * Colours reach Cairo only when something is drawn, with the alpha multiplied in by SetSource, by
 * the gradient stops or by a group. Shape, clip and text calls begin by dropping the current path;
 * the path calls build one up until a fill, stroke or clip consumes it.
 */
#include "platform/graphics/canvas.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "platform/graphics/image.h"
#include "platform/graphics/text_layout.h"

namespace gfx {
namespace {

// Both sides mean x' = a*x + c*y + tx and y' = b*x + d*y + ty, so the fields pass in the same
// order; GetTransform reads them back as xx, yx, xy, yy.
cairo_matrix_t ToCairo(const AffineTransform& t) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  return m;
}

// The context alpha goes into each stop, so a gradient can be painted directly without a group.
void AddStops(cairo_pattern_t* pattern, const Gradient& gradient, double alpha) {
  for (const Gradient::Stop& stop : gradient.stops) {
    cairo_pattern_add_color_stop_rgba(pattern, stop.position, stop.color.red, stop.color.green,
                                      stop.color.blue, stop.color.alpha * alpha);
  }
}

// A transform that flattens the plane (or holds a NaN) would put the Cairo context into an error
// state in which nothing more is drawn; such transforms are refused.
bool IsInvertible(const AffineTransform& t) {
  // The translation has no part in the determinant, so a NaN in tx or ty needs its own test.
  AffineTransform inverse;
  return t.Invert(&inverse) && std::isfinite(t.tx) && std::isfinite(t.ty);
}

}  // namespace

Canvas::Canvas(Image& target) {
  cr_ = cairo_create(target.CairoSurface());
}

Canvas::~Canvas() {
  cairo_destroy(cr_);
}

// The two pushes belong together: Restore takes saved_ as the measure of how deep Cairo's own
// stack is.
void Canvas::Save() {
  cairo_save(cr_);
  saved_.push_back(state_);
}

void Canvas::Restore() {
  if (saved_.empty())
    return;  // an unbalanced Restore must not undo the state the canvas started with
  cairo_restore(cr_);
  state_ = saved_.back();
  saved_.pop_back();
}

void Canvas::Translate(double dx, double dy) {
  cairo_translate(cr_, dx, dy);
}

void Canvas::Scale(double sx, double sy) {
  if (!IsInvertible(AffineTransform::Scaling(sx, sy)))
    return;
  cairo_scale(cr_, sx, sy);
}

void Canvas::Rotate(double radians) {
  cairo_rotate(cr_, radians);
}

void Canvas::ConcatTransform(const AffineTransform& t) {
  if (!IsInvertible(t))
    return;
  cairo_matrix_t m = ToCairo(t);
  cairo_transform(cr_, &m);
}

// For a user point (x, y) the result gives the pixel position, and its inverse passed to
// ConcatTransform brings the canvas back to the identity.
AffineTransform Canvas::GetTransform() const {
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

// Replaces the previous alpha instead of multiplying with it; an alpha of 1.5 is stored as 1. What
// is already drawn stays as it is.
void Canvas::SetAlpha(double alpha) {
  state_.alpha = std::clamp(alpha, 0.0, 1.0);
}

void Canvas::SetFillColor(const Color& color) {
  state_.fill = color;
}

void Canvas::SetStrokeColor(const Color& color) {
  state_.stroke = color;
}

void Canvas::SetLineWidth(double width) {
  cairo_set_line_width(cr_, width);
}

// With a single length Cairo uses it for both the dashes and the gaps; a count of 0 turns dashing
// off.
void Canvas::SetLineDash(double phase, const std::vector<double>& lengths) {
  cairo_set_dash(cr_, lengths.data(), static_cast<int>(lengths.size()), phase);
}

void Canvas::SetLineCap(LineCap cap) {
  cairo_set_line_cap(cr_, cap == LineCap::kSquare ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT);
}

// Cairo applies this setting to shapes, not to the rendering of text.
void Canvas::SetAntialias(bool on) {
  cairo_set_antialias(cr_, on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

// Must run after the last SetAlpha and right before drawing, because the product is fixed at this
// point: a colour alpha of 0.5 under a context alpha of 0.5 gives 0.25.
void Canvas::SetSource(const Color& color) {
  cairo_set_source_rgba(cr_, color.red, color.green, color.blue, color.alpha * state_.alpha);
}

// For sources that carry no alpha of their own, such as image patterns. Below full alpha the
// drawing goes to a temporary group, which is then painted once at that alpha; at full alpha the
// group is skipped as needless work.
template <typename Draw>
void Canvas::WithContextAlpha(Draw draw) {
  if (state_.alpha >= 1) {
    draw();
    return;
  }
  cairo_push_group(cr_);
  draw();
  cairo_pop_group_to_source(cr_);
  cairo_paint_with_alpha(cr_, state_.alpha);
}

// A path under construction is lost here, since the context has only one.
void Canvas::FillRect(const Rect& r) {
  cairo_new_path(cr_);
  cairo_rectangle(cr_, r.X(), r.Y(), r.Width(), r.Height());
  SetSource(state_.fill);
  cairo_fill(cr_);
}

// The line is centred on the edge, so half its width falls outside the rectangle.
void Canvas::StrokeRect(const Rect& r) {
  cairo_new_path(cr_);
  cairo_rectangle(cr_, r.X(), r.Y(), r.Width(), r.Height());
  SetSource(state_.stroke);
  cairo_stroke(cr_);
}

// The clear operator ignores the source, so neither the fill colour nor the context alpha matters.
// It sits between save and restore because it would otherwise turn later drawing into erasing.
void Canvas::ClearRect(const Rect& r) {
  cairo_save(cr_);
  cairo_new_path(cr_);
  cairo_rectangle(cr_, r.X(), r.Y(), r.Width(), r.Height());
  cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void Canvas::FillEllipseInRect(const Rect& r) {
  cairo_new_path(cr_);
  AddEllipseInRect(r);
  SetSource(state_.fill);
  cairo_fill(cr_);
}

// AddEllipseInRect has undone its scaling by the time of the stroke, so the line has the same
// width all around even when the ellipse is not a circle.
void Canvas::StrokeEllipseInRect(const Rect& r) {
  cairo_new_path(cr_);
  AddEllipseInRect(r);
  SetSource(state_.stroke);
  cairo_stroke(cr_);
}

void Canvas::BeginPath() {
  cairo_new_path(cr_);
}

void Canvas::MoveTo(Point p) {
  cairo_move_to(cr_, p.x, p.y);
}

void Canvas::LineTo(Point p) {
  cairo_line_to(cr_, p.x, p.y);
}

void Canvas::CurveTo(Point c1, Point c2, Point end) {
  cairo_curve_to(cr_, c1.x, c1.y, c2.x, c2.y, end.x, end.y);
}

// Cairo joins an existing current point to the start of the arc with a straight line. An end angle
// on the wrong side of the start is moved by full turns: clockwise from 3π/2 to 0 runs on to 2π.
void Canvas::AddArc(Point center, double radius, double startRad, double endRad, bool clockwise) {
  if (clockwise)
    cairo_arc(cr_, center.x, center.y, radius, startRad, endRad);
  else
    cairo_arc_negative(cr_, center.x, center.y, radius, startRad, endRad);
}

void Canvas::AddRect(const Rect& r) {
  cairo_rectangle(cr_, r.X(), r.Y(), r.Width(), r.Height());
}

// Draws a unit circle in a space moved and scaled to the rectangle: Rect(0.5, 0.5, 20, 20) gives
// centre 10.5, 10.5 and radius 10. Points are transformed as they are added, so the restore does
// not move them. An empty rectangle adds nothing, as a scale of 0 would put the context into an
// error state.
void Canvas::AddEllipseInRect(const Rect& r) {
  if (r.IsEmpty())
    return;
  cairo_save(cr_);
  cairo_translate(cr_, r.MidX(), r.MidY());
  cairo_scale(cr_, r.Width() / 2, r.Height() / 2);
  // Without a new subpath the arc would be joined by a line to whatever point came before.
  cairo_new_sub_path(cr_);
  cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
  cairo_close_path(cr_);
  cairo_restore(cr_);
}

void Canvas::AddRoundedRect(const Rect& r, double radiusX, double radiusY) {
  if (r.IsEmpty())
    return;
  // Limits each radius to half a side so that opposite corners cannot overlap: 15 on a side of 20
  // becomes 10.
  double rx = std::clamp(radiusX, 0.0, r.Width() / 2);
  double ry = std::clamp(radiusY, 0.0, r.Height() / 2);
  // A radius of 0 cannot be used as a scale below, and the shape is a plain rectangle anyway.
  if (rx <= 0 || ry <= 0) {
    AddRect(r);
    return;
  }
  // Quarter ellipses at the corners, drawn in a space scaled so that they are circles.
  double x0 = r.MinX(), y0 = r.MinY(), x1 = r.MaxX(), y1 = r.MaxY();
  cairo_new_sub_path(cr_);
  cairo_save(cr_);
  cairo_translate(cr_, x0, y0);
  cairo_scale(cr_, rx, ry);
  // The size measured in radii. A width of 20 with rx 6 gives w = 3.33, so the right-hand arcs are
  // centred at 2.33 radii, which is 14 from the left edge.
  double w = (x1 - x0) / rx, h = (y1 - y0) / ry;
  // The order matters: each arc starts on the side where the previous one ended, and the line
  // Cairo adds between them becomes that side.
  cairo_arc(cr_, w - 1, 1, 1, -M_PI / 2, 0);
  cairo_arc(cr_, w - 1, h - 1, 1, 0, M_PI / 2);
  cairo_arc(cr_, 1, h - 1, 1, M_PI / 2, M_PI);
  cairo_arc(cr_, 1, 1, 1, M_PI, 3 * M_PI / 2);
  cairo_restore(cr_);
  cairo_close_path(cr_);
}

void Canvas::ClosePath() {
  cairo_close_path(cr_);
}

void Canvas::FillPath(FillRule rule) {
  // The rule stays set in Cairo afterwards, so each call that depends on it sets it again.
  cairo_set_fill_rule(
      cr_, rule == FillRule::kEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  SetSource(state_.fill);
  cairo_fill(cr_);
}

void Canvas::StrokePath() {
  SetSource(state_.stroke);
  cairo_stroke(cr_);
}

// A clip can only shrink the area; getting it back takes a Save beforehand and a Restore.
void Canvas::ClipToRect(const Rect& r) {
  cairo_new_path(cr_);
  cairo_rectangle(cr_, r.X(), r.Y(), r.Width(), r.Height());
  cairo_clip(cr_);
}

void Canvas::ClipToRoundedRect(const Rect& r, double radius) {
  cairo_new_path(cr_);
  AddRoundedRect(r, radius, radius);
  if (r.IsEmpty())
    cairo_rectangle(cr_, 0, 0, 0, 0);  // an empty shape clips everything away
  cairo_clip(cr_);
}

void Canvas::ClipToPolygon(const std::vector<Point>& points) {
  cairo_new_path(cr_);
  for (size_t i = 0; i < points.size(); ++i) {
    if (i == 0)
      cairo_move_to(cr_, points[i].x, points[i].y);
    else
      cairo_line_to(cr_, points[i].x, points[i].y);
  }
  // One or two points enclose no area, and an empty list leaves no path at all; the empty
  // rectangle makes the clip exclude everything in each case.
  if (points.size() < 3)
    cairo_rectangle(cr_, 0, 0, 0, 0);
  cairo_close_path(cr_);
  // Keeps an even-odd rule left by an earlier FillPath from cutting holes into a polygon that
  // crosses itself.
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  cairo_clip(cr_);
}

void Canvas::ClipToPath(FillRule rule) {
  cairo_set_fill_rule(
      cr_, rule == FillRule::kEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_clip(cr_);
}

void Canvas::DrawLinearGradient(const Gradient& gradient, Point start, Point end, bool extend) {
  if (gradient.stops.empty())
    return;
  // The points are in user space, under the transform in force when the pattern becomes the
  // source.
  cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
  AddStops(pattern, gradient, state_.alpha);
  cairo_pattern_set_extend(pattern, extend ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
  cairo_set_source(cr_, pattern);
  cairo_paint(cr_);
  // Drops only this function's reference; the context holds its own while the pattern is its
  // source.
  cairo_pattern_destroy(pattern);
}

void Canvas::DrawRadialGradient(const Gradient& gradient,
                                Point startCenter,
                                double startRadius,
                                Point endCenter,
                                double endRadius,
                                bool extend) {
  if (gradient.stops.empty())
    return;
  // Negative radii are raised to 0, so -3 gives a circle that is just its centre point.
  cairo_pattern_t* pattern =
      cairo_pattern_create_radial(startCenter.x, startCenter.y, std::max(0.0, startRadius),
                                  endCenter.x, endCenter.y, std::max(0.0, endRadius));
  AddStops(pattern, gradient, state_.alpha);
  cairo_pattern_set_extend(pattern, extend ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
  cairo_set_source(cr_, pattern);
  cairo_paint(cr_);
  cairo_pattern_destroy(pattern);
}

void Canvas::FillPathWithImage(const Image& image, const AffineTransform& patternMatrix) {
  AffineTransform inverse;
  // Nothing can be drawn, but the path is still dropped, because filling consumes it in the normal
  // case too.
  if (image.IsEmpty() || !patternMatrix.Invert(&inverse)) {
    cairo_new_path(cr_);
    return;
  }
  // The path is lifted out and added again inside the callback, so that it is filled in the group
  // when there is one and none is left behind afterwards.
  cairo_path_t* path = cairo_copy_path(cr_);
  cairo_new_path(cr_);
  WithContextAlpha([&] {
    cairo_append_path(cr_, path);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image.CairoSurface());
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_matrix_t m = ToCairo(inverse);  // Cairo's pattern matrix maps user space to the pattern
    cairo_pattern_set_matrix(pattern, &m);
    cairo_set_source(cr_, pattern);
    cairo_fill(cr_);
    cairo_pattern_destroy(pattern);
  });
  cairo_path_destroy(path);
}

void Canvas::DrawImage(const Image& image,
                       const Rect& destination,
                       const Rect& source,
                       double opacity) {
  if (image.IsEmpty() || destination.IsEmpty())
    return;
  const Rect whole(0, 0, image.Width(), image.Height());
  // A source reaching past the image is cut down, and what remains is stretched over the whole
  // destination: Rect(1, 0, 3, 1) of a 2 by 1 image is drawn as Rect(1, 0, 1, 1).
  Rect src = source.IsEmpty() ? whole : source.Intersection(whole);
  if (src.IsEmpty())
    return;
  // A part of the image is copied out first, so that scaling does not blend in the pixels next
  // to it; its edges are padded outwards for the same reason.
  cairo_surface_t* surface = image.CairoSurface();
  cairo_surface_t* part = nullptr;
  if (!(src == whole)) {
    Rect pixels = src.Rounded();
    part = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, int(pixels.Width())),
                                      std::max(1, int(pixels.Height())));
    cairo_t* copy = cairo_create(part);
    // The negative offset brings the wanted part to the copy's origin, and the source operator
    // takes the pixels over with their alpha unchanged.
    cairo_set_source_surface(copy, surface, -pixels.X(), -pixels.Y());
    cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
    cairo_paint(copy);
    cairo_destroy(copy);
    surface = part;
    // From here src is relative to the copy; any fraction lost in rounding stays as a small
    // offset.
    src = Rect(src.X() - pixels.X(), src.Y() - pixels.Y(), src.Width(), src.Height());
  }
  cairo_save(cr_);
  cairo_new_path(cr_);
  cairo_rectangle(cr_, destination.X(), destination.Y(), destination.Width(), destination.Height());
  // The paint below has no bounds of its own, and padding would spread the edge pixels across the
  // canvas without this clip.
  cairo_clip(cr_);
  cairo_translate(cr_, destination.X(), destination.Y());
  cairo_scale(cr_, destination.Width() / src.Width(), destination.Height() / src.Height());
  cairo_set_source_surface(cr_, surface, -src.X(), -src.Y());
  // The extend mode belongs to the pattern made by the line above, so it has to be set after it.
  cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
  cairo_paint_with_alpha(cr_, std::clamp(opacity, 0.0, 1.0) * state_.alpha);
  cairo_restore(cr_);
  if (part)
    cairo_surface_destroy(part);
}

// Leaves the current point at the layout's top-left corner, where Pango starts. It may change the
// transform, so callers wrap it in a save and restore.
void Canvas::PlaceText(const TextLayout& layout, Point topLeft) {
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  if (m.xx * m.yy - m.xy * m.yx < 0) {
    // y grows upwards here: mirror locally so that glyphs stay upright.
    cairo_translate(cr_, topLeft.x, topLeft.y);
    cairo_scale(cr_, 1, -1);
    // After the mirroring, the text's top lies one height above the given point: with y 30 and
    // height 12, local -12 is user y 42.
    cairo_move_to(cr_, 0, -layout.Measure().height);
  } else {
    cairo_move_to(cr_, topLeft.x, topLeft.y);
  }
}

void Canvas::DrawText(const TextLayout& layout, Point topLeft, const Color& color) {
  cairo_save(cr_);
  cairo_new_path(cr_);
  PlaceText(layout, topLeft);
  SetSource(color);
  pango_cairo_show_layout(cr_, layout.pangoLayout());
  cairo_restore(cr_);
}

// Uses the full Save and Restore so that the clip ends with this call.
void Canvas::DrawTextInRect(const TextLayout& layout, const Rect& rect, const Color& color) {
  Save();
  ClipToRect(rect);
  DrawText(layout, rect.origin, color);
  Restore();
}

void Canvas::DrawTextOutlined(const TextLayout& layout,
                              Point topLeft,
                              const Color& fill,
                              const Color& stroke,
                              double strokeWidth) {
  cairo_save(cr_);
  cairo_new_path(cr_);
  PlaceText(layout, topLeft);
  pango_cairo_layout_path(cr_, layout.pangoLayout());
  SetSource(fill);
  // Keeps the glyph outlines for the stroke, which is painted second and so covers half its width
  // inside the letters.
  cairo_fill_preserve(cr_);
  cairo_set_line_width(cr_, strokeWidth);
  SetSource(stroke);
  cairo_stroke(cr_);
  cairo_restore(cr_);
}

}  // namespace gfx
