#include "gui/messages/bubble_tips.h"

#include "gui/binding/view_binding.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/screen_coordinates.h"
#include "platform/appkit/tab_view.h"
#include "platform/appkit/window.h"

namespace {

LBubbleTipServices* g_services = nullptr;

// The plain tooltip shape, with which a bubble tip's panel is made.
constexpr int kBubbleTipShape = 0;

// A tip is shown only for a window whose view is in a superview and which is not closing.
bool Usable(LMacWindow* window, BubbleTip* slot) {
  return window && slot && IsViewAttached(window->GetView()) && !window->closing;
}

// Keeps the slot's panel a child window above the window.
void AttachAsChild(LMacWindow* window, LBubbleTipPanel* panel) {
  appkit::Window* native = window->GetView()->GetWindow();
  if (native && panel->NativeWindow() && panel->NativeWindow()->ParentWindow() != native)
    native->AddChildWindow(panel->NativeWindow());
}

}  // namespace

LBubbleTipPanel::~LBubbleTipPanel() {
  if (bubble) {
    bubble->tooltip = nullptr;
    bubble->ownerView = nullptr;
  }
}

LBubbleTipServices* LBubbleTipServices::Installed() {
  return g_services;
}

void LBubbleTipServices::Install(LBubbleTipServices* services) {
  g_services = services;
}

void LWindow::ShowBubbleTip(LMacWindow* window, BubbleTip* slot, const char* text, int x, int y) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!Usable(window, slot))
    return;
  if (!slot->tooltip) {
    if (!g_services)
      return;
    LBubbleTipPanel* panel = g_services->CreatePanel("", kBubbleTipShape);
    panel->bubble = slot;
    window->AddChild(panel);
    slot->tooltip = panel;
    slot->ownerView = window->GetView();
  }
  auto* panel = static_cast<LBubbleTipPanel*>(slot->tooltip);
  AttachAsChild(window, panel);
  panel->SetText(text ? text : "");
  ShowBubbleTipAt(window, slot, x, y);
}

void LWindow::ShowBubbleTipAt(LMacWindow* window, BubbleTip* slot, int x, int y) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!Usable(window, slot) || !slot->tooltip)
    return;
  auto* panel = static_cast<LBubbleTipPanel*>(slot->tooltip);
  AttachAsChild(window, panel);
  if (!IsVisible(window)) {
    panel->Hide();
    return;
  }
  panel->MoveToScreenPixel(gfx::Point{static_cast<double>(x), static_cast<double>(y)});
  panel->Show();
}

void LWindow::HideBubbleTip(LMacWindow* window, BubbleTip* slot) {
  APPKIT_CHECK_MAIN_THREAD();
  if (Usable(window, slot) && slot->tooltip)
    static_cast<LBubbleTipPanel*>(slot->tooltip)->Hide();
}

gfx::Point LWindow::GetControlScreenRect(LMacWindow* window,
                                         appkit::View* control,
                                         gfx::Point point) {
  APPKIT_CHECK_MAIN_THREAD();
  appkit::Window* native = control ? control->GetWindow() : nullptr;
  if (!window || !native)
    return gfx::Point{};
  const double scale = window->BackingScale();
  const gfx::Point inWindow =
      control->ConvertPointToView(gfx::Point{point.x / scale, point.y / scale}, nullptr);
  return appkit::ScreenPointToDesktopPixels(native->ConvertPointToScreen(inWindow));
}

void ShowBubbleTip(LMacWindow* window, BubbleTip* slot, int id, const char* text) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!window || !slot)
    return;
  LWindow::HideBubbleTip(window, slot);
  appkit::View* control = window->GetControlView(id);
  if (!control)
    return;
  // A control on a tab not shown (a sheet's page, or a page nested in one) is brought forward,
  // so that the tip shows beside it.
  appkit::RevealInTabViews(control);
  const double scale = window->BackingScale();
  // The part of the control that shows: a list's rows may reach far below its scroll view.
  gfx::Rect bounds = control->VisibleRect();
  if (bounds.IsEmpty())
    bounds = control->Bounds();
  const gfx::Point belowMiddle{bounds.MidX() * scale,
                               (control->IsFlipped() ? bounds.MaxY() : bounds.Y()) * scale};
  const gfx::Point at = LWindow::GetControlScreenRect(window, control, belowMiddle);
  LWindow::ShowBubbleTip(window, slot, text, static_cast<int>(at.x), static_cast<int>(at.y));
  if (slot->tooltip)
    slot->ownerView = control;
}
