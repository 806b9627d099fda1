/*
 * Runs a preferences page on a device object of its own, built from the stored model key, opened,
 * and polled for its status until the page closes. Clicks reach OnCommand and timers reach
 * OnTimer; both use UpdateUI to work out which controls are enabled from the check boxes and the
 * device. The wizard and the sheets pause the polling through refreshing_, may leave another
 * device in device_, and reopen it afterwards. Open has to run first, because it sets the page
 * pointer and the device that the other calls use. The check boxes and the device reach the
 * settings in Apply.
 */
#include "app/controllers/controller_options_page.h"

#include <cstdio>
#include <cstring>

#include "app/controllers/controller_command_map_page.h"
#include "app/controllers/controller_diagnostics_dialog.h"
#include "app/controllers/controller_properties_page.h"
#include "app/controllers/controller_setup_wizard.h"
#include "controllers/device/button_settings.h"
#include "controllers/device/inp_dev_device.h"
#include "controllers/device/inp_dev_status.h"
#include "controllers/device/model_factories.h"
#include "core/components/maker_hosts.h"
#include "core/settings/settings_registry.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/hyperlink/hyper_link.h"
#include "gui/sheets/property_page.h"
#include "gui/sheets/property_sheet.h"
#include "gui/window/dialog_gen_data.h"
#include "gui/window/window_content_view.h"

namespace {

constexpr char kIntroFormat[] =
    "%s can be controlled by a foot pedal controller. If you have purchased a controller, please "
    "connect it now and click on \"Controller setup wizard\"";
constexpr char kSuppliersLinkText[] = "Purchase compatible pedals from recommended supplier";

// An empty value counts as not stored and gives `unset`; "0" is off and other text is on. So with
// nothing stored, "Enabled" read with true is on, while "TapLockEnabled" read with false is off.
bool SettingOn(const char* name, bool unset) {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(kInputDeviceSection, name, "", value);
  return value[0] ? std::strcmp(value, "0") != 0 : unset;
}

// Runs a one-page sheet titled `title` with `page` under the tab "label".
bool RunOnePageSheet(appkit::View* ownerView,
                     LPropertyPage& page,
                     const char* title,
                     const char* label,
                     uint32_t width,
                     uint32_t height,
                     LDialogGenData::InitFunction init) {
  // The sheet is a local that holds a pointer to the caller's page, so the page has to outlive
  // this call.
  LPropertySheet sheet;
  LDialogGenData data;
  data.Set(label, width, height, init, 0);
  sheet.AddPage(&page, data, label);
  page.visited = true;
  return sheet.Create(ownerView, title, 0);
}

}  // namespace

// The page keeps a reference to the caller's slot, not a device. With the kSheet role, OK needs a
// device that opens, and no default map is applied.
bool RunControllerPropertiesSheet(appkit::View* ownerView, std::unique_ptr<LInpDevDevice>& device) {
  ControllerPropertiesPage page(device, ControllerPropertiesPage::Role::kSheet);
  return RunOnePageSheet(ownerView, page, "Controller Properties", "Properties",
                         ControllerPropertiesPage::kWidthDlu, ControllerPropertiesPage::kHeightDlu,
                         &ControllerPropertiesPage::CreateControls);
}

bool RunControllerCommandMapSheet(appkit::View* ownerView, std::unique_ptr<LInpDevDevice>& device) {
  ControllerCommandMapPage page(device);
  return RunOnePageSheet(ownerView, page, "Controller Command Map / Test", "Commands",
                         ControllerCommandMapPage::kWidthDlu, ControllerCommandMapPage::kHeightDlu,
                         &ControllerCommandMapPage::CreateControls);
}

ControllerOptionsPage::ControllerOptionsPage(bool startWizard) : startWizard_(startWizard) {}

ControllerOptionsPage::~ControllerOptionsPage() {
  // Repeats what Close stops, so that destruction without a Close leaves no timer or notification
  // aimed at a dead object.
  KillAll();
  notifications_.Stop();
}

void ControllerOptionsPage::Open(LPropertyPage& page) {
  page_ = &page;
  char key[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(ConfiguredDeviceKey().c_str(), "Device", "", key);
  // With no model stored, this still has to give an object, a holder whose record is not
  // configured, because the lines below use device_ unconditionally.
  device_ = FindModelByKey(key);
  if (device_->Record().IsConfigured())
    device_->LoadButtonSettings();
  (void)device_->Open(true, true);  // a device that is absent shows its status

  char intro[512];
  std::snprintf(intro, sizeof intro, kIntroFormat, "Tarvel Transcription");
  SetStaticText(&page, kIntroId, intro);
  SetButtonCheck(&page, kEnabledId, SettingOn("Enabled", true));
  SetButtonCheck(&page, kTapLockId, SettingOn("TapLockEnabled", false));
  // The box stands for any time-out other than 0. A stored 300 shows as ticked, and Apply then
  // writes 750.
  SetButtonCheck(&page, kTapLockTimeOutId,
                 SettingsRegistry::GetUserInt(kInputDeviceSection, "TapLockTimeOutMS", 0) != 0);
  ShowControl(&page, kUnusedLinkId, false);
  if (appkit::View* link = GetControlViewOfClass(&page, kSuppliersLinkId, "LCocoaHyperLinkImpl"))
    static_cast<LCocoaHyperLinkImpl*>(link)->setText(kSuppliersLinkText);
  char url[512];
  MakerUrl(url, sizeof url, GetMakerHosts().web, kPedalSuppliersPath);
  SetHyperlinkURL(&page, kSuppliersLinkId, url);
  // The shown texts start out empty, so this first call fills in the model and the status.
  Refresh();
  (void)notifications_.Start(&page, kDevicesChangedCommand);  // without them: no early refresh
  // The wizard starts from a timer so that Open can return first; RunWizard comes back only when
  // the wizard has ended.
  if (startWizard_)
    SetTimer(kWizardTimer, 100);
  SetTimer(kRefreshTimer, 0);
  UpdateUI(page);
}

void ControllerOptionsPage::UpdateUI(LPropertyPage& page) {
  const bool enabled = IsButtonChecked(&page, kEnabledId);
  for (int id : {kModelLabelId, kModelId, kStatusLabelId, kStatusId, kWizardId})
    EnableControl(&page, id, enabled);
  // Testing device_ here also guards the Status() call below, which is reached only when
  // `configured` is true. A configured pedal that is unplugged keeps the tap lock box enabled but
  // disables the command map.
  const bool configured = device_ && device_->Record().IsConfigured();
  const bool tapLock = enabled && configured;
  EnableControl(&page, kTapLockId, tapLock);
  EnableControl(&page, kCommandMapId, tapLock && device_->Status().code == kInpDevOk);
  EnableControl(&page, kTapLockTimeOutId, tapLock && IsButtonChecked(&page, kTapLockId));
}

void ControllerOptionsPage::Refresh() {
  if (!page_ || !device_)
    return;
  const std::string text = StatusText(device_->Status());
  const std::string model = device_->Record().name;
  // Comparing with the text last shown keeps the 100 ms polling from setting unchanged labels
  // again and again.
  if (model != shownModel_) {
    shownModel_ = model;
    SetStaticText(page_, kModelId, model.c_str());
  }
  if (text != shownStatus_) {
    shownStatus_ = text;
    SetStaticText(page_, kStatusId, text.c_str());
  }
}

std::string ControllerOptionsPage::StatusText(const LInpDevStatus& status) {
  // An error's status text holds the error itself.
  std::string text = status.code == kInpDevError ? std::string("Error: ") : std::string();
  text += status.text;
  if (status.code != kInpDevNotConfigured && status.code != kInpDevNotDetected)
    return text;
  // The page's own device holds no channel now, so the look opens every device there is.
  if (!devicesSeen_) {
    // The look is kept until devicesSeen_ is cleared, so the devices are not opened on each
    // refresh. If a device was found and none refused, the note is empty and the status stands
    // alone, as in "Not configured"; with no device it becomes "Not detected: No USB pedal is
    // connected."
    int refused = 0;
    const bool found = !EnumerateHidDevices(&refused).empty();
    accessNote_ = PedalAccessNote(found, refused);
    devicesSeen_ = true;
  }
  return accessNote_.empty() ? text : text + ": " + accessNote_;
}

void ControllerOptionsPage::OnTimer(int32_t id) {
  switch (id) {
    case kDevicesChangedTimer:
      // Cleared even while a sheet or the wizard runs, so the first refresh after it takes a new
      // look.
      devicesSeen_ = false;
      [[fallthrough]];
    case kRefreshTimer:
      // False while the wizard or a sheet works with the device; the tick then leaves the page
      // alone.
      if (refreshing_) {
        Refresh();
        if (page_)
          UpdateUI(*page_);
      }
      // Set again after a skipped tick too, otherwise the polling would end with the first one.
      SetTimer(kRefreshTimer, kRefreshMs);
      break;
    case kWizardTimer:
      if (page_)
        (void)OnCommand(*page_, kWizardId);
      break;
    default:
      break;
  }
}

bool ControllerOptionsPage::OnCommand(LPropertyPage& page, uint32_t command) {
  switch (command) {
    case kDevicesChangedCommand:
      // The 250 ms delay keeps the new look at the devices out of the notification itself.
      SetTimer(kDevicesChangedTimer, 250);
      return true;
    case kEnabledId:
      if (!IsButtonChecked(&page, kEnabledId)) {
        device_->Close();
        // The pedal is replaced, not just closed. Ticking the box again does not bring it back:
        // the page keeps the holder until the wizard supplies a model, and Apply would save the
        // holder.
        device_ = MakeDeviceHolder();
        Refresh();
      }
      UpdateUI(page);
      return false;  // the page keeps its own handling of the box
    case kWizardId:
      RunWizard();
      return true;
    case kPropertiesId:
      RunSheetOnCopy(&RunControllerPropertiesSheet);
      return true;
    case kCommandMapId:
      RunSheetOnCopy(&RunControllerCommandMapSheet);
      return true;
    case kTapLockId:
      UpdateUI(page);
      return false;
    default:
      return false;
  }
}

void ControllerOptionsPage::RunWizard() {
  refreshing_ = false;
  // Closed first, so the wizard starts without a channel held by the page. It gets the address of
  // device_ and may put another device there; whatever it leaves is what gets opened below.
  device_->Close();
  (void)RunControllerSetupWizard(page_->GetView(), &device_);
  (void)device_->Open(true, true);
  refreshing_ = true;
  SetTimer(kRefreshTimer, 0);
}

void ControllerOptionsPage::RunSheetOnCopy(bool (*run)(appkit::View*,
                                                       std::unique_ptr<LInpDevDevice>&)) {
  refreshing_ = false;
  // The copy starts as a new object of the same model, then takes the device's state and the
  // custom mask fields, which are assigned separately.
  std::unique_ptr<LInpDevDevice> copy = FindModelByKey(device_->Record().key);
  (void)copy->CopyFrom(*device_);  // a holder copies nothing
  copy->customMasks = device_->customMasks;
  copy->customMasksInUse = device_->customMasksInUse;
  if (run(page_->GetView(), copy)) {
    // On OK the old device gives up its channel before the copy takes its place.
    device_->Close();
    device_ = std::move(copy);
  }
  // Destroys a cancelled copy before the page's device is opened again. After OK the pointer was
  // moved from and is already null.
  copy.reset();
  (void)device_->Open(true, true);
  refreshing_ = true;
  SetTimer(kRefreshTimer, 0);
}

bool ControllerOptionsPage::Apply(LPropertyPage& page) {
  SettingsRegistry::SetUserString(kInputDeviceSection, "Enabled",
                                  IsButtonChecked(&page, kEnabledId) ? "1" : "0");
  SettingsRegistry::SetUserString(kInputDeviceSection, "TapLockEnabled",
                                  IsButtonChecked(&page, kTapLockId) ? "1" : "0");
  SettingsRegistry::SetUserString(kInputDeviceSection, "TapLockTimeOutMS",
                                  IsButtonChecked(&page, kTapLockTimeOutId) ? "750" : "0");
  // A holder is saved like a pedal, so accepting the page with controllers unticked replaces the
  // stored model.
  device_->Close();
  device_->SaveButtonSettings();
  return true;
}

void ControllerOptionsPage::Close(LPropertyPage&) {
  // Timers and notifications stop before the device goes, because OnCommand and RunWizard use
  // device_ without testing it.
  KillAll();
  notifications_.Stop();
  if (device_)
    device_->Close();
  device_.reset();
  page_ = nullptr;
}

std::unique_ptr<LControllerOptions> MakeControllerOptionsPage(bool startWizard) {
  return std::make_unique<ControllerOptionsPage>(startWizard);
}
