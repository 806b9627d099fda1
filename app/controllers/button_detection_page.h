#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/controllers/button_mask_learner.h"
#include "gui/timers/timer_map.h"
#include "gui/wizard/wizard_page.h"

class LInpDevDevice;

// The wizard's "Controller Button / Pedal Detection" page: with the device open, it looks at the
// device's button mask every 100 ms and learns the mask of each button in turn; when the last
// button is released it moves the wizard on by itself. The learned masks become the device's
// custom masks, which no model's decoder reads, so the page says which buttons each press showed
// and claims nothing more. Main thread only.
class ButtonDetectionPage : public LWizardPage, public LTimerMap {
 public:
  static constexpr int kWidthDlu = 608;
  static constexpr int kHeightDlu = 40;
  static constexpr int kPromptId = 39600;
  static constexpr int kDetectedId = 39601;
  static constexpr int32_t kLookTimer = 1;
  static constexpr uint32_t kLookIntervalMs = 100;

  explicit ButtonDetectionPage(std::unique_ptr<LInpDevDevice>& device);
  ~ButtonDetectionPage() override;

  static void CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t unused);

  void OnPageActivate() override;
  void OnPageDeactivate() override;
  void OnDestroy() override;
  void OnTimer(int32_t id) override;

  // One look at the device's mask (the timer's work).
  void Look();
  const ButtonMaskLearner& learner() const { return learner_; }

 private:
  void ShowPrompt();
  void ShowDetected();

  std::unique_ptr<LInpDevDevice>& device_;
  ButtonMaskLearner learner_;
  bool active_ = false;
};

// What a press showed: the names of the device's buttons whose bits differ from the mask at rest,
// joined by " + ", and the mask itself, e.g. "Detected: Left pedal (mask 0x1)".
std::string DetectedButtonsText(const LInpDevDevice& device, uint64_t mask, uint64_t baseline);
