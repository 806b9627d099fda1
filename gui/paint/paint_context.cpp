/*
 * Draws shapes, pictures, lines and text through the canvas in `cg`; the shape, picture and line
 * methods do nothing while it is null. BindImage points `cg` at a buffer's pixels and ReleaseImage
 * takes it away again. Text goes to a text manager chosen by thread. Operations that set a colour,
 * clip, dash or scale save the canvas state and restore it afterwards, whereas SetAlpha and
 * MoveToPoint leave their effect on the canvas. The stroke colour and line width live in the
 * context and are applied at each polyline or segment stroke.
 */
#include "gui/paint/paint_context.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gui/fonts/character_unit.h"
#include "gui/images/gui_image.h"
#include "gui/paint/bitmap_renderer.h"
#include "gui/paint/fill_brush.h"
#include "gui/paint/text_manager.h"
#include "image/buffer/image_buffer.h"
#include "image/format/pixel_formats.h"
#include "image/render/bgra_source.h"
#include "image/render/image_renderer.h"
#include "image/render/platform_image_bridge.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/view.h"
#include "platform/graphics/canvas.h"

namespace {

// Radii closer to 0 than this count as 0.
constexpr float kPaintFloatEpsilon = 1.1920929e-7f;

// The system font size rounded to whole pixels at the font scale, back in points.
LGuiFont DefaultFont() {
  LGuiFont font;
  const double scale = GetFontScaleFactor();
  // A 13-point size at scale 1.25 would be 16.25 pixels; it is rounded to 16 and comes back as
  // 12.8 points.
  font.font = gfx::Font::SystemFont(std::round(gfx::kSystemFontSize * scale) / scale);
  return font;
}

}  // namespace

LPaintContext::LPaintContext() : font(DefaultFont()), font2(DefaultFont()) {}

LPaintContext::~LPaintContext() {
  ReleaseImage();
}

void LPaintContext::GetPixelSize(int* width, int* height) const {
  // Without a view, `rect` is already in pixels; BindImage sets it to the buffer's size.
  if (!view) {
    *width = static_cast<int>(rect.Width());
    *height = static_cast<int>(rect.Height());
    return;
  }
  const gfx::Rect bounds = view->Bounds();
  // Cut to whole points before scaling: a width of 100.7 at a backing scale of 2 gives 200 pixels,
  // not 201.
  double w = static_cast<int>(bounds.Width());
  double h = static_cast<int>(bounds.Height());
  const double backing = view->BackingScaleFactor();
  if (backing > 1.0) {
    w *= backing;
    h *= backing;
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
}

void LPaintContext::DrawText(const char* utf8,
                             int horizontal,
                             int vertical,
                             int noWrap,
                             int trimming,
                             bool transparent,
                             float left,
                             float top,
                             float width,
                             float height) {
  if (!utf8 || !*utf8 || width <= 0 || height <= 0)
    return;
  const LDrawTextFormat format{horizontal, vertical, noWrap, trimming, 0, true, 0.0f};
  const LBoundingBox2T<float> box{left, top, left + width, top + height};
  // The shared manager is used on the main thread alone; any other thread makes its own for the
  // one call, so the two never share state through it.
  if (appkit::OnMainThread()) {
    LCocoaTextManagerImpl::sharedTextManager().drawText(utf8, this, format, box, transparent);
    return;
  }
  LCocoaTextManagerImpl manager(this);
  manager.drawText(utf8, this, format, box, transparent);
}

void LPaintContext::DrawTextInRect(const char* utf8,
                                   int x,
                                   int y,
                                   int w,
                                   int h,
                                   int horizontal,
                                   int vertical,
                                   int noWrap,
                                   int trimming) {
  DrawText(utf8, horizontal, vertical, noWrap, trimming, false, static_cast<float>(x),
           static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
}

void LPaintContext::MeasureText(float* width,
                                float* height,
                                const char* utf8,
                                const LDrawTextFormat& format,
                                const LBoundingBox2T<float>& box) {
  *width = 0;
  *height = 0;
  // Null or empty text measures 0 by 0. The box is not tested here as it is in DrawText, because
  // MeasureTextCeiled passes one without size for a single line.
  if (!utf8 || !*utf8)
    return;
  gfx::Size size;
  if (appkit::OnMainThread()) {
    size = LCocoaTextManagerImpl::sharedTextManager().measureText(utf8, this, format, box);
  } else {
    LCocoaTextManagerImpl manager(this);
    size = manager.measureText(utf8, this, format, box);
  }
  *width = static_cast<float>(size.width);
  *height = static_cast<float>(size.height);
}

void LPaintContext::GetRect(int out[4]) const {
  // Gives edges, not a size. The far edges are cut to integers after the addition: x 0.5 with
  // width 10.5 gives 0 and 11.
  out[0] = static_cast<int>(rect.X());
  out[1] = static_cast<int>(rect.Y());
  out[2] = static_cast<int>(rect.X() + rect.Width());
  out[3] = static_cast<int>(rect.Y() + rect.Height());
}

void LPaintContext::DrawImageInRect(const LGuiImage& image,
                                    int x,
                                    int y,
                                    int w,
                                    int h,
                                    bool useAlpha,
                                    uint8_t alpha) {
  if (!cg || image.IsEmpty())
    return;
  // `alpha` counts only when `useAlpha` is set; otherwise the image is drawn at full strength.
  image.DrawInRect(*cg, gfx::Rect(x, y, w, h), gfx::Rect(), useAlpha ? alpha / 255.0 : 1.0);
}

void LPaintContext::DrawImage(const LImageBuffer& image,
                              int x,
                              int y,
                              int w,
                              int h,
                              int sourceX,
                              int sourceY) {
  if (!cg)
    return;
  // Has to live until the drawing below is done: `source` may point to it, and the part drawn
  // reads the pixels in place.
  LImageBuffer converted;
  const LImageBuffer* source = BgraSource(image, &converted);
  if (!source)
    return;
  // Only the part inside the buffer is drawn, 1:1.
  const LImageFormat& format = source->GetFormat();
  // For a buffer 10 wide, sourceX -5, w 20 and x 100 give left 0 and right 10, drawn from 105: the
  // missing columns shift the target instead of stretching the picture.
  const int left = std::max(sourceX, 0), top = std::max(sourceY, 0);
  const int right = std::min(sourceX + w, format.width),
            bottom = std::min(sourceY + h, format.height);
  if (right <= left || bottom <= top)
    return;
  // The part is drawn from the buffer's own memory, not from a copy: the video pane draws a whole
  // picture each frame, and copying it first was most of a playing program's drawing. Pictures
  // are upright in this flipped space already.
  const uint64_t stride = format.rowStride;
  // Starts at the part's first pixel, 4 bytes per pixel, but keeps the whole buffer's stride,
  // because the part's rows lie that far apart in memory. Widening to 64 bits before multiplying
  // keeps large offsets from overflowing.
  const gfx::Image part = gfx::Image::OverOpaquePixels(
      source->GetPlane() + static_cast<uint64_t>(top) * stride + static_cast<uint64_t>(left) * 4,
      right - left, bottom - top, static_cast<int64_t>(stride));
  if (!part.IsEmpty())
    cg->DrawImage(part,
                  gfx::Rect(x + left - sourceX, y + top - sourceY, right - left, bottom - top),
                  gfx::Rect(), 1.0);
}

void LPaintContext::DrawImageAlpha(const LImageBuffer& image,
                                   int x,
                                   int y,
                                   int w,
                                   int h,
                                   uint8_t alpha) {
  if (!cg)
    return;
  // Unlike DrawImage, this takes the whole picture, fits it to w by h and blends it with `alpha`.
  const gfx::Image picture = CreateCGImageFromImageBuffer(image, false);
  if (!picture.IsEmpty())
    cg->DrawImage(picture, gfx::Rect(x, y, w, h), gfx::Rect(), alpha / 255.0);
}

void LPaintContext::FillShape(const LFillBrush& brush, const gfx::Rect& shape) {
  FillBrushShape(brush, shape, false);
}

void LPaintContext::FillEllipse(const LFillBrush& brush, const gfx::Rect& shape) {
  FillBrushShape(brush, shape, true);
}

void LPaintContext::FillBrushShape(const LFillBrush& brush, const gfx::Rect& shape, bool ellipse) {
  if (!cg || (brush.kind == LFillBrushKind::kImagePattern && !brush.image))
    return;
  // BeginPath discards any path left on the canvas, for example by MoveToPoint, so that the fill
  // covers this shape alone.
  auto addShape = [&] {
    cg->BeginPath();
    if (ellipse)
      cg->AddEllipseInRect(shape);
    else
      cg->AddRect(shape);
  };
  if (brush.kind == LFillBrushKind::kSolid) {
    // Apply saves the canvas state and Restore brings it back, so this branch needs no Save of its
    // own; leaving out either call would unbalance the state stack.
    brush.Apply(*this);
    addShape();
    cg->FillPath();
    brush.Restore(*this);
    return;
  }
  cg->Save();
  addShape();
  if (brush.kind == LFillBrushKind::kImagePattern) {
    cg->FillPathWithImage(*brush.image, brush.patternTransform);
  } else {
    // The shape becomes the clip because a gradient is drawn across the plane rather than into a
    // path. The Restore below removes this clip together with the scale that a radial gradient
    // adds.
    cg->ClipToPath();
    FillGradient(brush);
  }
  cg->Restore();
}

// Call it between Save and Restore with the shape as the clip: it shades whatever the clip lets
// through and may leave the vertical scale changed.
void LPaintContext::FillGradient(const LFillBrush& brush) {
  LGradientFunction function;
  if (!function.Build(brush))
    return;  // no stops: nothing to draw
  const gfx::Gradient gradient = function.ToGradient();
  if (brush.kind == LFillBrushKind::kLinear) {
    cg->DrawLinearGradient(gradient, brush.start, brush.end, true);
    return;
  }
  // Radial: an ellipse is a circle of radius x in a space scaled vertically by radius y / x. A
  // radius x of 0 would flatten the space to nothing, so there is nothing to shade.
  const float rx = brush.radiusX;
  if (std::fabs(rx) < kPaintFloatEpsilon)
    return;
  const double factor = brush.radiusY / rx;
  // A radius y of 0 makes the factor 0, which would divide the centre by zero just below.
  if (factor == 0 || !std::isfinite(factor))
    return;
  // Dividing here cancels the scale for the centre. Radii 40 and 20 give a factor of 0.5: a centre
  // y of 30 becomes 60 and lands on 30 again, while the circle of radius 40 ends up 20 high.
  const gfx::Point centre{brush.start.x, brush.start.y / factor};
  cg->Scale(1, factor);
  cg->DrawRadialGradient(gradient, centre, rx, centre, 0, true);
}

void LPaintContext::FillRect(int x, int y, int w, int h, const LGuiColorAlpha& colour) {
  if (!cg)
    return;
  cg->Save();
  cg->SetFillColor(colour.ToColor());
  cg->FillRect(gfx::Rect(x, y, w, h));
  cg->Restore();
}

void LPaintContext::FrameRect(int x, int y, int w, int h, const LGuiColorAlpha& colour) {
  if (!cg || w <= 0 || h <= 0)
    return;
  cg->Save();
  cg->SetStrokeColor(colour.ToColor());
  cg->SetLineWidth(1);
  // The stroke is centred on its path, so the half-pixel inset puts it on whole pixels inside the
  // rectangle: x 2 and w 5 give lines at 2.5 and 6.5, which cover columns 2 and 6.
  cg->StrokeRect(gfx::Rect(x + 0.5, y + 0.5, w - 1, h - 1));
  cg->Restore();
}

void LPaintContext::ClearRect(int x, int y, int w, int h) {
  if (cg)
    cg->ClearRect(gfx::Rect(x, y, w, h));
}

gfx::Point LPaintContext::LinePoint(int x, int y) const {
  // Moves lines to pixel centres: a horizontal line of width 1 at y 3 runs at 3.5 and fills row 3,
  // where unshifted it would straddle rows 2 and 3. `exactCoordinates` turns this off.
  const double shift = exactCoordinates ? 0 : 0.5;
  return gfx::Point{x + shift, y + shift};
}

void LPaintContext::DrawPolyline(const LPoint* points, int count) {
  if (!cg || !points || count <= 0)
    return;
  cg->Save();
  cg->SetStrokeColor(strokeColour_.ToColor());
  cg->SetLineWidth(lineWidth_);
  cg->BeginPath();
  cg->MoveTo(LinePoint(points[0].x, points[0].y));
  for (int i = 1; i < count; ++i)
    cg->LineTo(LinePoint(points[i].x, points[i].y));
  cg->StrokePath();
  cg->Restore();
}

void LPaintContext::StrokeLineSegments(const LPoint* points,
                                       int count,
                                       double dashOn,
                                       double dashOff) {
  if (!cg || !points || count < 2)
    return;
  cg->Save();
  cg->SetStrokeColor(strokeColour_.ToColor());
  cg->SetLineWidth(lineWidth_);
  // Without a positive `dashOn` the lines stay solid. The dash is set inside the saved state, so
  // later strokes do not inherit it.
  if (dashOn > 0)
    cg->SetLineDash(0, {dashOn, dashOff});
  cg->BeginPath();
  // Points go in pairs, each pair a line of its own. Of 5 points the last has no partner and is
  // left out.
  for (int i = 0; i + 1 < count; i += 2) {
    cg->MoveTo(LinePoint(points[i].x, points[i].y));
    cg->LineTo(LinePoint(points[i + 1].x, points[i + 1].y));
  }
  cg->StrokePath();
  cg->Restore();
}

void LPaintContext::MoveToPoint(int x, int y) {
  if (!cg)
    return;
  // The path stays open on the canvas for the caller to continue; the next shape or polyline drawn
  // here starts a new path and discards it.
  cg->BeginPath();
  cg->MoveTo(LinePoint(x, y));
}

void LPaintContext::SetStrokeColour(const LGuiColorAlpha& colour) {
  // Takes effect at the next DrawPolyline or StrokeLineSegments; FrameRect uses its own colour and
  // a width of 1.
  strokeColour_ = colour;
}

void LPaintContext::SetLineWidth(float width) {
  lineWidth_ = width;
}

void LPaintContext::SetAlpha(double alpha) {
  // Not bracketed by Save and Restore, so it also applies to later drawing until the alpha is set
  // again or an outer state is restored.
  if (cg)
    cg->SetAlpha(alpha);
}

void LPaintContext::BindImage(LImageBuffer* buffer) {
  // Ends the former binding first, so at most one buffer is bound at a time; passing null just
  // unbinds.
  ReleaseImage();
  if (!buffer)
    return;
  // A format-0 buffer is drawn into in its own memory; any other goes through a converted copy.
  gfx::Canvas* bound = nullptr;
  if (buffer->GetFormat().formatId == kImageFormatBgra32) {
    bitmap_ = std::make_unique<BitmapRenderer>(buffer);
    bound = bitmap_->Context().cg;
    if (!bound)
      bitmap_.reset();
  }
  // Reached for every other format, and also for a BGRA buffer that yielded no canvas, such as one
  // without memory.
  if (!bound) {
    renderer_ = std::make_unique<ImageRenderer>(buffer);
    bound = renderer_->Canvas();
    if (!bound) {
      renderer_.reset();
      return;
    }
  }
  cg = bound;
  const LImageFormat& format = buffer->GetFormat();
  // Lets GetPixelSize and GetRect report the buffer's size when there is no view.
  rect = gfx::Rect(0, 0, format.width, format.height);
}

void LPaintContext::ReleaseImage() {
  // With nothing bound, `cg` belongs to someone else and is left alone, which also makes repeated
  // calls harmless.
  if (!bitmap_ && !renderer_)
    return;
  // Compared before the resets, while the bound canvas still exists. If `cg` has since been
  // pointed at another canvas, it keeps that one.
  if (cg == (bitmap_ ? bitmap_->Context().cg : renderer_->Canvas()))
    cg = nullptr;
  bitmap_.reset();
  renderer_.reset();
}

void MeasureTextCeiled(LPaintContext& context, const char* utf8, int wrapWidth, int* w, int* h) {
  float width = 0, height = 0;
  LDrawTextFormat format;
  // A wrap width of 0 or less asks for a single line. The sizes are rounded up at the end so that
  // the text fits: 41.2 becomes 42.
  format.noWrap = wrapWidth > 0 ? 0 : 1;
  // A box of no height would measure without bounds: wrapping needs a (tall) box.
  const LBoundingBox2T<float> box{0, 0, static_cast<float>(wrapWidth > 0 ? wrapWidth : 0),
                                  wrapWidth > 0 ? 1e6f : 0};
  context.MeasureText(&width, &height, utf8, format, box);
  *w = static_cast<int>(std::ceil(width));
  *h = static_cast<int>(std::ceil(height));
}

void ResizeImageBuffer(LImageBuffer* buffer, int width, int height, int32_t formatId) {
  LImageFormat format = LImageFormat::Make(formatId, width, height);
  // Strides follow from the format id and size and are filled in before the allocation receives
  // the format. `buffer` must not be null.
  format.ComputeStrides();
  buffer->AllocateLikeDefault(format);
}
