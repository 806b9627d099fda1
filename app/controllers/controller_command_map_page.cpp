/*
 * Lists a device's command map with one row per button and lets the user change it. While the page
 * is active the device is open and a timer compares its mask with the previous one, selecting the
 * row of a newly pressed button. The change and reset commands edit the map first and then rebuild
 * the list through FillList. Row numbers double as button indexes, so rows have to stay in button
 * order.
 */
#include "app/controllers/controller_command_map_page.h"

#include "app/controllers/change_command_dlg.h"
#include "app/controllers/controller_messages.h"
#include "controllers/device/inp_dev_device.h"
#include "controllers/device/model_factories.h"
#include "controllers/models/controller_action.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/help/help_topics.h"
#include "gui/listview/list_view_columns.h"
#include "gui/window/window_content_view.h"

std::string CommandMapEntryText(const char* actionKey) {
  const ControllerAction* action = FindControllerAction(actionKey);
  if (!action)
    return "No action";
  std::string text = action->text;
  if (action->tapLock)
    text += " *";
  return text;
}

ControllerCommandMapPage::ControllerCommandMapPage(std::unique_ptr<LInpDevDevice>& device)
    : device_(device) {}

void ControllerCommandMapPage::CreateControls(LWindow* window, intptr_t, intptr_t, intptr_t) {
  CreateListView(window, kListId, LListFlags{}, 18, 14, 604, 340);
  CreateStaticText(window, kNoteId, kTapLockNoteText, LStaticTextFormat{}, 18, 362, 604, 21);
  CreatePushButton(window, kChangeId, "Change a Command", 18, 394, 299, 21);
  CreatePushButton(window, kResetId, "Reset to default commands", 323, 394, 299, 21);
}

void ControllerCommandMapPage::OnInit() {
  static const LVColDynamicGlobal kColumns[] = {
      {"Button / Pedal", 45, 0, false}, {"Command", 55, 0, true}, {nullptr, -1, 0, false}};
  CreateListWithColumns(this, kListId, kColumns, nullptr, nullptr, nullptr);
  ListSetDoubleClickCommand(this, kListId, kDoubleClickCommand);
  FillList();
}

void ControllerCommandMapPage::OnDestroy() {
  // Stops the timer and closes the device before the list goes. If the page was already
  // deactivated, this call does nothing.
  OnPageDeactivate();
  ListReleaseManager(this, kListId);
  LWizardPage::OnDestroy();
}

void ControllerCommandMapPage::OnPageActivate() {
  // The map, or the device in the owner's slot, may have changed since the list was last filled.
  FillList();
  // A device that does not open leaves the list as it is; the map can still be changed.
  (void)device_->Open(false, true);
  // Buttons already held when the page appears are recorded here, so the first look does not take
  // them for new presses.
  lastMask_ = device_->Status().mask;
  watching_ = true;
  SetTimer(kLookTimer, kLookIntervalMs);
}

void ControllerCommandMapPage::OnPageDeactivate() {
  // Makes repeated calls harmless and pairs each Close with the Open in OnPageActivate.
  if (!watching_)
    return;
  watching_ = false;
  KillAll();
  device_->Close();
}

void ControllerCommandMapPage::OnTimer(int32_t id) {
  if (id != kLookTimer || !watching_)
    return;
  Look();
  SetTimer(kLookTimer, kLookIntervalMs);
}

void ControllerCommandMapPage::Look() {
  const uint64_t mask = device_->Status().mask;
  // Keeps the bits that are set now but were clear at the last look. From 0x1 to 0x3 gives 0x2 and
  // selects row 1, while a release gives 0.
  const uint64_t pressed = mask & ~lastMask_;
  lastMask_ = mask;
  const uint64_t count = device_->ButtonCount();
  // The lowest new button wins when several go down between two looks. The limit of 64 keeps the
  // shift defined.
  for (uint64_t button = 0; button < count && button < 64; ++button) {
    if (pressed & (uint64_t{1} << button)) {
      ListSelectOnly(this, kListId, static_cast<int>(button));
      return;
    }
  }
}

void ControllerCommandMapPage::FillList() {
  // Read before the rows are deleted, which would lose the selection. It is restored below only if
  // that row still exists.
  const int selected = GetListFirstSelectedRow(this, kListId);
  ListDeleteAllRows(this, kListId);
  LInpDevDevice& device = *device_;
  const uint64_t count = device.ButtonCount();
  for (uint64_t button = 0; button < count; ++button) {
    char name[260] = {};
    device.ButtonName(button, name);
    const int row = ListAddRow(this, kListId, name, -1, button);
    const char* key = button < device.commandMap.size() && device.commandMap[button].data
                          ? device.commandMap[button].data
                          : "";
    ListSetItemText(this, kListId, row, 1, CommandMapEntryText(key).c_str());
  }
  if (selected >= 0 && static_cast<uint64_t>(selected) < count)
    ListSelectOnly(this, kListId, selected);
}

void ControllerCommandMapPage::OnCommand(uint32_t command, uint64_t extraDetail) {
  switch (command) {
    case kChangeId:
    case kDoubleClickCommand: {
      const int row = GetListFirstSelectedRow(this, kListId);
      // Without a selected row the dialog starts at button 0. The list is rebuilt only when the
      // dialog ended with OK.
      if (RunChangeCommandDlg(GetView(), device_.get(), row < 0 ? 0 : static_cast<uint64_t>(row)))
        FillList();
      return;
    }
    case kResetId:
      (void)ApplyDefaultMap(device_.get());  // a model without a map gets empty entries
      FillList();
      return;
    default:
      LWizardPage::OnCommand(command, extraDetail);
  }
}

void ControllerCommandMapPage::OnHelp(uint32_t) {
  OpenHelpTopic(this, "options-controller");
}
