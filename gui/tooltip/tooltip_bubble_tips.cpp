/*
 * Connects the bubble-tip interface to LCocoaTooltipImpl: the installed service makes a panel on
 * request, and that panel forwards its calls to the tooltip window it holds.
 */
#include "gui/tooltip/tooltip_bubble_tips.h"

#include <memory>
#include <string>

#include "gui/messages/bubble_tips.h"
#include "gui/tooltip/tooltip_impl.h"

namespace {

// A window's tip panel, owned by the window's helper list.
class TooltipBubblePanel : public LBubbleTipPanel {
 public:
  TooltipBubblePanel(const char* text, bool bubbleShape)
      : tip_(std::make_shared<LCocoaTooltipImpl>(text ? text : "", bubbleShape)) {}
  ~TooltipBubblePanel() override {
    // Detached before closing, so that the parent does not keep a closed window among its
    // children.
    if (appkit::Window* parent = tip_->ParentWindow())
      parent->RemoveChildWindow(tip_.get());
    tip_->Close();
  }
  appkit::Window* NativeWindow() override { return tip_.get(); }
  void SetText(const char* text) override { tip_->setText(text ? text : ""); }
  void MoveToScreenPixel(gfx::Point pixels) override { tip_->moveToScreenPixel(pixels); }
  void Show() override { tip_->show(); }
  void Hide() override { tip_->hide(); }

 private:
  std::shared_ptr<LCocoaTooltipImpl> tip_;
};

class TooltipBubbleTipServices : public LBubbleTipServices {
 public:
  LBubbleTipPanel* CreatePanel(const char* text, int shape) override {
    return new TooltipBubblePanel(text, shape != 0);
  }
};

}  // namespace

void InstallTooltipBubbleTips() {
  // Static because Install() is given its address, which must stay valid after this function
  // returns.
  static TooltipBubbleTipServices services;
  LBubbleTipServices::Install(&services);
}
