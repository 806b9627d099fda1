/*
 * Runs a modal dialog that edits one entry of a device's command map. OnInit fills both lists and
 * selects the caller's button, and from then on a change of button sends a command that shows that
 * button's stored action. CanOK writes only the pair selected at that moment, so a command picked
 * for one button is dropped when the user switches to another.
 */
#include "app/controllers/change_command_dlg.h"

#include "app/controllers/controller_command_map_page.h"
#include "app/controllers/controller_messages.h"
#include "controllers/device/inp_dev_device.h"
#include "controllers/models/controller_action.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/window/dialog_gen_data.h"

namespace {

// Item 0 of the command list is "No action"; item n is action row n - 1.
int ItemOfAction(const char* key) {
  // The subtraction needs the found action to lie in the ControllerActions table. Its first row
  // becomes item 1, and an unknown key becomes item 0.
  const ControllerAction* action = FindControllerAction(key);
  return action ? static_cast<int>(action - ControllerActions()) + 1 : 0;
}

}  // namespace

void ChangeCommandDlg::CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t withHelp) {
  const int left = static_cast<int>(x), top = static_cast<int>(y);
  CreateStaticText(window, 102, "Select a Button / Pedal:", LStaticTextFormat{}, left + 18,
                   top + 14, 259, 21);
  CreatePullDownList(window, kButtonListId, left + 18, top + 38, 259, 21);
  CreateStaticText(window, 103, "Select a Command:", LStaticTextFormat{}, left + 283, top + 14, 259,
                   21);
  CreatePullDownList(window, kCommandListId, left + 283, top + 38, 259, 21);
  CreateStaticText(window, 107, kTapLockNoteText, LStaticTextFormat{}, left + 18, top + 68, 524,
                   21);
  CreateSeparator(window, 108, left + 18, top + 100, 524);
  if (withHelp)
    CreateHelpButton(window, left + 18, top + 116);
  CreateCancelButton(window, left + 334, top + 116, 100);
  CreateOkButtonDefault(window, left + 442, top + 116, 100);
}

ChangeCommandDlg::ChangeCommandDlg(LInpDevDevice* device, uint64_t button)
    : device_(device), button_(button) {
  helpTopic = "options-controller";
}

void ChangeCommandDlg::OnInit() {
  const uint64_t count = device_->ButtonCount();
  // Rows go in by button index because ShowButtonAction and CanOK use the row number as the index
  // into the command map.
  for (uint64_t button = 0; button < count; ++button) {
    char name[260] = {};
    device_->ButtonName(button, name);
    ::AddPullDownItem(this, kButtonListId, name, button);
  }
  ::AddPullDownItem(this, kCommandListId, "No action", 0);
  // Item 0 is taken by "No action". The loop ends at the table entry whose key is null.
  uint64_t item = 1;
  for (const ControllerAction* action = ControllerActions(); action->key; ++action, ++item)
    ::AddPullDownItem(this, kCommandListId, CommandMapEntryText(action->key).c_str(), item);
  ::SelectPullDownItem(this, kButtonListId, button_ < count ? static_cast<int>(button_) : 0);
  ::SetPullDownCommand(this, kButtonListId, kButtonChangedCommand);
  // The changed command is attached only after the first selection, so the initial action is shown
  // by this direct call.
  ShowButtonAction();
}

void ChangeCommandDlg::ShowButtonAction() {
  const int button = ::GetPullDownSelection(this, kButtonListId);
  const char* key = "";
  // The map can be shorter than the button list, and an entry can hold no text. Both cases are
  // shown as "No action".
  if (button >= 0 && static_cast<uint64_t>(button) < device_->commandMap.size() &&
      device_->commandMap[button].data)
    key = device_->commandMap[button].data;
  ::SelectPullDownItem(this, kCommandListId, ItemOfAction(key));
}

void ChangeCommandDlg::OnCommand(uint32_t command, uint64_t extraDetail) {
  if (command == kButtonChangedCommand) {
    ShowButtonAction();
    return;
  }
  LTemplateDialogWindow::OnCommand(command, extraDetail);
}

bool ChangeCommandDlg::CanOK() {
  const int button = ::GetPullDownSelection(this, kButtonListId);
  const int item = ::GetPullDownSelection(this, kCommandListId);
  if (button < 0)
    return true;
  // Only ever grows the map. With three buttons and an empty map, storing button 2 also creates
  // entries 0 and 1.
  if (device_->commandMap.size() < device_->ButtonCount())
    device_->commandMap.resize(device_->ButtonCount());
  if (static_cast<uint64_t>(button) >= device_->commandMap.size())
    return true;
  // Undoes the offset of ItemOfAction: item 3 stores the key of table row 2. Item 0, or no
  // selection, clears the entry.
  device_->commandMap[button].AssignCString(item > 0 ? ControllerActions()[item - 1].key : "");
  return true;
}

bool RunChangeCommandDlg(appkit::View* parentView, LInpDevDevice* device, uint64_t button) {
  ChangeCommandDlg dialog(device, button);
  LDialogGenData data;
  data.Set("Change Command", ChangeCommandDlg::kWidthDlu, ChangeCommandDlg::kHeightDlu,
           &ChangeCommandDlg::CreateControls, 0);
  return dialog.DoModalFromTemplate(parentView, data);
}
