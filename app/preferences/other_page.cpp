/*
 * Keeps a numbered list of word-processor template paths in the settings and lets the user edit it
 * on a preferences page. The list control is a view of the stored values: adding, removing or
 * choosing a default changes the settings first, and FillList then rebuilds the rows from them.
 * Those edits are stored at once, so cancelling the sheet does not undo them; only the tick box
 * waits for CanOK. Row numbers double as stored indexes, so both orders have to match. The e-mail
 * button hands over to whichever dialog object was installed through a global pointer.
 */
#include "app/preferences/other_page.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/preferences/email_settings_dialog.h"
#include "core/files/app_folders.h"
#include "core/files/path.h"
#include "core/settings/settings_registry.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/messages/message_box.h"
#include "gui/panels/file_filter.h"
#include "gui/panels/file_panels.h"
#include "gui/window/window_content_view.h"

namespace {

constexpr int kUseTemplateId = 23601;
constexpr int kTemplateListId = 23602;
constexpr int kAddTemplateId = 23604;
constexpr int kRemoveTemplateId = 23605;
constexpr int kSetDefaultTemplateId = 23606;
constexpr int kEmailSettingsId = 23607;
constexpr uint32_t kTemplateSelectionCommand = 2010;
constexpr int32_t kTemplateTipTimer = 2000;
constexpr uint32_t kTemplateTipDelayMs = 1000;

constexpr char kProductCaption[] = "Tarvel Transcription";

// Not owned here: whoever installs a dialog has to keep it alive until another one, or nullptr,
// takes its place.
LEmailSettingsDialog* g_emailSettings = nullptr;

// Numbering starts at 0, so the third template is "Word2". Even the longest 32-bit index gives 15
// characters, which the buffer holds with room to spare.
std::string TemplateName(int index) {
  char name[32];
  std::snprintf(name, sizeof name, "Word%d", index);
  return name;
}

std::string ReadTemplate(int index) {
  char path[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(kPreferencesSection, TemplateName(index).c_str(), "", path);
  return path;
}

}  // namespace

void LEmailSettingsDialog::Install(LEmailSettingsDialog* dialog) {
  g_emailSettings = dialog;
}

LEmailSettingsDialog* LEmailSettingsDialog::Installed() {
  return g_emailSettings;
}

void OtherPage::CreateControls(LWindow* window, intptr_t, intptr_t, intptr_t) {
  CreateGroupBox(window, 23600, "Template Documents", 0, 18, 14, 648, 503);
  AddPageCheckBox(window, kUseTemplateId, "Use a word processor document based on this file", 30,
                  40, 600);
  CreateListView(window, kTemplateListId, LListFlags{}, 30, 70, 624, 400);
  CreatePushButton(window, kAddTemplateId, "Add...", 30, 482, 110, 21);
  CreatePushButton(window, kRemoveTemplateId, "Remove...", 150, 482, 110, 21);
  CreatePushButton(window, kSetDefaultTemplateId, "Set to default", 270, 482, 150, 21);
  CreatePushButton(window, kEmailSettingsId, "Advanced email dispatch settings...", 18, 540, 300,
                   21);
}

void OtherPage::OnInit() {
  // The array is passed without a count, so the entry with the null title marks its end.
  static const LVColDynamicGlobal kColumns[] = {{"Template Typing Document", 60, 0, true},
                                                {nullptr, -1, 0, false}};
  CreateListWithColumns(this, kTemplateListId, kColumns, nullptr, nullptr, nullptr);
  // Makes a change of selection arrive in OnCommand, where UpdateUI adjusts the buttons that
  // depend on it.
  ListSetSelectionCommand(this, kTemplateListId, kTemplateSelectionCommand);
  FillList();
  char use[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(kPreferencesSection, "UseWordProc", "", use);
  // Only the exact text "0" clears the box; "1" or even "00" ticks it.
  SetButtonCheck(this, kUseTemplateId, !(use[0] == '0' && use[1] == '\0'));
  if (ReadFlag("WordTip")) {
    SetTimer(kTemplateTipTimer, kTemplateTipDelayMs);
    // Cleared as soon as the timer is set, so the hint is not offered again even if the page
    // closes before the second is up.
    WriteText("WordTip", "0");
  }
}

void OtherPage::OnTimer(int32_t id) {
  if (id != kTemplateTipTimer)
    return;
  // Stopping the timer on its first tick makes the hint a one-shot.
  KillTimer(id);
  ShowTip(kTemplateListId,
          "You need to set up a template and check the use default word document option in order "
          "to click the default word processor option.");
}

void OtherPage::OnDestroy() {
  // A page closed within its first second still has the hint timer pending, so the timers stop
  // before the list and the base page are torn down.
  KillAll();
  ListReleaseManager(this, kTemplateListId);
  PreferencesPage::OnDestroy();
}

void OtherPage::FillList() {
  ListDeleteAllRows(this, kTemplateListId);
  const int count = ReadInt("WordCount", 0);
  // A lone template is made the default in the settings themselves, so merely opening the page can
  // write "WordDefault". This has to happen before the default is read below, or the row would
  // miss its mark.
  if (count == 1)
    WriteText("WordDefault", "0");
  const int defaultIndex = ReadInt("WordDefault", -1);
  for (int i = 0; i < count; ++i) {
    std::string text = ReadTemplate(i);
    // The mark exists only in the displayed text. The stored path stays bare, so code that needs a
    // path has to use ReadTemplate and not the row's text.
    if (i == defaultIndex)
      text = "[Default] " + text;
    ListAddRow(this, kTemplateListId, text.c_str(), -1, static_cast<uint64_t>(i));
  }
}

void OtherPage::UpdateUI() {
  const bool use = IsButtonChecked(this, kUseTemplateId);
  const int selected = GetListSelectedCount(this, kTemplateListId);
  EnableControl(this, kTemplateListId, use);
  EnableControl(this, kAddTemplateId, use);
  EnableControl(this, kRemoveTemplateId, use && selected > 0);
  // Needs exactly one selected row that is not already the default. With default 0, selecting row
  // 2 enables the button, while row 0 alone or rows 1 and 2 together do not.
  EnableControl(this, kSetDefaultTemplateId,
                use && selected == 1 &&
                    GetListFirstSelectedRow(this, kTemplateListId) != ReadInt("WordDefault", -1));
}

void OtherPage::OnCommand(uint32_t command, uint64_t extraDetail) {
  switch (command) {
    case kAddTemplateId:
      AddTemplates();
      break;
    case kRemoveTemplateId:
      RemoveSelected();
      break;
    case kSetDefaultTemplateId:
      SetSelectedAsDefault();
      break;
    case kEmailSettingsId:
      // With no dialog installed the click opens nothing, and the command still goes on to the
      // base class.
      if (LEmailSettingsDialog* dialog = LEmailSettingsDialog::Installed())
        dialog->Run(this);
      break;
    case kTemplateSelectionCommand:
      // A new selection changes nothing but which buttons apply, so the command ends here instead
      // of reaching the base class.
      UpdateUI();
      return;
    default:
      break;
  }
  PreferencesPage::OnCommand(command, extraDetail);
}

void OtherPage::AddTemplates() {
  char folder[kPathSize] = {};
  ReadChooserFolder("WordDir", &GetDocumentsFolder, folder);
  std::vector<std::string> paths;
  if (!OpenFilePanel(GetView(), paths, "Locate Wordprocessor Template(s)", folder, nullptr,
                     "All Files\0*.*\0\0", nullptr, nullptr))
    return;
  // The panel has updated the folder to the one the files came from, and storing it lets the next
  // panel start there. A cancelled panel has already returned, so the old folder stays.
  WriteText("WordDir", folder);
  int count = ReadInt("WordCount", 0);
  for (const std::string& path : paths) {
    const char* dot = std::strrchr(path.c_str(), '.');
    // One refused file does not stop the others: it is reported and skipped, and the loop goes on.
    if (dot && SameExtension(dot, ".dat")) {
      char message[kPathSize + 200];
      std::snprintf(message, sizeof message,
                    "The file \"%s\" cannot be added to the word template list. Please do not "
                    "select a file with extension \".dat\" as word proccessor template.",
                    path.c_str());
      ShowMessage(this, message, kProductCaption);
      continue;
    }
    // The count grows only for an accepted file, so refused ones leave no gap in the numbering.
    // With one template stored and letter.DAT, memo.dotx and x.dat chosen, memo.dotx becomes
    // "Word1" and the count ends at 2.
    WriteText(TemplateName(count++).c_str(), path.c_str());
  }
  WriteInt("WordCount", count);
  FillList();
}

void OtherPage::RemoveSelected() {
  const int selected = GetListSelectedCount(this, kTemplateListId);
  if (selected < 1 || !LMessageBox::ShowWithButtons(
                          GetView(), "Are you sure you want to remove the selected document(s)?",
                          kProductCaption, "Remove", "Cancel"))
    return;
  // The default moves down once for every removed template at or before it, so that it stays
  // on the same document.
  int defaultIndex = ReadInt("WordDefault", -1);
  // Runs before any row is deleted, because it reads the selection by the original row numbers.
  // With default 3 and rows 0 and 1 selected, the index becomes 1. A negative index means there is
  // no default and is left alone.
  if (defaultIndex >= 0) {
    int removedBefore = 0;
    for (int row = 0; row <= defaultIndex; ++row)
      if (ListIsRowSelected(this, kTemplateListId, row))
        ++removedBefore;
    defaultIndex -= removedBefore;
    WriteInt("WordDefault", defaultIndex);
  }
  int count = ReadInt("WordCount", 0);
  // Each pass takes the topmost row still selected. Deleting it from the list as well as from the
  // settings keeps row numbers and stored indexes in step for the next pass.
  for (int i = 0; i < selected; ++i) {
    const int first = GetListFirstSelectedRow(this, kTemplateListId);
    if (first < 0)
      break;
    // Closes the gap by moving each later path down one name. Removing row 0 of a, b, c puts b in
    // "Word0" and c in "Word1", and "Word2" is gone. The path is read before its value is deleted,
    // since the settings hold the only copy.
    for (int next = first + 1; next < count; ++next) {
      const std::string path = ReadTemplate(next);
      SettingsRegistry::DeleteValue(kSettingsCurrentUser, kPreferencesSection,
                                    TemplateName(next).c_str());
      WriteText(TemplateName(next - 1).c_str(), path.c_str());
    }
    ListDeleteRow(this, kTemplateListId, first);
    --count;
  }
  // Must precede the refill, which takes the number of rows from this value.
  WriteInt("WordCount", count);
  FillList();
}

void OtherPage::SetSelectedAsDefault() {
  const int row = GetListFirstSelectedRow(this, kTemplateListId);
  if (row < 0)
    return;
  WriteInt("WordDefault", row);
  FillList();
  // The refill dropped the selection together with the old rows, so it is put back on the same
  // row.
  ListSelectOnly(this, kTemplateListId, row);
}

bool OtherPage::CanOK() {
  const bool use = IsButtonChecked(this, kUseTemplateId);
  if (use) {
    const int count = ReadInt("WordCount", 0);
    const int defaultIndex = ReadInt("WordDefault", -1);
    // A usable default lies between 0 and count - 1: with two templates, 0 and 1 pass while -1 and
    // 2 are refused. The refusal returns before "UseWordProc" is written, so the earlier choice
    // stays stored.
    if (count < 1 || defaultIndex < 0 || defaultIndex >= count)
      return Refuse(kTemplateListId, "Please select the default document and try again.");
  }
  WriteText("UseWordProc", use ? "1" : "0");
  return true;
}
