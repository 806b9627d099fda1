/*
 * Builds and lays out the progress window from character metrics, so its proportions follow the
 * font. Build fixes the client size and shows the window; OnInit places the controls within that
 * size. Requests to end or close the window are passed to the task as a cancel.
 */
#include "gui/modal/progress_window.h"

#include "core/threads/progress_task.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/commands/command_ids.h"
#include "gui/controls/image_control.h"
#include "gui/images/resource_image.h"
#include "gui/layout/button_row.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/window.h"
#include "platform/appkit/window_constants.h"

namespace {

int Round(double value) {
  return static_cast<int>(value + 0.5);
}

constexpr char kAppLabel[] = "Tarvel, by the Tarvel developers";

}  // namespace

void LProgressWindow::Build(appkit::View* parentView) {
  APPKIT_CHECK_MAIN_THREAD();
  CreateNativeWindow(1, 1, appkit::kWindowStyleTitled, /*isPanel=*/true, parentView);
  if (!window)
    return;
  const double cw = charWidthPixels, ch = charHeightPixels;
  // OnInit lays out against these two members, so they must be set before Show. With cw 8 and ch
  // 16 the client area is 440 by 120 pixels, and the extra line adds 9 + 20 for a height of 149.
  clientWidth_ = Round(55 * cw);
  clientHeight_ = Round(7.5 * ch);
  if (task_->HasExtraLine())
    clientHeight_ += Round(0.59 * ch) + Round(1.23 * ch);
  // Layout is in pixels, while the native content size is divided by the backing scale: at scale
  // 2, 440 pixels become 220.
  const double scale = BackingScale();
  window->SetContentSize(gfx::Size{clientWidth_ / scale, clientHeight_ / scale});
  SetTitle(task_->Title());
  window->SetLevel(appkit::WindowLevelForKey(appkit::kModalPanelWindowLevelKey));
  Show(/*centreMode=*/2, /*showFlag=*/true);
}

void LProgressWindow::OnInit() {
  const double cw = charWidthPixels, ch = charHeightPixels;
  const int leftMargin = Round(1.25 * cw);
  const int icon = Round(64 * BackingScale());
  const int lineHeight = Round(1.23 * ch);
  const int top = Round(0.94 * ch);
  const int gap = Round(0.59 * ch);

  CreateImageControl(this, kProgressIconId, Round(2 * cw), top, icon, icon);
  if (auto* image = static_cast<LCocoaImageControlImpl*>(GetControlView(kProgressIconId)))
    image->setImageWithResourceImage(LoadResourceImageId(task_->IconId()));

  // With cw 8 and scale 1 the text starts at 64 + 10 + 16 = 90 and is 440 - 10 - 64 - 32 = 334
  // wide, so it ends at 424 and leaves 2 cw on the right.
  const int textX = icon + leftMargin + Round(2 * cw);
  const int textWidth = clientWidth_ - leftMargin - icon - Round(4 * cw);
  int y = top;
  for (int id : {kProgressLine0Id, kProgressLine1Id}) {
    CreateStaticText(this, id, "", LStaticTextFormat{}, 0, 0, 0, 0);
    MoveControl(this, id, textX, y, textWidth, lineHeight);
    y += lineHeight;
  }
  // With ch 16 the status lines sit at 15 and 35, which puts the bar at 64 with height 6 and the
  // extra line at 79.
  y += gap;
  const int barHeight = Round(0.35 * ch);
  CreateProgressBar(this, kProgressBarId, 0, 0, 0);
  MoveControl(this, kProgressBarId, textX, y, textWidth, barHeight);
  if (task_->HasExtraLine()) {
    CreateStaticText(this, kProgressExtraLineId, "", LStaticTextFormat{}, 0, 0, 0, 0);
    MoveControl(this, kProgressExtraLineId, textX, y + barHeight + gap, textWidth, lineHeight);
  }

  // Created without a size; LayoutButtonRow places it afterwards, so the button must exist before
  // that call.
  CreatePushButton(this, static_cast<int>(kCommandCancel), "Cancel", 0, 0, 0, 0);
  SetCancelButton(this, static_cast<int>(kCommandCancel));
  LayoutButtonRow(this, 0, 0, 0, clientWidth_, clientHeight_);

  CreateStaticText(this, kProgressAppLabelId, kAppLabel, LStaticTextFormat{}, 0, 0, 0, 0);
  // Measured from the bottom edge, so the label moves down with the taller window: 85 at height
  // 120, 114 at 149.
  const int rowY = clientHeight_ - lineHeight - top;
  MoveControl(this, kProgressAppLabelId, textX, rowY, GetTextWidth(this, kProgressAppLabelId),
              lineHeight);
}

// The code is ignored because the run's result comes from the operation, not from how the window
// was ended.
void LProgressWindow::EndDialog(int) {
  task_->Cancel();
}

void LProgressWindow::Close() {
  task_->Cancel();
}
