/*
 * Measures, lays out and draws the content of a tooltip: a label in a box, with room for an arrow
 * when the view was made as a bubble. Sizes build on each other: sizeText wraps the text,
 * sizeTextContainer adds the margins, getSizeWithArrow adds the arrow, and relayout applies the
 * result to the view, textBox_ and the label. The setters change only their own state, so relayout
 * has to follow them before the frame is right. DrawRect paints around the textBox_ that relayout
 * left.
 */
#include "gui/tooltip/tooltip_view.h"

#include <algorithm>
#include <cmath>

#include "gui/fonts/character_unit.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/text_field.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"

namespace {

// The height the text may take while it is measured.
constexpr double kTextContainerHeight = 1000;

}  // namespace

LCocoaTooltipView::LCocoaTooltipView() : LCocoaTooltipView(gfx::Rect(0, 0, 1, 1), "", false) {}

// The bubble's measures are set before the label is made, because the label's first frame is
// already inset by fTextMargin. That frame is provisional; relayout computes the real one.
LCocoaTooltipView::LCocoaTooltipView(const gfx::Rect& frame,
                                     const std::string& text,
                                     bool bubbleTipShape)
    : appkit::View(frame), bubble_(bubbleTipShape) {
  if (bubble_) {
    arrowSide = kArrowTop;
    fArrowSize = 7;
    fTextMargin = 5;
    cornerRadius_ = 3;
  }
  textBox_ = gfx::Rect(gfx::Point(), frame.size);
  textView_ = std::make_shared<appkit::TextField>(textBox_.Inset(fTextMargin, fTextMargin));
  textView_->SetEditable(false);
  textView_->SetSelectable(false);
  textView_->SetBezeled(false);
  textView_->SetDrawsBackground(false);
  textView_->SetAlignment(gfx::TextAlignment::kLeft);
  textView_->SetLineBreakMode(gfx::LineBreakMode::kWordWrap);
  textView_->SetFont(gfx::Font::SystemFont(gfx::kSmallSystemFontSize));
  nszText = text;
  textView_->SetStringValue(text);
  AddSubview(textView_);
}

void LCocoaTooltipView::setText(const std::string& text) {
  if (text == nszText)
    return;
  nszText = text;
  textView_->SetStringValue(text);
}

// Measures with the label's own font and wrap mode, so a font change shows up at the next call. A
// result of 57.2 x 27.5 becomes 58 x 28.
gfx::Size LCocoaTooltipView::sizeText() const {
  if (nszText.empty())
    return gfx::Size{};
  gfx::TextLayout layout(nszText, textView_->EffectiveFont());
  layout.SetWidth(fMaxTextWidthPts);
  layout.SetLineBreakMode(gfx::LineBreakMode::kWordWrap);
  const gfx::Size used = layout.Measure();
  // Whole points, so that the label laid out at this width wraps where the measure did.
  return gfx::Size{std::ceil(used.width), std::ceil(std::min(used.height, kTextContainerHeight))};
}

// A text of 100 x 14 gives 110 x 24 with the bubble's margin of 5 and 104 x 18 with the plain
// margin of 2.
gfx::Size LCocoaTooltipView::sizeTextContainer() const {
  if (nszText.empty())
    return gfx::Size{};
  const gfx::Size text = sizeText();
  return gfx::Size{text.width + 2 * fTextMargin, text.height + 2 * fTextMargin};
}

// For a bubble box of 110 x 24 and an arrow of 7, top gives 110 x 31, left 117 x 24 and top left
// 117 x 31. In a plain view fArrowSize is 0, so every side gives the box itself.
gfx::Size LCocoaTooltipView::getSizeWithArrow(uint32_t side) const {
  const gfx::Size box = sizeTextContainer();
  switch (side) {
    case kArrowTop:
    case kArrowBottom:
      return gfx::Size{box.width, box.height + fArrowSize};
    case kArrowTopLeft:
    case kArrowTopRight:
    case kArrowBottomLeft:
    case kArrowBottomRight:
      return gfx::Size{box.width + fArrowSize, box.height + fArrowSize};
    case kArrowLeft:
    case kArrowRight:
      return gfx::Size{box.width + fArrowSize, box.height};
    default:
      return box;
  }
}

gfx::Size LCocoaTooltipView::getSize() const {
  if (nszText.empty())
    return gfx::Size{};
  return getSizeWithArrow(arrowSide);
}

// Without text the view keeps its last frame. The view is flipped, so only an arrow at the top or
// left pushes the box away from the origin; at the bottom or right the spare room simply follows
// it. For top left the box starts at 7, 7 and the label at 12, 12.
void LCocoaTooltipView::relayout() {
  if (nszText.empty())
    return;
  SetFrameSize(getSize());
  gfx::Point origin;
  switch (arrowSide) {
    case kArrowTop:
    case kArrowTopRight:
      origin = gfx::Point{0, fArrowSize};
      break;
    case kArrowTopLeft:
      origin = gfx::Point{fArrowSize, fArrowSize};
      break;
    case kArrowBottomLeft:
    case kArrowLeft:
      origin = gfx::Point{fArrowSize, 0};
      break;
    default:
      break;
  }
  textBox_ = gfx::Rect(origin, sizeTextContainer());
  textView_->SetFrame(textBox_.Inset(fTextMargin, fTextMargin));
}

// The limit is worked out from the margin: with a margin of 5, a width of 110 leaves 100 for the
// text.
void LCocoaTooltipView::setMaxWidthPts(float width) {
  if (width > 2 * fTextMargin)
    fMaxTextWidthPts = width - 2 * fTextMargin;
}

void LCocoaTooltipView::setFontSizePts(float size) {
  if (size <= 0)
    return;
  // The fraction is dropped before the division: 12.9 at a scale factor of 1.5 gives 12 / 1.5 = 8
  // points.
  const double points = std::trunc(size) / GetFontScaleFactor();
  textView_->SetFont(gfx::Font::SystemFont(points));
}

void LCocoaTooltipView::DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) {
  if (nszText.empty())
    return;
  // Half-pixel inset so that the one-point outline falls on whole pixels.
  const gfx::Rect box(textBox_.X() + 0.5, textBox_.Y() + 0.5, textBox_.Width() - 1,
                      textBox_.Height() - 1);
  const double a = fArrowSize;
  const double midX = box.X() + box.Width() / 2;
  const double midY = box.Y() + box.Height() / 2;
  // Each arrow is a closed triangle with its base on the box and its tip at the edge of dirtyRect.
  // With a whole view of 110 x 31 to draw and a top arrow of 7, the base runs from 48 to 62 at y =
  // 7.5 and the tip is at 55, 0.
  auto triangle = [&canvas](gfx::Point from, gfx::Point tip, gfx::Point to) {
    canvas.MoveTo(from);
    canvas.LineTo(tip);
    canvas.LineTo(to);
    canvas.ClosePath();
  };
  auto buildPath = [&] {
    canvas.BeginPath();
    canvas.AddRoundedRect(box, cornerRadius_, cornerRadius_);
    if (!bubble_)
      return;
    switch (arrowSide) {
      case kArrowTop:
        triangle({midX - a, box.Y()}, {midX, dirtyRect.Y()}, {midX + a, box.Y()});
        break;
      case kArrowBottom:
        triangle({midX - a, box.MaxY()}, {midX, dirtyRect.MaxY()}, {midX + a, box.MaxY()});
        break;
      case kArrowLeft:
        triangle({box.X(), midY - a}, {dirtyRect.X(), midY}, {box.X(), midY + a});
        break;
      case kArrowRight:
        triangle({box.MaxX(), midY - a}, {dirtyRect.MaxX(), midY}, {box.MaxX(), midY + a});
        break;
      // A corner arrow's base cuts across the corner, from a point along one edge to the same
      // distance down the other.
      case kArrowTopLeft:
        triangle({box.X() + a, box.Y()}, {dirtyRect.X(), dirtyRect.Y()}, {box.X(), box.Y() + a});
        break;
      case kArrowTopRight:
        triangle({box.MaxX() - a, box.Y()}, {dirtyRect.MaxX(), dirtyRect.Y()},
                 {box.MaxX(), box.Y() + a});
        break;
      case kArrowBottomLeft:
        triangle({box.X() + a, box.MaxY()}, {dirtyRect.X(), dirtyRect.MaxY()},
                 {box.X(), box.MaxY() - a});
        break;
      case kArrowBottomRight:
        triangle({box.MaxX() - a, box.MaxY()}, {dirtyRect.MaxX(), dirtyRect.MaxY()},
                 {box.MaxX(), box.MaxY() - a});
        break;
      default:
        break;
    }
  };
  buildPath();
  canvas.SetFillColor(gfx::Color{0.92157, 0.92157, 0.92157, 1});
  canvas.FillPath();
  // Built anew for the outline, so the stroke does not depend on the path outliving FillPath.
  buildPath();
  canvas.SetStrokeColor(appkit::GetSystemColor(appkit::SystemColor::kControlShadow));
  canvas.SetLineWidth(1);
  canvas.StrokePath();
}
