// The main window's word-processor templates: the template button's menu and copies of a template
// attached to the selected dictation and opened with the system's application for their type.

#include <cstdio>
#include <cstring>

#include "app/mainwindow/common/message_box_window_owner.h"
#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/dialog/main_dialog_folders.h"
#include "core/files/app_folders.h"
#include "core/files/file_system.h"
#include "core/files/path.h"
#include "core/settings/settings_registry.h"
#include "dictation/record/dictation.h"
#include "gui/menus/menu_holder.h"
#include "gui/menus/popup_menu.h"
#include "gui/messages/message_box.h"
#include "platform/appkit/view.h"

namespace {

constexpr char kTemplateSettings[] = "Settings";
constexpr int kTemplateButton = 900;
// What the user is told could not be opened when the desktop has no program for the document.
constexpr char kWordDocumentWhat[] = "the word-processor document";
constexpr int kOpenDefaultTemplateCommand = 1025;
// Template n has the command 10000 + n, so picking template 2 sends 10002.
constexpr int kFirstTemplateCommand = 10000;
constexpr int kOtherPreferencesPage = 8;

int TemplateCount() {
  return SettingsRegistry::GetUserInt(kTemplateSettings, "WordCount", 0);
}

// "Word<n>": the path of template n.
void TemplatePath(int n, char (&out)[SettingsRegistry::kValueSize]) {
  char key[32];
  std::snprintf(key, sizeof key, "Word%d", n);
  SettingsRegistry::GetUserString(kTemplateSettings, key, "", out);
}

// The user is sent to the preferences' Other page to set the templates up.
void SendToTemplateSettings(MainDialog& window) {
  SettingsRegistry::SetUserString(kTemplateSettings, "WordTip", "1");
  window.OpenPreferences(kOtherPreferencesPage, 0);
}

// "Template.doc" of the application-support "Status" folder; false when it is not there.
bool StatusWordTemplate(char (&out)[kPathSize]) {
  char support[kPathSize], status[kPathSize];
  // Each step needs the buffer the one before it filled, so the chain stops at the first failure
  // and out counts only when the result is true.
  return GetAppSupportFolder(support) && PathJoin(status, support, kDataFolderStatusName, "") &&
         PathJoin(out, status, kWordTemplateName, "") && FileExists(out);
}

}  // namespace

// With no templates there is nothing to list, so the user goes to the preferences instead of
// getting a menu. The items show the full template paths.
void MainDialog::ShowWordTemplateMenu() {
  const int count = TemplateCount();
  if (count < 1) {
    SendToTemplateSettings(*this);
    return;
  }
  LPopupMenu menu;
  menu.Create(this, "");
  menu.AddItem(kOpenDefaultTemplateCommand, "&Open Default");
  menu.AddSeparator();
  for (int n = 0; n < count; ++n) {
    char path[SettingsRegistry::kValueSize];
    TemplatePath(n, path);
    menu.AddItem(kFirstTemplateCommand + n, path);
  }
  // A missing default reads as -1 and ticks nothing. A number at or past the count, left from a
  // longer list, is ignored as well.
  const int checked = SettingsRegistry::GetUserInt(kTemplateSettings, "WordDefault", -1);
  if (checked >= 0 && checked < count)
    menu.CheckItemOn(kFirstTemplateCommand + checked);
  // Below the template button's bottom left corner (its view is flipped).
  if (appkit::View* button = GetControlView(kTemplateButton))
    ShowPopupMenuAtMouse(&menu, this, button, false, 0, button->Bounds().Height());
  else
    PopupMenuAtMouse(&menu, false);
  menu.Release();
}

// Compares file names without their folders, and with case: the template "/t/letter.doc" matches
// "letter.doc" but not "Letter.doc". Empty template paths are skipped.
bool MainDialog::IsWordTemplateAttachment(const char* name) {
  const int count = TemplateCount();
  for (int n = 0; n < count; ++n) {
    char path[SettingsRegistry::kValueSize];
    char fileName[kPathSize];
    TemplatePath(n, path);
    if (path[0] != '\0' && PathGetFileName(fileName, path) && std::strcmp(fileName, name) == 0)
      return true;
  }
  return false;
}

// Reuses the copy already attached to the record when there is one, so that text typed into it is
// kept; otherwise it goes on to OpenWordTemplate, which makes a copy.
void MainDialog::OpenDefaultWordTemplate() {
  Dictation* record = selectedDictation;
  if (!record)
    return;
  // A missing default means template 0 here, while the menu reads it as -1 and ticks nothing.
  const int defaultTemplate = SettingsRegistry::GetUserInt(kTemplateSettings, "WordDefault", 0);
  char useWordProcessor[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(kTemplateSettings, "UseWordProc", "", useWordProcessor);
  // Only a value starting with "0" turns the word processor off; a missing or empty one leaves it
  // on.
  if (defaultTemplate < 0 || useWordProcessor[0] == '0') {
    SendToTemplateSettings(*this);
    return;
  }
  char path[SettingsRegistry::kValueSize];
  TemplatePath(defaultTemplate, path);
  char fileName[kPathSize], safeName[kPathSize], attachment[kPathSize];
  // The attachment path is worked out from the template's file name just as for a new copy, so a
  // match in the list means this template was attached before.
  if (PathGetFileName(fileName, path) && fileName[0] != '\0' &&
      record->attachments.MakeSafeName(fileName, safeName, attachment)) {
    const AttachmentNode* copy = record->attachments.Find(attachment);
    if (copy && IsWordTemplateAttachment(copy->name)) {
      OpenOrTellWhereItIs(copy->path, kWordDocumentWhat);
      return;
    }
  }
  OpenWordTemplate(defaultTemplate);
}

// Needs exactly one selected row, because the icon of that row is updated after the copy is
// attached.
void MainDialog::OpenWordTemplate(int n) {
  Dictation* record = selectedDictation;
  const std::vector<int> rows = SelectedDictationRows(this);
  if (!record || rows.size() != 1)
    return;
  char path[SettingsRegistry::kValueSize];
  TemplatePath(n, path);
  if (path[0] == '\0') {
    SendToTemplateSettings(*this);
    return;
  }
  // The questions below are modal.
  HotKeysPausedForModal hotKeysOff(this);
  if (FileExists(path)) {
    char fileName[kPathSize], copy[kPathSize];
    MessageBoxWindowOwner owner(this);
    // Nothing is marked or opened unless the attachment was added; the record, its icon and the
    // setting then stay as they were.
    if (PathGetFileName(fileName, path) && record->attachments.Add(&owner, fileName, path, copy)) {
      // Marks the record as changed, since its attachment list now holds one more name than its
      // file.
      record->modified = 1;
      SetRowIcon(record, rows.front());
      OpenOrTellWhereItIs(copy, kWordDocumentWhat);
    }
  } else {
    // The sentence around the path has 44 characters, so the 64 extra bytes hold it even with the
    // longest path.
    char text[SettingsRegistry::kValueSize + 64];
    std::snprintf(text, sizeof text, "The wordprocessor base file %s does not exist.", path);
    ShowMessage(this, text, "Unable to Open Wordprocessor Document");
    char fallback[kPathSize];
    // The fallback replaces template n in the settings but is not opened now; the next command for
    // n uses it. Without a fallback file the old path stays.
    if (StatusWordTemplate(fallback)) {
      char key[32];
      std::snprintf(key, sizeof key, "Word%d", n);
      SettingsRegistry::SetUserString(kTemplateSettings, key, fallback);
    }
  }
}
