#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/appkit/view.h"

namespace appkit {
class TextField;
}

// The sides an arrow of a tooltip can point from.
enum LTooltipArrowSide : uint32_t {
  kArrowNone = 0,
  kArrowTop = 1,
  kArrowTopRight = 2,
  kArrowTopLeft = 3,
  kArrowBottom = 4,
  kArrowBottomRight = 5,
  kArrowBottomLeft = 6,
  kArrowLeft = 7,
  kArrowRight = 8,
};

// The content of a tooltip panel: a grey box with rounded corners around a wrapped, non-editable
// text, and for the bubble shape an arrow on one side pointing at what the tip explains. The text
// box (the text with a margin on every side) sits in the view so that the arrow has room on its
// side; the view's size follows the text and the side (relayout). A plain view has no arrow and
// reserves no room for one. Sizes are points. Owned by its panel; main thread only.
class LCocoaTooltipView : public appkit::View {
 public:
  // A 1 x 1 plain view without text.
  LCocoaTooltipView();
  LCocoaTooltipView(const gfx::Rect& frame, const std::string& text, bool bubbleTipShape);
  const char* ClassName() const override { return "LCocoaTooltipView"; }
  bool IsFlipped() const override { return true; }

  // Replaces the text when it differs.
  void setText(const std::string& text);
  const std::string& text() const { return nszText; }

  // The laid-out text wrapped at the maximum text width; zero without text.
  gfx::Size sizeText() const;
  // The text with its margins; zero without text.
  gfx::Size sizeTextContainer() const;
  // The whole view with an arrow on that side.
  gfx::Size getSizeWithArrow(uint32_t side) const;
  gfx::Size sizeWithTopArrow() const { return getSizeWithArrow(kArrowTop); }
  gfx::Size sizeWithTopLeftArrow() const { return getSizeWithArrow(kArrowTopLeft); }
  gfx::Size sizeWithTopRightArrow() const { return getSizeWithArrow(kArrowTopRight); }
  gfx::Size sizeWithBottomArrow() const { return getSizeWithArrow(kArrowBottom); }
  gfx::Size sizeWithBottomLeftArrow() const { return getSizeWithArrow(kArrowBottomLeft); }
  gfx::Size sizeWithBottomRightArrow() const { return getSizeWithArrow(kArrowBottomRight); }
  gfx::Size sizeWithLeftArrow() const { return getSizeWithArrow(kArrowLeft); }
  gfx::Size sizeWithRightArrow() const { return getSizeWithArrow(kArrowRight); }
  // The whole view with its own arrow side; zero without text.
  gfx::Size getSize() const;
  // Sizes the view and places the text box for the current text and arrow side.
  void relayout();

  uint32_t getArrowSide() const { return arrowSide; }
  void setArrowSide(uint32_t side) { arrowSide = side; }
  // The widest the tip may be: the text gets that less the margins (nothing changes for a width
  // that leaves no room).
  void setMaxWidthPts(float width);
  float maxTextWidthPts() const { return fMaxTextWidthPts; }
  // The text's font size in points (divided by the font scale factor); ignored unless positive.
  void setFontSizePts(float size);
  bool isBubble() const { return bubble_; }
  float arrowSizePts() const { return fArrowSize; }
  float textMarginPts() const { return fTextMargin; }
  // Where the text box (the text with its margins) sits in the view.
  const gfx::Rect& textBox() const { return textBox_; }
  appkit::TextField* textView() const { return textView_.get(); }

  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;

 private:
  std::shared_ptr<appkit::TextField> textView_;
  bool bubble_ = false;
  uint32_t arrowSide = kArrowNone;
  std::string nszText;
  float fArrowSize = 0;
  float fTextMargin = 2;
  float cornerRadius_ = 0;
  float fMaxTextWidthPts = 290;
  gfx::Rect textBox_;
};
