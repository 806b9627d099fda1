#pragma once

#include <cstdint>
#include <memory>

#include "gui/fonts/gui_font.h"
#include "gui/paint/draw_text_format.h"
#include "gui/paint/gui_color.h"
#include "platform/graphics/affine_transform.h"
#include "platform/graphics/geometry.h"

namespace appkit {
class View;
}
namespace gfx {
class Canvas;
}
class BitmapRenderer;
class ImageRenderer;
class LFillBrush;
class LGuiImage;
class LImageBuffer;

// An integer point of a polyline.
struct LPoint {
  int32_t x = 0;
  int32_t y = 0;
};

// The drawing state handed to a custom-drawn control while it paints: the canvas drawn into, the
// view being drawn (may be null), the area being drawn, the current font, colours and line
// settings. Coordinates are flipped (origin top left, y downwards). A context made over an image
// buffer (BindImage) owns the renderer it draws through until ReleaseImage or its end. Made for
// one paint on one thread; text on other threads than the main one uses a text layout of its own.
class LPaintContext {
 public:
  LPaintContext();
  virtual ~LPaintContext();
  LPaintContext(const LPaintContext&) = delete;
  LPaintContext& operator=(const LPaintContext&) = delete;

  // Without a view: the area's size truncated; with one: its bounds truncated, times the window's
  // backing scale when that is above 1.
  virtual void GetPixelSize(int* width, int* height) const;

  // --- Text. Nothing for a null or empty text or a box of no width or height.
  void DrawText(const char* utf8,
                int horizontal,
                int vertical,
                int noWrap,
                int trimming,
                bool transparent,
                float left,
                float top,
                float width,
                float height);
  void DrawTextInRect(const char* utf8,
                      int x,
                      int y,
                      int w,
                      int h,
                      int horizontal,
                      int vertical,
                      int noWrap,
                      int trimming);
  // Both outputs 0 first; a box of no width or height measures without bounds.
  void MeasureText(float* width,
                   float* height,
                   const char* utf8,
                   const LDrawTextFormat& format,
                   const LBoundingBox2T<float>& box);

  // {left, top, right, bottom} of the area, truncated.
  void GetRect(int rect[4]) const;

  // --- Images.
  // The whole image into the rectangle, at alpha / 255 when `useAlpha`, else opaque.
  void
  DrawImageInRect(const LGuiImage& image, int x, int y, int w, int h, bool useAlpha, uint8_t alpha);
  // A w x h part of the buffer from (sourceX, sourceY), 1:1 at (x, y), opaque: the pictures
  // drawn so (video frames) have no transparency, and their alpha bytes are not read.
  void DrawImage(const LImageBuffer& image, int x, int y, int w, int h, int sourceX, int sourceY);
  // The whole buffer into the rectangle at alpha / 255.
  void DrawImageAlpha(const LImageBuffer& image, int x, int y, int w, int h, uint8_t alpha);

  // --- Fills, lines and paths.
  void FillShape(const LFillBrush& brush, const gfx::Rect& rect);
  void FillEllipse(const LFillBrush& brush, const gfx::Rect& rect);
  // A plain colour fill and a one-pixel frame inside the rectangle.
  void FillRect(int x, int y, int w, int h, const LGuiColorAlpha& colour);
  void FrameRect(int x, int y, int w, int h, const LGuiColorAlpha& colour);
  void ClearRect(int x, int y, int w, int h);
  // Strokes the path through the points (nothing for null or none) with the stroke colour and
  // line width.
  void DrawPolyline(const LPoint* points, int count);
  // Strokes the points in pairs as separate line segments in one stroke (an odd last point is
  // left out), solid or, with dashOn above 0, dashed dashOn pixels on and dashOff off.
  void StrokeLineSegments(const LPoint* points, int count, double dashOn, double dashOff);
  void MoveToPoint(int x, int y);
  void SetStrokeColour(const LGuiColorAlpha& colour);
  void SetLineWidth(float width);
  // The opacity everything drawn is multiplied by.
  void SetAlpha(double alpha);

  // --- Drawing into an image buffer until ReleaseImage: a format-0 buffer in its own memory, any
  // other through a format-0 copy that ReleaseImage writes back. A buffer that cannot be drawn
  // into binds nothing.
  void BindImage(LImageBuffer* buffer);
  void ReleaseImage();

  // --- Fields.
  gfx::Canvas* cg = nullptr;
  appkit::View* view = nullptr;
  gfx::Rect rect;
  LGuiFont font;
  LGuiColorAlpha textColour;
  LGuiColorAlpha outlineColour;
  LGuiColorAlpha thirdColour;
  float outlineWidth = 1.5f;
  float extraFloats[2] = {0, 0};
  bool outline = false;
  bool extraFlags[2] = {true, true};
  float scale = 1.0f;
  // When false, line and polyline points move by half a pixel so that one-pixel lines fall on
  // pixel centres.
  bool exactCoordinates = false;
  LGuiFont font2;
  gfx::AffineTransform transform;

 private:
  gfx::Point LinePoint(int x, int y) const;
  // The rectangle or the ellipse in it, filled with the brush.
  void FillBrushShape(const LFillBrush& brush, const gfx::Rect& shape, bool ellipse);
  void FillGradient(const LFillBrush& brush);

  std::unique_ptr<BitmapRenderer> bitmap_;
  std::unique_ptr<ImageRenderer> renderer_;
  LGuiColorAlpha strokeColour_;
  float lineWidth_ = 1.0f;
};

// Width and height of the text in the context's font, rounded up: on one line when `wrapWidth`
// is 0 or less, else wrapped at `wrapWidth`.
void MeasureTextCeiled(LPaintContext& context, const char* utf8, int wrapWidth, int* w, int* h);

// Gives the buffer the format id and size with the format's default strides and memory for it.
void ResizeImageBuffer(LImageBuffer* buffer, int width, int height, int32_t formatId);
