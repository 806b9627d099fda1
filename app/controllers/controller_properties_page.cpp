/*
 * Builds a fixed layout, fills it from the device in its owner's slot, and decides whether the
 * page may be left with OK. CreateControls makes the groups for the different interfaces on top of
 * each other; OnInit hides the ones that are not used, and Fill shows or hides the USB group by
 * model. CanOK tries the device by opening it and closes it again, so the caller has to reopen it
 * for further use.
 */
#include "app/controllers/controller_properties_page.h"

#include <cstdio>

#include "app/controllers/controller_messages.h"
#include "controllers/device/inp_dev_device.h"
#include "controllers/device/model_factories.h"
#include "core/components/maker_hosts.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/window_services.h"
#include "gui/help/help_topics.h"
#include "gui/help/maker_kb_article.h"

namespace {

constexpr int kLabelX = 30;
// Labels end at 30 + 270 = 300, leaving a gap of 6. Values end at 306 + 270 = 576, inside the
// group's right edge at 18 + 572 = 590.
constexpr int kValueX = 306;
constexpr int kColumnWidth = 270;
constexpr int kGroupX = 18;
constexpr int kGroupWidth = 572;
// The interface groups share one place below "General".
constexpr int kInterfaceGroupY = 164;

void AddRow(LWindow* window, int labelId, const char* label, int valueId, int y) {
  CreateStaticText(window, labelId, label, LStaticTextFormat{}, kLabelX, y, kColumnWidth, 21);
  CreateStaticText(window, valueId, "", LStaticTextFormat{}, kValueX, y, kColumnWidth, 21);
}

}  // namespace

ControllerPropertiesPage::ControllerPropertiesPage(std::unique_ptr<LInpDevDevice>& device,
                                                   Role role)
    : device_(device), role_(role) {}

void ControllerPropertiesPage::CreateControls(LWindow* window, intptr_t, intptr_t, intptr_t) {
  CreateGroupBox(window, kGeneralGroupId, "General", 0, kGroupX, 14, kGroupWidth, 140);
  AddRow(window, 31602, "Company:", kCompanyId, 40);
  AddRow(window, 31605, "Model:", kModelId, 66);
  AddRow(window, 31608, "Interface:", kInterfaceId, 92);
  // Shares its row with the plain button count created below. OnInit hides this input and its
  // label, leaving the read-only pair visible.
  CreateUpDownInput(window, 31611, LEditFlags{}, kValueX, 118, 272);
  CreateStaticText(window, 31613, "Buttons / pedals:", LStaticTextFormat{}, kLabelX, 118,
                   kColumnWidth, 21);
  AddRow(window, 31615, "Buttons / pedals:", kButtonCountId, 118);

  const int y = kInterfaceGroupY;
  CreateGroupBox(window, kCustomDriverGroupId, "Custom driver", 0, kGroupX, y, kGroupWidth, 62);
  CreateStaticText(window, 31621, "Driver file path:", LStaticTextFormat{}, kLabelX, y + 26,
                   kColumnWidth, 21);
  CreateTextInput(window, 31620, LEditFlags{}, kValueX, y + 26, 254);
  CreatePushButton(window, 31622, "...", kValueX + 258, y + 26, 32, 21);
  CreateGroupBox(window, kSerialGroupId, "Serial", 0, kGroupX, y, kGroupWidth, 62);
  CreateStaticText(window, 31625, "Port:", LStaticTextFormat{}, kLabelX, y + 26, kColumnWidth, 21);
  CreateComboBox(window, 31624, kValueX, y + 26, 272);
  CreateGroupBox(window, kGameGroupId, "Game", 0, kGroupX, y, kGroupWidth, 56);
  AddRow(window, 31628, "Product name:", 31629, y + 26);
  // The last row starts 78 below the group's top and is 21 high, so it ends at 99 within the
  // height of 108.
  CreateGroupBox(window, kUsbGroupId, "USB", 0, kGroupX, y, kGroupWidth, 108);
  AddRow(window, 31632, "Vendor ID:", kVendorId, y + 26);
  AddRow(window, 31635, "Product ID:", kProductId, y + 52);
  AddRow(window, 31638, "Product revision:", kRevisionId, y + 78);
}

void ControllerPropertiesPage::OnInit() {
  ShowControl(this, 31611, false);
  ShowControl(this, 31613, false);
  // A range runs from the group box's id to the highest id in the group: 31623 to 31625 takes in
  // the Serial box, its list and its label. A control added to a group needs an id inside its
  // range to be hidden with it.
  ShowControlRange(this, kCustomDriverGroupId, 31622, false);
  ShowControlRange(this, kSerialGroupId, 31625, false);
  ShowControlRange(this, kGameGroupId, 31629, false);
  Fill();
}

void ControllerPropertiesPage::OnPageActivate() {
  // Filled again on each visit, because the slot may hold another device by then.
  Fill();
}

void ControllerPropertiesPage::Fill() {
  const LInpDevDevice& device = *device_;
  const bool usb = device.Record().interface == ControllerModelRecord::kInterfaceUsb;
  SetStaticText(this, kCompanyId, device.Record().company);
  SetStaticText(this, kModelId, device.Record().model);
  SetStaticText(this, kInterfaceId, usb ? "USB" : "N/A");
  char text[260];
  std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(device.ButtonCount()));
  SetStaticText(this, kButtonCountId, text);
  // Without USB the rows are hidden and the return below leaves their texts as they were.
  ShowControlRange(this, kUsbGroupId, kRevisionId, usb);
  if (!usb)
    return;
  // One buffer serves all three texts, so each is put in its control before the next call
  // overwrites it.
  device.VendorText(text);
  SetStaticText(this, kVendorId, text);
  device.ProductText(text);
  SetStaticText(this, kProductId, text);
  device.VersionText(text);
  SetStaticText(this, kRevisionId, text);
}

bool ControllerPropertiesPage::CanOK() {
  LInpDevDevice& device = *device_;
  // A wizard device without USB is prepared before it is opened. If either step fails, a message
  // is shown and the page stays.
  if (role_ == Role::kWizard && device.Record().interface != ControllerModelRecord::kInterfaceUsb &&
      !device.Prepare()) {
    ShowMessageOK(this, kControllerInitFailedText, kControllerMessageCaption);
    return false;
  }
  if (!device.Open(true, true)) {
    ShowMessageOK(this, kControllerOpenFailedText, kControllerMessageCaption);
    return false;
  }
  if (role_ == Role::kWizard)
    (void)ApplyDefaultMap(&device);  // a model without a map keeps empty entries
  // Releases the channel, so the device can be opened again by the code that ran the page.
  device.Close();
  return true;
}

void ControllerPropertiesPage::OnHelp(uint32_t) {
  if (role_ == Role::kWizard)
    OpenMakerKbArticle(kControllerPropertiesKbArticle);
  else
    OpenHelpTopic(this, "options-controller");
}
