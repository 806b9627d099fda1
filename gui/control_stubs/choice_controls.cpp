/*
 * Measures, draws and handles input for a command-link button with an arrow, a bold title and an
 * optional smaller note under it. Measuring and drawing repeat the same layout from shared fonts
 * and constants, so a change to one must be made in the other or the text stops fitting. A click
 * and the Return key both end in sending the button's tag as a command to its window.
 */
#include "gui/control_stubs/choice_controls.h"

#include <algorithm>
#include <cmath>

#include "gui/commands/command_delivery.h"
#include "platform/appkit/event.h"
#include "platform/appkit/key_codes.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/text_layout.h"

namespace {

// The command-link button's measures, in points.
constexpr double kLinkPadding = 10;
// The column kept for the arrow; title and note both start at 10 + 26 = 36 points from the left
// edge.
constexpr double kLinkArrowWidth = 26;
constexpr double kLinkNoteGap = 2;

gfx::Font LinkTitleFont() {
  return gfx::Font::BoldSystemFont(gfx::kSystemFontSize);
}

gfx::Font LinkNoteFont() {
  return gfx::Font::SystemFont(gfx::kSmallSystemFontSize);
}

}  // namespace

// A title of 100 by 16 with a note of 140 by 13 gives 140 + 26 + 20 = 186 wide and 16 + 2 + 13 +
// 20 = 51 high. Rounding up keeps fractional text sizes from being cut.
gfx::Size LCocoaCommandLinkButton::preferredSize() const {
  const gfx::Size titleSize = gfx::TextLayout(title, LinkTitleFont()).Measure();
  gfx::Size size{titleSize.width, titleSize.height};
  if (!note.empty()) {
    const gfx::Size noteSize = gfx::TextLayout(note, LinkNoteFont()).Measure();
    size.width = std::max(size.width, noteSize.width);
    size.height += kLinkNoteGap + noteSize.height;
  }
  return gfx::Size{std::ceil(size.width + kLinkArrowWidth + 2 * kLinkPadding),
                   std::ceil(size.height + 2 * kLinkPadding)};
}

void LCocoaCommandLinkButton::MouseUp(const appkit::Event& event) {
  LCocoaViewBase::MouseUp(event);
  // A null view means window coordinates. Releasing outside the bounds sends nothing, so a press
  // can be cancelled by dragging away.
  const gfx::Point at = ConvertPointFromView(event.LocationInWindow(), nullptr);
  if (IsEnabled() && Bounds().Contains(at))
    SendCommand(*this, static_cast<uint32_t>(Tag()), 0, llibWindow());
}

bool LCocoaCommandLinkButton::PerformKeyEquivalent(const appkit::Event& event) {
  // Only a bare Return or Enter counts; with Shift held, for example, the event goes on to the
  // base class.
  const uint64_t held = event.ModifierFlags() & appkit::kDeviceIndependentModifierMask;
  const bool isReturn =
      event.KeyCode() == appkit::kKeyReturn || event.KeyCode() == appkit::kKeyKeypadEnter;
  if (isDefault && isReturn && held == 0 && IsEnabled() && !IsHiddenOrHasHiddenAncestor()) {
    SendCommand(*this, static_cast<uint32_t>(Tag()), 0, llibWindow());
    return true;
  }
  return LCocoaViewBase::PerformKeyEquivalent(event);
}

void LCocoaCommandLinkButton::DrawRect(gfx::Canvas& canvas, const gfx::Rect&) {
  const gfx::Rect bounds = Bounds();
  canvas.SetFillColor(isDefault ? gfx::Color::FromRgba8(0xE4, 0xEE, 0xFB)
                                : gfx::Color::FromRgba8(0xF6, 0xF6, 0xF6));
  canvas.BeginPath();
  canvas.AddRoundedRect(bounds.Inset(0.5, 0.5), 5, 5);
  canvas.FillPath();
  const gfx::Color accent = gfx::Color::FromRgba8(0, 0x7A, 0xFF);
  gfx::TextLayout arrow("\u2192", LinkTitleFont());
  canvas.DrawText(arrow, gfx::Point{bounds.X() + kLinkPadding, bounds.Y() + kLinkPadding}, accent);
  const double x = bounds.X() + kLinkPadding + kLinkArrowWidth;
  gfx::TextLayout titleLayout(title, LinkTitleFont());
  canvas.DrawText(titleLayout, gfx::Point{x, bounds.Y() + kLinkPadding}, accent);
  if (!note.empty()) {
    gfx::TextLayout noteLayout(note, LinkNoteFont());
    canvas.DrawText(
        noteLayout,
        gfx::Point{x, bounds.Y() + kLinkPadding + titleLayout.Measure().height + kLinkNoteGap},
        gfx::Color::FromRgba8(0x60, 0x60, 0x60));
  }
}
