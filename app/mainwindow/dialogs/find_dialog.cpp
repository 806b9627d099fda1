/*
 * Lets the user pick a list column and a text to search for, and keeps both as user settings. The
 * dialog does no searching: OnInit loads the last choice, CanOK stores the new one, and the caller
 * reads it back with ReadFindColumn and ReadFindText. The prefix given to ShowFindDialog selects
 * the pair of settings, so the readers must be given the same prefix.
 */
#include "app/mainwindow/dialogs/find_dialog.h"

#include <cstdio>

#include "core/settings/settings_registry.h"
#include "core/text/text_routines.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_ids.h"
#include "gui/layout/button_row.h"
#include "gui/window/dialog_gen_data.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"

namespace {

constexpr char kFindSection[] = "Settings";
constexpr int kColumnPullDownId = 101;
constexpr int kFindTextId = 103;

// Joins the two parts, "FindMain" and "Column" giving "FindMainColumn". A name longer than 63
// characters is cut.
void SettingName(const char* prefix, const char* name, char (&out)[64]) {
  std::snprintf(out, sizeof out, "%s%s", prefix, name);
}

}  // namespace

// Gives column 0 when nothing has been saved.
int ReadFindColumn(const char* prefix) {
  char name[64];
  SettingName(prefix, "Column", name);
  return SettingsRegistry::GetUserInt(kFindSection, name, 0);
}

// Empties `out` when the read fails, so callers may pass an uninitialised buffer, as OnInit does.
void ReadFindText(const char* prefix, char (&out)[260]) {
  char name[64];
  SettingName(prefix, "Text", name);
  if (!SettingsRegistry::GetUserString(kFindSection, name, "", out))
    out[0] = 0;
}

void FindDlg::CreateControls(LWindow* window, intptr_t, intptr_t, intptr_t) {
  CreatePullDownList(window, kColumnPullDownId, 240, 14, 222, 21);
  CreateStaticText(window, 102, "Column to find in:", LStaticTextFormat{}, 18, 16, 221, 21);
  CreateStaticText(window, 104, "Text to find:", LStaticTextFormat{}, 18, 46, 214, 21);
  CreateTextInput(window, kFindTextId, LEditFlags{}, 240, 44, 222);
  CreateSeparator(window, kStatusLineControlId, 18, 76, 444);
  CreateHelpButton(window, 18, 92);
  CreateOkButton(window, 362, 92, 100, "Find");
  CreateCancelButton(window, 248, 92, 100);
}

void FindDlg::OnInit() {
  APPKIT_CHECK_MAIN_THREAD();
  for (size_t i = 0; i < count_; ++i) {
    // Hidden columns leave gaps, so an item's position is not its column index. With columns 4, 6,
    // 7 and 8 left out, column 5 is item 4; the item data carries the real index.
    if (columns_[i].shown)
      AddPullDownItem(this, kColumnPullDownId, columns_[i].title, columns_[i].column);
  }
  // Looks the saved column up by its item data. If that column is not offered now, the first item
  // is selected instead.
  const int saved = FindPullDownItemByData(this, kColumnPullDownId,
                                           static_cast<uint32_t>(ReadFindColumn(prefix_)));
  ::SelectPullDownItem(this, kColumnPullDownId, saved >= 0 ? saved : 0);
  char text[260];
  ReadFindText(prefix_, text);
  SetInputText(this, kFindTextId, text);
  SetDefaultButton(this, kFindTextId);  // a control that is no button takes the focus
  FitToVisibleFrame();
}

// Accepts any input, an empty text included, and saves the column before the text.
bool FindDlg::CanOK() {
  char name[64];
  char value[260];
  SettingName(prefix_, "Column", name);
  // Stores the column index from the item data, not the position in the pull-down.
  const uint64_t column =
      GetPullDownItemData(this, kColumnPullDownId, ::GetPullDownSelection(this, kColumnPullDownId));
  SettingsRegistry::SetUserInt(kFindSection, name, static_cast<int>(column));
  SettingName(prefix_, "Text", name);
  GetControlText(this, kFindTextId, value, sizeof value);
  // Lowers the local copy, so "SMITH" is saved as "smith" while the field keeps what was typed.
  SettingsRegistry::SetUserString(kFindSection, name, ToLowerInPlace(value));
  return true;
}

// The dialog keeps the pointers to the prefix and the columns, so both must stay valid until the
// modal run returns.
bool ShowFindDialog(LWindow* owner, const char* prefix, const FindColumn* columns, size_t count) {
  FindDlg dialog(prefix, columns, count);
  dialog.helpTopic = "hlpLFIND";
  LDialogGenData data;
  data.Set("Find A Dictation", 480, 129, &FindDlg::CreateControls, 0);
  return dialog.DoModalFromTemplate(owner ? owner->GetView() : nullptr, data);
}
