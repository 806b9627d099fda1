/*
 * Builds the five pages of the controller setup and runs them in one modal wizard. The last four
 * share a single device pointer, `own`, by reference: the selection page puts a new device in it
 * and the later pages then work on that one. The caller's device is touched only at the very end,
 * once the wizard has finished. The order of the locals matters, because the pages refer to `own`
 * and the wizard to the pages.
 */
#include "app/controllers/controller_setup_wizard.h"

#include "app/controllers/button_detection_page.h"
#include "app/controllers/controller_command_map_page.h"
#include "app/controllers/controller_properties_page.h"
#include "app/controllers/controller_select_page.h"
#include "controllers/device/inp_dev_device.h"
#include "gui/byid/control_creation.h"
#include "gui/window/dialog_gen_data.h"
#include "gui/wizard/wizard.h"

namespace {

// The first page: what to check before going on.
class ConnectControllerPage : public LWizardPage {
 public:
  // The asterisks at x 30 serve as bullets for the texts at x 48. The last line ends at 130 + 21 =
  // 151, inside the page height of 174 given when the page is added.
  static void CreateControls(LWindow* window, intptr_t, intptr_t, intptr_t) {
    const LStaticTextFormat plain;
    CreateStaticText(window, 40601, "Please ensure that:", plain, 18, 14, 572, 21);
    CreateStaticText(window, 40602, "*", plain, 30, 44, 14, 21);
    CreateStaticText(window, 40603,
                     "Any drivers provided with the controller have been installed according to "
                     "the controller manufacturer's instructions.",
                     plain, 48, 44, 542, 42);
    CreateStaticText(window, 40604, "*", plain, 30, 92, 14, 21);
    CreateStaticText(window, 40605, "The controller is connected to the computer.", plain, 48, 92,
                     542, 21);
    CreateStaticText(window, 40606, "Click Next when complete.", plain, 18, 130, 572, 21);
  }
};

// A template, so that each page is passed on with its own type. The title is used twice, for the
// dialog data and for the wizard's page.
template <typename Page>
void AddTemplatePage(LWizard& wizard,
                     Page& page,
                     const char* title,
                     const char* subtitle,
                     uint32_t width,
                     uint32_t height,
                     LDialogGenData::InitFunction init) {
  LDialogGenData data;
  data.Set(title, width, height, init, 0);
  wizard.AddPageScaled(&page, data, title, subtitle, true);
}

}  // namespace

bool RunControllerSetupWizard(appkit::View* ownerView, std::unique_ptr<LInpDevDevice>* device) {
  // Pages keep a reference to this pointer, not to the device behind it, so they see the new
  // device after the selection page swaps it. It is declared first and so outlives them.
  std::unique_ptr<LInpDevDevice> own = MakeDeviceHolder();
  ConnectControllerPage connect;
  ControllerSelectPage select(own);
  ControllerPropertiesPage properties(own, ControllerPropertiesPage::Role::kWizard);
  ButtonDetectionPage detection(own);
  ControllerCommandMapPage commandMap(own);
  // The wizard goes before its pages.
  LWizard wizard;
  AddTemplatePage(wizard, connect, "Connect Controller",
                  "Is your controller connected and working?", 608, 174,
                  &ConnectControllerPage::CreateControls);
  AddTemplatePage(wizard, select, "Select Controller", "What type of controller are you using?",
                  ControllerSelectPage::kWidthDlu, ControllerSelectPage::kHeightDlu,
                  &ControllerSelectPage::CreateControls);
  AddTemplatePage(wizard, properties, "Controller Properties",
                  "View and configure properties of the selected controller.",
                  ControllerPropertiesPage::kWidthDlu, ControllerPropertiesPage::kHeightDlu,
                  &ControllerPropertiesPage::CreateControls);
  AddTemplatePage(wizard, detection, "Controller Button / Pedal Detection",
                  "Detecting button / pedal states.", ButtonDetectionPage::kWidthDlu,
                  ButtonDetectionPage::kHeightDlu, &ButtonDetectionPage::CreateControls);
  AddTemplatePage(wizard, commandMap, "Controller Command Map / Test",
                  "Map buttons / pedals to program commands, and test the controller state.",
                  ControllerCommandMapPage::kWidthDlu, ControllerCommandMapPage::kHeightDlu,
                  &ControllerCommandMapPage::CreateControls);
  // A cancelled wizard leaves here: `own` is destroyed with the function's locals and the caller's
  // pointer was never written.
  if (!wizard.Create(ownerView, "Controller Setup Wizard"))
    return false;
  // The pages may have left the device open. It is closed before the move, so the caller receives
  // it closed and opens it when needed.
  own->Close();
  *device = std::move(own);
  return true;
}
