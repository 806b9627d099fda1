#include "gui/messages/bubble_tips.h"

#include "gui/binding/view_binding.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/window.h"

namespace {

LBubbleTipServices* g_services = nullptr;

// The shape of a bubble tip among the tooltip panel's shapes.
constexpr int kBubbleTipShape = 1;

bool Usable(LMacWindow* window) {
  return window && IsViewAttached(window->GetView()) && !window->closing && g_services;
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

void HideBubbleTip(LMacWindow* window, BubbleTip* bubble) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!Usable(window) || !bubble->tooltip)
    return;
  bubble->ownerView = nullptr;
  static_cast<LBubbleTipPanel*>(bubble->tooltip)->Hide();
}

void ShowBubbleTip(LMacWindow* window, BubbleTip* bubble, int id, const char* text) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!Usable(window))
    return;
  if (!bubble->tooltip) {
    LBubbleTipPanel* panel = g_services->CreatePanel("", kBubbleTipShape);
    panel->bubble = bubble;
    window->AddChild(panel);
    bubble->tooltip = panel;
  }
  auto* panel = static_cast<LBubbleTipPanel*>(bubble->tooltip);
  panel->Hide();
  bubble->ownerView = window->GetControlView(id);
  if (!bubble->ownerView)
    return;
  appkit::Window* native = window->GetView()->GetWindow();
  if (native && panel->NativeWindow())
    native->AddChildWindow(panel->NativeWindow());
  panel->SetText(text);
  if (window->IsWindowVisible()) {
    panel->MoveToControl(bubble->ownerView);
    panel->Show();
  } else {
    panel->Hide();
  }
}

void ShowBubbleTipAt(LMacWindow* window, BubbleTip*, int id, const char* text, int x, int y) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!Usable(window))
    return;
  g_services->ShowAt(window, id, text, g_services->ControlToScreen(window, x, y));
}
