#include "app/controllers/button_detection_page.h"

#include <cstdio>

#include "controllers/device/inp_dev_device.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/wizard/wizard.h"

ButtonDetectionPage::ButtonDetectionPage(std::unique_ptr<LInpDevDevice>& device)
    : device_(device) {}

ButtonDetectionPage::~ButtonDetectionPage() = default;

void ButtonDetectionPage::CreateControls(LWindow* window, intptr_t, intptr_t, intptr_t) {
  CreateStaticText(window, kPromptId, "", LStaticTextFormat{}, 18, 10, 572, 21);
}

void ButtonDetectionPage::OnPageActivate() {
  LInpDevDevice& device = *device_;
  const uint64_t count = device.ButtonCount();
  device.customMasks.assign(count, 0);
  EnableBackAndNext(false);  // Back stays enabled
  // A device that does not open leaves the page waiting; the user may go back.
  (void)device.Open(true, true);
  learner_.Start(count, device.Status().mask);
  active_ = true;
  ShowPrompt();
  if (learner_.Complete())
    EnableBackAndNext(true);  // nothing to learn
  else
    SetTimer(kLookTimer, kLookIntervalMs);
}

void ButtonDetectionPage::OnPageDeactivate() {
  active_ = false;
  KillTimer(kLookTimer);
  device_->Close();
}

void ButtonDetectionPage::OnDestroy() {
  KillAll();
  LWizardPage::OnDestroy();
}

void ButtonDetectionPage::OnTimer(int32_t id) {
  if (id != kLookTimer || !active_)
    return;
  Look();
  if (active_ && !learner_.Complete())
    SetTimer(kLookTimer, kLookIntervalMs);
}

void ButtonDetectionPage::Look() {
  LInpDevDevice& device = *device_;
  const bool completed = learner_.Look(device.Status().mask);
  device.customMasks = learner_.Masks();
  ShowPrompt();
  if (!completed)
    return;
  EnableBackAndNext(true);
  if (wizard && wizard->IsLive())
    wizard->Next();
}

void ButtonDetectionPage::ShowPrompt() {
  char text[128];
  if (learner_.Complete())
    return;
  if (learner_.WaitingForRelease())
    std::snprintf(text, sizeof text, "Please release all buttons / pedals");
  else
    std::snprintf(text, sizeof text, "Please press controller button / pedal: %lu of %lu",
                  static_cast<unsigned long>(learner_.Index() + 1),
                  static_cast<unsigned long>(learner_.Masks().size()));
  SetStaticText(this, kPromptId, text);
}
