#pragma once

#include <cstdint>
#include <memory>

#include "gui/wizard/wizard_page.h"

class LInpDevDevice;

// The "Properties" page of a controller: maker, model, interface and button count, and the USB
// identity of a USB model; the other interface groups stay hidden. It serves the controller
// properties sheet and the set-up wizard, which differ in what leaving the page checks and in
// where its help leads. It reads the device through its owner's slot, so the wizard may replace
// the device between visits. Main thread only.
class ControllerPropertiesPage : public LWizardPage {
 public:
  enum class Role { kSheet, kWizard };

  static constexpr int kWidthDlu = 608;
  static constexpr int kHeightDlu = 282;
  static constexpr int kGeneralGroupId = 31600;
  static constexpr int kCompanyId = 31603;
  static constexpr int kModelId = 31606;
  static constexpr int kInterfaceId = 31609;
  static constexpr int kButtonCountId = 31616;
  static constexpr int kCustomDriverGroupId = 31618;
  static constexpr int kSerialGroupId = 31623;
  static constexpr int kGameGroupId = 31626;
  static constexpr int kUsbGroupId = 31630;
  static constexpr int kVendorId = 31633;
  static constexpr int kProductId = 31636;
  static constexpr int kRevisionId = 31639;

  ControllerPropertiesPage(std::unique_ptr<LInpDevDevice>& device, Role role);

  static void CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t unused);

  void OnInit() override;
  void OnPageActivate() override;
  // The sheet: the device must open. The wizard: a non-USB model is prepared first, then the
  // device must open, and it gets its model's default map.
  bool CanOK() override;
  void OnHelp(uint32_t command) override;

  // Fills the texts from the device.
  void Fill();

 private:
  std::unique_ptr<LInpDevDevice>& device_;
  Role role_;
};
