/*
 * Draws the undock icon over the video and turns mouse input on the pane into events for the owner
 * window. Painting stores the icon's rectangle and the mouse handlers test against it, so nothing
 * hits the icon before the first overlay paint. The hover state picks the opacity and decides when
 * the label goes up or down. Events reach the handler registered for the owner's view, so without
 * Attach they are dropped.
 */
#include "app/mainwindow/player/undock_link.h"

#include <cstring>
#include <optional>

#include "core/settings/split_test_flags.h"
#include "gui/commands/message_handlers.h"
#include "gui/cursors/program_cursor.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "platform/testing/scoped_restore.h"

namespace {

// An empty value means the split test has not been asked yet, which differs from a stored false.
std::optional<bool>& FeatureDecision() {
  static std::optional<bool> decision;
  return decision;
}

}  // namespace

UndockLinkControl::~UndockLinkControl() {
  HideLabel();
  icon_.Release();
}

bool UndockLinkControl::FeatureOn() {
  std::optional<bool>& decision = FeatureDecision();
  if (!decision)
    decision = SplitTest::IsOn(kFeature);
  return *decision;
}

// The old value is kept even when it is empty, so after the restore the next FeatureOn asks the
// split test again. Nested overrides must end in reverse order.
ScopedRestore UndockLinkControl::SetFeatureForTesting(bool on) {
  std::optional<bool> old = FeatureDecision();
  FeatureDecision() = on;
  return ScopedRestore([old] { FeatureDecision() = old; });
}

void UndockLinkControl::Attach(LMacWindow* window, int id) {
  TVVideoDisplayControl::Attach(window, id);
  owner_ = window;
  controlId_ = static_cast<uint32_t>(id);
}

// At 7 pixels per character, 0.5 gives 3.5 + 0.5 = 4 and 2.5 gives 17.5 + 0.5 = 18. Without a
// window a width of 8 is assumed.
int UndockLinkControl::CharWidthsToPixels(double widths) const {
  const double cw = GetWindow() ? GetWindow()->charWidthPixels : 8.0;
  return static_cast<int>(widths * cw + 0.5);
}

void UndockLinkControl::DrawOverlay(LPaintContext& context, int width, int /*height*/) {
  if (!FeatureOn())
    return;
  const int a = CharWidthsToPixels(0.5);
  const int b = CharWidthsToPixels(2.5);
  // With a = 4, b = 18 and a width of 400 this gives left 378, top 4, right 396, bottom 22.
  iconRect_[0] = width - (a + b);
  iconRect_[1] = a;
  iconRect_[2] = width - a;
  iconRect_[3] = a + b;
  // The picture is loaded again when the character width changes the size. A failed load leaves
  // iconSize_ unchanged, so a later paint can try again.
  if ((icon_.IsEmpty() || iconSize_ != b) && icon_.LoadResourceNumbered(kIconResource, b, b))
    iconSize_ = b;
  const uint8_t opacity = hover_ ? kHoveredOpacity : kIdleOpacity;
  if (!icon_.IsEmpty()) {
    context.DrawImageInRect(icon_, iconRect_[0], iconRect_[1], b, b, true, opacity);
    return;
  }
  // Without the picture resource: on a dark square, a light frame with a smaller box in its
  // top-right corner (a window leaving its pane), so that the icon can still be found and clicked
  // on any picture.
  const LGuiColorAlpha light = LGuiColorAlpha::FromBytes(255, 255, 255, opacity);
  context.FillRect(iconRect_[0], iconRect_[1], b, b, LGuiColorAlpha::FromBytes(0, 0, 0, opacity));
  context.FrameRect(iconRect_[0] + 1, iconRect_[1] + 1, b - 2, b - 2, light);
  context.FillRect(iconRect_[0] + b / 2, iconRect_[1] + 2, b / 2 - 2, b / 2 - 2, light);
}

// Right and bottom are exclusive, so the initial all-zero rectangle contains no point.
bool UndockLinkControl::InIcon(int32_t x, int32_t y) const {
  return FeatureOn() && x >= iconRect_[0] && x < iconRect_[2] && y >= iconRect_[1] &&
         y < iconRect_[3];
}

void UndockLinkControl::OnMouseMove(int32_t x, int32_t y) {
  lastX_ = x;
  lastY_ = y;
  if (InIcon(x, y)) {
    SetPointingHandCursor();
    // Only the move that enters the icon shows the label and redraws; further moves inside change
    // nothing on screen.
    if (!hover_) {
      hover_ = true;
      const int a = CharWidthsToPixels(0.5);
      ShowLabel(kLabel, iconRect_[0] - a, iconRect_[3] + a);
      Redraw();
    }
    return;
  }
  RestoreArrowCursor();
  if (hover_) {
    LeaveIcon();
    Redraw();
  }
}

void UndockLinkControl::LeaveIcon() {
  hover_ = false;
  lastX_ = kNoPosition;
  lastY_ = kNoPosition;
  HideLabel();
}

void UndockLinkControl::OnMouseLeave() {
  LeaveIcon();
  RestoreArrowCursor();
}

void UndockLinkControl::OnLButtonDown(int32_t x, int32_t y) {
  if (InIcon(x, y))
    SendEvent(kEventUndock, 0, 0);
}

// Neither the feature nor the icon's rectangle is tested here, so this request works with the
// split test off.
void UndockLinkControl::OnLButtonDblClk(int32_t, int32_t) {
  SendEvent(kEventUndock, 0, 0);
}

void UndockLinkControl::OnRButtonUp(int32_t x, int32_t y) {
  if (FeatureOn())
    SendEvent(kEventExternalMenu, static_cast<uint64_t>(x), static_cast<uint64_t>(y));
}

void UndockLinkControl::SendEvent(uint32_t eventId, uint64_t data1, uint64_t data2) {
  if (!owner_ || !owner_->GetView())
    return;
  LCommandHandlerList& handlers = LCommandHandlerList::Shared();
  // Serial 0 means no handler is registered for the view, and the event is dropped.
  const uint64_t serial = handlers.FindSerialByView(owner_->GetView());
  if (serial != 0)
    handlers.Dispatch(serial, eventId, data1, data2);
}

void UndockLinkControl::ShowLabel(const char* text, int32_t x, int32_t y) {
  appkit::View* drawing = DrawingView();
  if (!owner_ || !drawing)
    return;
  const gfx::Point at = LWindow::GetControlScreenRect(
      owner_, drawing, gfx::Point{static_cast<double>(x), static_cast<double>(y)});
  const int sx = static_cast<int>(at.x);
  const int sy = static_cast<int>(at.y);
  // The comparison uses pane coordinates, so a label already up is placed again at its current
  // screen point, even if the window has moved, without being counted as a new show.
  if (labelShown_ && labelX_ == x && labelY_ == y && std::strcmp(labelText_, text) == 0) {
    LWindow::ShowBubbleTipAt(owner_, &label_, sx, sy);
    return;
  }
  // At most 259 characters are copied; the last byte stays zero from the initialiser and ends the
  // text.
  std::strncpy(labelText_, text, sizeof labelText_ - 1);
  labelX_ = x;
  labelY_ = y;
  labelShown_ = true;
  ++labelShows_;
  LWindow::ShowBubbleTip(owner_, &label_, labelText_, sx, sy);
}

void UndockLinkControl::HideLabel() {
  if (labelShown_ && owner_)
    LWindow::HideBubbleTip(owner_, &label_);
  labelShown_ = false;
}
