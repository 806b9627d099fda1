/*
 * Runs a wizard page that learns by polling which report mask each button produces. Activation
 * opens the device, starts the learner with the mask at rest and sets a timer. Each tick hands the
 * current mask to the learner, copies its masks to the device and updates the two texts, until the
 * last release moves the wizard on. Deactivation stops the timer and closes the device.
 */
#include "app/controllers/button_detection_page.h"

#include <cstdio>
#include <string>

#include "controllers/device/inp_dev_device.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/wizard/wizard.h"

ButtonDetectionPage::ButtonDetectionPage(std::unique_ptr<LInpDevDevice>& device)
    : device_(device) {}

ButtonDetectionPage::~ButtonDetectionPage() = default;

void ButtonDetectionPage::CreateControls(LWindow* window, intptr_t, intptr_t, intptr_t) {
  CreateStaticText(window, kPromptId, "", LStaticTextFormat{}, 18, 10, 572, 14);
  CreateStaticText(window, kDetectedId, "", LStaticTextFormat{}, 18, 26, 572, 14);
}

std::string DetectedButtonsText(const LInpDevDevice& device, uint64_t mask, uint64_t baseline) {
  // XOR also catches a bit that clears on a press. Mask 0x5 over baseline 0x1 leaves 0x4, so only
  // button 2 is named.
  const uint64_t changed = mask ^ baseline;
  std::string names;
  // Stops at 64 because shifting a 64-bit value further is undefined.
  for (uint64_t button = 0; button < device.ButtonCount() && button < 64; ++button) {
    if (!(changed & (uint64_t{1} << button)))
      continue;
    char name[260] = {};
    device.ButtonName(button, name);
    names += names.empty() ? "" : " + ";
    names += name;
  }
  char maskText[32];
  std::snprintf(maskText, sizeof maskText, "mask 0x%llX", static_cast<unsigned long long>(mask));
  if (names.empty())
    return std::string("Detected: ") + maskText;
  return "Detected: " + names + " (" + maskText + ")";
}

void ButtonDetectionPage::OnPageActivate() {
  LInpDevDevice& device = *device_;
  const uint64_t count = device.ButtonCount();
  device.customMasks.assign(count, 0);
  EnableBackAndNext(false);  // Back stays enabled
  // A device that does not open leaves the page waiting; the user may go back.
  (void)device.Open(true, true);
  // Whatever is held down at this moment counts as the mask at rest.
  learner_.Start(count, device.Status().mask);
  active_ = true;
  SetStaticText(this, kDetectedId, "");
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
  // Look can move the wizard on, and OnPageDeactivate clears active_, so both conditions are
  // tested after it.
  if (active_ && !learner_.Complete())
    SetTimer(kLookTimer, kLookIntervalMs);
}

void ButtonDetectionPage::Look() {
  LInpDevDevice& device = *device_;
  const bool wasWaitingForRelease = learner_.WaitingForRelease();
  const bool completed = learner_.Look(device.Status().mask);
  device.customMasks = learner_.Masks();
  // True only on the look that accepted a press, so the text is set once per press.
  if (!wasWaitingForRelease && learner_.WaitingForRelease())
    ShowDetected();
  ShowPrompt();
  if (!completed)
    return;
  EnableBackAndNext(true);
  if (wizard && wizard->IsLive())
    wizard->Next();
}

void ButtonDetectionPage::ShowDetected() {
  // The index moves on at release, so it still names the button just pressed.
  const uint64_t mask = learner_.Masks()[learner_.Index()];
  SetStaticText(this, kDetectedId,
                DetectedButtonsText(*device_, mask, learner_.Baseline()).c_str());
}

void ButtonDetectionPage::ShowPrompt() {
  char text[128];
  // Past the last button the prompt would read "3 of 2".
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
