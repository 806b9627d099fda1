/*
 * Paints an open menu from a layout measured once, when the view is made. The constructor sizes
 * the view from that layout, SetHighlighted stores a row index and asks for a redraw, and DrawRect
 * goes through the layout's rows in order, painting each from its background up to its key glyphs.
 * The highlighted index counts the layout's rows, separators included, so both must come from the
 * same layout.
 */
#include "platform/appkit/menu_view.h"

#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/system_colors.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"

namespace appkit {
namespace {

const gfx::Color kMenuHighlightText = gfx::Color::FromRgba8(0xFF, 0xFF, 0xFF);

// Draws text vertically centred in the row, from `left`, or ending at `right` when aligned right.
void DrawRowText(gfx::Canvas& canvas,
                 const std::string& text,
                 const gfx::Rect& row,
                 double left,
                 const gfx::Color& color,
                 bool alignRight,
                 const gfx::Font* font = nullptr,
                 double baselineOffset = 0) {
  gfx::TextLayout layout(text, font ? *font : gfx::Font::SystemFont(kMenuFontSizePt));
  const gfx::Size size = layout.Measure();
  // When aligned right, `left` is the edge the text ends at: with `left` 200 and a text 30 wide,
  // drawing starts at 170.
  const double x = alignRight ? left - size.width : left;
  canvas.DrawText(
      layout, gfx::Point{x, row.Y() + (row.Height() - size.height) / 2 - baselineOffset}, color);
}

// The source rectangle covers the whole image, so it is scaled to the box whatever its
// proportions.
void DrawImageInBox(gfx::Canvas& canvas, const gfx::Image& image, const gfx::Rect& box) {
  if (image.IsEmpty())
    return;
  canvas.DrawImage(image, box, gfx::Rect(0, 0, image.Width(), image.Height()), 1.0);
}

}  // namespace

// The layout is computed twice because the base class needs the size before the layout_ member
// exists.
MenuView::MenuView(Menu& menu)
    : View(gfx::Rect(gfx::Point(), MenuLayout(menu).Size())), menu_(menu), layout_(menu) {
  SetFlipped(true);
}

std::string MenuView::InspectionText() const {
  return menu_.Title();
}

void MenuView::SetHighlighted(int row) {
  // Setting the same row again costs no redraw.
  if (row == highlighted_)
    return;
  highlighted_ = row;
  SetNeedsDisplay(true);
}

void MenuView::DrawRect(gfx::Canvas& canvas, const gfx::Rect&) {
  canvas.SetFillColor(GetSystemColor(SystemColor::kControlShadow));
  canvas.FillRect(Bounds());
  canvas.SetFillColor(GetSystemColor(SystemColor::kControlBackground));
  // The inset leaves a one-point frame in the shadow colour; separators and the highlight start at
  // 1 and are 2 narrower to keep off it.
  canvas.FillRect(Bounds().Inset(1, 1));
  const auto& rows = layout_.Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    const MenuItem& item = *rows[i].item;
    const gfx::Rect& row = rows[i].rect;
    if (item.IsSeparatorItem()) {
      canvas.SetFillColor(GetSystemColor(SystemColor::kSeparator));
      canvas.FillRect(gfx::Rect(1, row.MidY(), row.Width() - 2, 1));
      continue;
    }
    // A disabled row can hold the highlighted index but is still drawn as plain and dimmed.
    const bool highlighted = static_cast<int>(i) == highlighted_ && item.IsEnabled();
    if (highlighted) {
      canvas.SetFillColor(GetSystemColor(SystemColor::kControlAccent));
      canvas.FillRect(gfx::Rect(1, row.Y(), row.Width() - 2, row.Height()));
    }
    const gfx::Color color =
        highlighted ? kMenuHighlightText
                    : GetSystemColor(item.IsEnabled() ? SystemColor::kControlText
                                                      : SystemColor::kDisabledControlText);
    const double imageTop = row.Y() + (row.Height() - kMenuImageSizePt) / 2;
    // State: the state image when the item has one, else a mark.
    const auto& stateImage = item.State() == kOnState    ? item.OnStateImage()
                             : item.State() == kOffState ? item.OffStateImage()
                                                         : nullptr;
    // A state that is neither on nor off never takes an image and gets the dash; off without an
    // image draws nothing.
    if (stateImage) {
      DrawImageInBox(canvas, *stateImage,
                     gfx::Rect(4, imageTop, kMenuImageSizePt, kMenuImageSizePt));
    } else if (item.State() != kOffState) {
      DrawRowText(canvas, item.State() == kOnState ? "\u2713" : "\u2013", row, 6, color, false);
    }
    if (item.GetImage())
      DrawImageInBox(canvas, *item.GetImage(),
                     gfx::Rect(kMenuStateColumnPt, imageTop, kMenuImageSizePt, kMenuImageSizePt));
    DrawRowText(canvas, item.Title(), row, layout_.TitleLeft(), color, false, item.TitleFont(),
                item.TitleBaselineOffset());
    // The right edge moves in by the arrow column for a submenu, so key glyphs never overlap the
    // arrow.
    double right = row.Width() - kMenuRightMarginPt;
    if (item.HasSubmenu()) {
      DrawRowText(canvas, "\u25B8", row, right, color, true);
      right -= kMenuArrowColumnPt;
    }
    const std::string keys = KeyEquivalentGlyphs(item);
    if (!keys.empty())
      DrawRowText(canvas, keys, row, right, color, true);
  }
}

}  // namespace appkit
