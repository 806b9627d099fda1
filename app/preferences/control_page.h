#pragma once

#include <cstdint>
#include <memory>

#include "app/preferences/preferences_page.h"
#include "controllers/manager/controller_options.h"

// The "Control" page: foot-pedal controllers and tap lock. The page holds the layout; what the
// controls do is the controller subsystem's (LControllerOptions). Main thread only.
class ControlPage : public PreferencesPage {
 public:
  // `options` may be null: the page then only shows its controls.
  explicit ControlPage(std::unique_ptr<LControllerOptions> options);
  ~ControlPage() override;

  static void CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t unused);

  void OnInit() override;
  void OnDestroy() override;
  bool CanOK() override;
  void UpdateUI() override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;

  LControllerOptions* options() const { return options_.get(); }

 private:
  std::unique_ptr<LControllerOptions> options_;
};
