#include "gui/tooltip/tooltip_bubble_tips.h"

#include <memory>
#include <string>

#include "gui/messages/bubble_tips.h"
#include "gui/tooltip/tooltip_impl.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/screen_coordinates.h"

namespace {

// A window's tip panel, owned by the window's helper list.
class TooltipBubblePanel : public LBubbleTipPanel {
 public:
  TooltipBubblePanel(const char* text, bool bubbleShape)
      : tip_(std::make_shared<LCocoaTooltipImpl>(text ? text : "", bubbleShape)) {}
  ~TooltipBubblePanel() override {
    if (appkit::Window* parent = tip_->ParentWindow())
      parent->RemoveChildWindow(tip_.get());
    tip_->Close();
  }
  appkit::Window* NativeWindow() override { return tip_.get(); }
  void SetText(const char* text) override { tip_->setText(text ? text : ""); }
  void MoveToControl(appkit::View* control) override { tip_->moveToControl(control); }
  void Show() override { tip_->show(); }
  void Hide() override { tip_->hide(); }
  LCocoaTooltipImpl& Tip() { return *tip_; }

 private:
  std::shared_ptr<LCocoaTooltipImpl> tip_;
};

class TooltipBubbleTipServices : public LBubbleTipServices {
 public:
  LBubbleTipPanel* CreatePanel(const char* text, int shape) override {
    return new TooltipBubblePanel(text, shape != 0);
  }
  gfx::Point ControlToScreen(LMacWindow* window, int x, int y) override {
    return appkit::ScreenPointToDesktopPixels(window->ClientPointToScreen(x, y));
  }
  void ShowAt(LMacWindow* window, int id, const char* text, gfx::Point screenPixels) override {
    BubbleTip& bubble = window->bubbleTip;
    if (!bubble.tooltip) {
      LBubbleTipPanel* panel = CreatePanel("", 1);
      panel->bubble = &bubble;
      window->AddChild(panel);
      bubble.tooltip = panel;
    }
    auto* panel = static_cast<TooltipBubblePanel*>(bubble.tooltip);
    bubble.ownerView = window->GetControlView(id);
    if (appkit::Window* native = window->GetView()->GetWindow())
      native->AddChildWindow(panel->NativeWindow());
    panel->SetText(text);
    if (!window->IsWindowVisible()) {
      panel->Hide();
      return;
    }
    panel->Tip().moveToScreenPixel(screenPixels);
    panel->Show();
  }
};

}  // namespace

void InstallTooltipBubbleTips() {
  static TooltipBubbleTipServices services;
  LBubbleTipServices::Install(&services);
}
