/*
 * Turns a wizard page into the host of a long main-thread job. Activation clears the cancel flag
 * and arms a zero-delay timer, whose callback calls Run; the modal wait that Run polls through is
 * begun on the wizard's window. Leaving the page raises the flag first and ends the wait second.
 * Text and progress updates find their controls by the ids fixed in the constructor.
 */
#include "gui/wizard/wizard_progress_page.h"

#include <cstring>

#include "gui/byid/control_access.h"
#include "gui/controls/progress_bar.h"
#include "gui/messages/message_box.h"
#include "gui/window/window_content_view.h"
#include "gui/wizard/wizard.h"

namespace {

constexpr char kProgramTitle[] = "Tarvel";

// Id 0 counts as a real id and passes through. The third line skips this helper, because
// kDefaultId there means that the page has no such line.
uint32_t OrDefault(uint32_t id, uint32_t fallback) {
  return id == LWizardProgressPage::kDefaultId ? fallback : id;
}

}  // namespace

LWizardProgressPage::LWizardProgressPage(uint32_t firstLine,
                                         uint32_t secondLine,
                                         uint32_t thirdLine,
                                         uint32_t progressBar)
    : firstLineId(OrDefault(firstLine, kFirstLineId)),
      secondLineId(OrDefault(secondLine, kSecondLineId)),
      thirdLineId(thirdLine),
      progressBarId(OrDefault(progressBar, kProgressBarId)) {}

LWizardProgressPage::~LWizardProgressPage() {
  if (SessionForTesting())
    End();
}

void LWizardProgressPage::ShowMessage(const char* text) {
  ::ShowMessage(this, text, kProgramTitle);
}

void LWizardProgressPage::SetLineText(const char* text, int line) {
  uint32_t id = 0;
  if (line == 0)
    id = firstLineId;
  else if (line == 1)
    id = secondLineId;
  else if (line == 2 && thirdLineId != kDefaultId)
    id = thirdLineId;
  else
    return;
  SetStaticText(this, static_cast<int>(id), text);
  EnableControl(this, static_cast<int>(id), true);
}

void LWizardProgressPage::SetBarIndeterminate(bool on) {
  appkit::View* view = GetControlView(static_cast<int32_t>(progressBarId));
  // The class name stands in for a checked cast: a missing control or one of another class is
  // skipped.
  if (view && std::strcmp(view->ClassName(), "LCocoaProgressBarImpl") == 0)
    static_cast<LCocoaProgressBarImpl*>(view)->enableIndeterminate(on);
}

// A fraction of 0.25 sets the bar to 25. Nothing is clamped here, so the caller keeps the range.
void LWizardProgressPage::SetProgress(double fraction) {
  appkit::View* view = GetControlView(static_cast<int32_t>(progressBarId));
  if (view && std::strcmp(view->ClassName(), "LCocoaProgressBarImpl") == 0)
    static_cast<LCocoaProgressBarImpl*>(view)->setDoubleValue(fraction * 100);
}

void LWizardProgressPage::SetIndeterminate() {
  SetBarIndeterminate(true);
}

void LWizardProgressPage::ClearIndeterminate() {
  SetBarIndeterminate(false);
}

void LWizardProgressPage::OnTimer(int32_t id) {
  if (id == kRunTimerId)
    Run();
}

void LWizardProgressPage::OnInit() {
  // The text under the stock third id is emptied even when no third line was configured, but
  // enabling is touched only for a configured one.
  const uint32_t third = thirdLineId == kDefaultId ? kThirdLineId : thirdLineId;
  for (uint32_t id : {firstLineId, secondLineId, third})
    SetStaticText(this, static_cast<int>(id), "");
  EnableControl(this, static_cast<int>(firstLineId), false);
  EnableControl(this, static_cast<int>(secondLineId), false);
  if (thirdLineId != kDefaultId)
    EnableControl(this, static_cast<int>(thirdLineId), false);
}

void LWizardProgressPage::OnPageActivate() {
  if (!GetView() || !GetView()->GetWindow())
    return;
  // A previous visit left the flag set, and Run would see itself cancelled at its first poll if it
  // stayed so.
  ClearDone();
  SetTimer(kRunTimerId, 0);
}

void LWizardProgressPage::OnPageDeactivate() {
  SetDone();
  EndModalWait();
}

bool LWizardProgressPage::CanCancel(uint32_t /*command*/) {
  SetDone();
  return true;
}

void LWizardProgressPage::OnDestroy() {
  KillAll();
}

void LWizardProgressPage::BeginModalWait() {
  // The window must be chosen before Begin.
  SetWindow(wizard);
  Begin();
}

void LWizardProgressPage::EndModalWait() {
  End();
}
