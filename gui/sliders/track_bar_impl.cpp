/*
 * Turns the slider's own action into the value command, and puts the press and release commands
 * around the platform's mouse tracking.
 */
#include "gui/sliders/track_bar_impl.h"

#include <memory>

#include "gui/byid/command_keys.h"
#include "gui/commands/command_delivery.h"
#include "gui/views/key_equivalents.h"

namespace {

constexpr char kChangedAction[] = "trackBarChanged:";
constexpr int kTickMarks = 10;

}  // namespace

LCocoaTrackBarImpl::LCocoaTrackBarImpl(const gfx::Rect& rect, LMacWindow* window)
    : appkit::Slider(rect), pWindow(window) {
  // Must be this cell class, because sliderCell() casts the cell to it unchecked.
  SetCell(std::make_unique<LCocoaSliderCellImpl>());
  SetNumberOfTickMarks(kTickMarks);
  SetAction(kChangedAction);
  SetTarget(this);
}

void LCocoaTrackBarImpl::trackBarChanged() {
  if (!pWindow)
    return;
  // The bubble is updated first, so the window's command handler already finds the new value in
  // it.
  if (showToolTip())
    sliderCell().updatetooltip();
  SendCommandWithKey(*this, &kTrackBarMovingKey, pWindow);
}

bool LCocoaTrackBarImpl::RespondsToAction(std::string_view action) const {
  return action == kChangedAction;
}

void LCocoaTrackBarImpl::PerformAction(std::string_view action, appkit::Responder* /*sender*/) {
  if (action == kChangedAction)
    trackBarChanged();
}

void LCocoaTrackBarImpl::MouseDown(const appkit::Event& event) {
  if (!IsEnabled())
    return;
  // A command handler may remove the slider from its superview; this reference keeps it alive
  // until the release has been sent.
  std::shared_ptr<appkit::View> hold = shared_from_this();
  LoseEditControlFocus(*this);
  SendCommandWithKey(*this, &kTrackBarPressKey, pWindow);
  appkit::Slider::MouseDown(event);
  SendCommandWithKey(*this, &kTrackBarReleasedKey, pWindow);
}

void LCocoaTrackBarImpl::DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) {
  if (!VisibleRect().IsEmpty())
    appkit::Slider::DrawRect(canvas, dirtyRect);
}
