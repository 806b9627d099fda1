#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gui/paint/draw_text_format.h"
#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/text_layout.h"

class LPaintContext;

// Lays out, measures, trims and draws the text of paint contexts: the text, its box (the
// container), the format's alignment and line-break modes, and the font and colours of the
// context it works for. The main thread shares one (sharedTextManager); other threads make their
// own for each call (text layout works on any thread). One thread per object.
class LCocoaTextManagerImpl {
 public:
  // The main thread's shared manager.
  static LCocoaTextManagerImpl& sharedTextManager();

  LCocoaTextManagerImpl() : LCocoaTextManagerImpl(nullptr) {}
  explicit LCocoaTextManagerImpl(LPaintContext* context);
  LCocoaTextManagerImpl(const LCocoaTextManagerImpl&) = delete;
  LCocoaTextManagerImpl& operator=(const LCocoaTextManagerImpl&) = delete;

  // Sets context, text, box and format and measures: the used size of the laid-out text.
  gfx::Size measureText(std::string_view text,
                        LPaintContext* context,
                        const LDrawTextFormat& format,
                        const LBoundingBox2T<float>& box);
  // Sets context, text, box, format and the transparent flag and draws.
  void drawText(std::string_view text,
                LPaintContext* context,
                const LDrawTextFormat& format,
                const LBoundingBox2T<float>& box,
                bool transparentBackground);

  void setText(std::string_view text) { text_ = text; }
  const std::string& text() const { return text_; }
  // The container takes the box's size and the draw origin its corner; an empty or inverted box
  // gives origin 0,0 and an unbounded container.
  void setBoundingRect(const LBoundingBox2T<float>& box);
  void setFormat(const LDrawTextFormat& format);
  // The used size of the text laid out in the container with the context's font.
  gfx::Size measure() const;
  // Draws the text into the context's canvas at the origin moved down by the vertical offset.
  void draw() const;
  // Cuts the text so that it fits the container's width (mode: kTrim*); cuts fall between
  // characters, never inside one.
  void trimText(int mode);

  gfx::Size getTextContainerSize() const { return container_; }
  void setTextContainerSize(gfx::Size size) { container_ = size; }
  void setPaintData(LPaintContext* context) { context_ = context; }
  void setTransparentBackground(bool transparent) { transparent_ = transparent; }
  double verticalOffset() const { return verticalOffset_; }
  gfx::LineBreakMode lineBreakMode() const { return containerMode_.value_or(paragraphMode_); }

 private:
  // The context's font when it has one, else the system font.
  gfx::Font CurrentFont() const;
  // The text laid out with the current font and modes; `widthPt` 0 for no limit.
  std::unique_ptr<gfx::TextLayout> Layout(double widthPt, gfx::LineBreakMode mode) const;
  double LayoutWidth() const;
  // How far a clipped (unwrapped) text moves right to sit centred or right-aligned in the box.
  double ClippedAlignmentOffset(const gfx::TextLayout& layout) const;

  LPaintContext* context_ = nullptr;
  std::string text_;
  gfx::Point origin_;
  double verticalOffset_ = 0;
  gfx::TextAlignment alignment_ = gfx::TextAlignment::kNatural;
  gfx::LineBreakMode paragraphMode_ = gfx::LineBreakMode::kWordWrap;
  // The container's own mode, set for single-line formats; it wins over the paragraph's.
  std::optional<gfx::LineBreakMode> containerMode_;
  gfx::Size container_;
  bool transparent_ = false;
};
