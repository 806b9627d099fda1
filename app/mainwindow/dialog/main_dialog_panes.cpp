// The main window's command and control states after every command, the player buttons' looks,
// the position display with the window title, desktop notifications and the status clear.

#include <cstdio>

#include "app/mainwindow/chrome/main_menu_operations.h"
#include "app/mainwindow/common/time_formats.h"
#include "app/mainwindow/common/view_settings.h"
#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/dialog/main_dialog_controls.h"
#include "core/files/file_system.h"
#include "core/settings/ini_file.h"
#include "core/settings/settings_registry.h"
#include "dictation/record/dictation.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/byid/text_operations.h"
#include "gui/byid/window_services.h"
#include "gui/notifications/user_notification_manager.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"

namespace {

using namespace main_controls;

constexpr char kPanesTitle[] = "Tarvel Transcription";
constexpr double kNotificationTimeoutSeconds = 15;

// Menu commands and their check marks by the view settings.
constexpr int kShowVideoAlways = 1087, kShowVideoForVideo = 1088, kShowVideoNever = 1089;
constexpr int kNotesCheck = 1090, kMultiChannelCheck = 1091, kTopmostCheck = 1092;
// Commands enabled by the one-dictation state; ends with 0.
constexpr int kOneDictationCommands[] = {1028, 1029, 1030, 1035, 1036, 1025, 1042, 1095, 1096, 1097,
                                         1054, 1056, 1055, 1058, 1057, 1059, 1060, 1061, 1062, 1063,
                                         1064, 1146, 1147, 1099, 1100, 1101, 1102, 1103, 1107, 1104,
                                         1105, 1106, 1108, 1112, 1109, 1110, 1111, 0};
// Commands enabled while rows are selected; ends with 0.
constexpr int kSelectionCommands[] = {1034, 1031, 1023, 1043, 1044, 1045, 1046, 0};
constexpr int kCleanupCommand = 1150;  // the large toolbar's noise reduction of the selection
constexpr int kDoneCommand = 1024, kForwardCommand = 1037, kSelectAllCommand = 1039;
constexpr int kJumpToBookmarkCommand = 1098;
constexpr int kPanesPreviousBookmark = 1096, kPanesNextBookmark = 1097;
constexpr int kNotesCutCommand = 1099, kNotesCopyCommand = 1100;
constexpr int kWordProcessorCommand = 900;
constexpr int kInfoCommand = 1034, kDeleteCommand = 1031, kSaveAsCommand = 1028,
              kRenameCommand = 1030, kAttachmentsCommand = 1036, kSyncCommand = 1023;
// Controls enabled by the one-dictation state.
constexpr int kOneDictationControls[] = {kNotes,  kLevelMeter,  kPlay,  kStop,     kToStart,
                                         kRewind, kFastForward, kToEnd, kTimeText, kPositionSlider};

// The player buttons' images of the standard and the mini view, in kPlayerButtons' order.

// Whether the selected record's key file exists and its sound finished loading.
bool RecordReady(const Dictation* record) {
  return record && record->path[0] && FileExists(record->path) &&
         IniFile::GetBool(record->path, Dictation::kFileSection, "loadcomplete", false);
}

// Whether the responder is the view or one inside it.
bool ResponderIsInView(const appkit::Responder* responder, const appkit::View& view) {
  if (responder == static_cast<const appkit::Responder*>(&view))
    return true;
  for (const auto& child : view.Subviews())
    if (ResponderIsInView(responder, *child))
      return true;
  return false;
}

// Whether the key window's first responder is the notes pane or inside it.
bool NotesBeingEdited(LMacWindow* window) {
  const appkit::View* notes = GetControlView(window, kNotes);
  const appkit::Window* native = window->window.get();
  return notes && native && native->IsKeyWindow() && native->FirstResponder() &&
         ResponderIsInView(native->FirstResponder(), *notes);
}

}  // namespace

void MainDialog::UpdatePanes() {
  if (State() != MainDialogState::kInitialised)
    return;
  // 1. Check marks by the view settings.
  const int showVideo = ShowVideoSetting();
  MainMenuOperations::CheckInRange(kShowVideoAlways, kShowVideoNever,
                                   showVideo == 0   ? kShowVideoAlways
                                   : showVideo == 1 ? kShowVideoNever
                                                    : kShowVideoForVideo);
  MainMenuOperations::CheckCommand(kNotesCheck, NotesPaneSetting());
  MainMenuOperations::CheckCommand(kMultiChannelCheck, ViewSettingFlag("showmc"));
  MainMenuOperations::CheckCommand(kTopmostCheck, ViewSettingFlag("topmost"));
  MainMenuOperations::CheckCommand(kMiniControl, ViewSettingFlag("control"));
  // 2. The one-dictation state: one row selected whose dictation is there and loaded.
  const int rows = ListGetRowCount(this, kList);
  const int selected = GetListSelectedCount(this, kList);
  const bool one = selected == 1 && RecordReady(selectedDictation);
  MainMenuOperations::EnableCommand(kMiniControl, one);
  largeToolbar.EnableItem(kMiniControl, one);
  MainMenuOperations::EnableCommands(kOneDictationCommands, one);
  // 3. Commands by the selection.
  const appkit::Window* native = window.get();
  MainMenuOperations::EnableCommand(kJumpToBookmarkCommand, one && native && native->IsKeyWindow());
  const bool done = selected > 0 && !HasServerDictationSelected();
  MainMenuOperations::EnableCommand(kDoneCommand, done);
  MainMenuOperations::EnableCommand(kForwardCommand, done);
  MainMenuOperations::EnableCommand(kSelectAllCommand, selected < rows);
  MainMenuOperations::EnableCommands(kSelectionCommands, selected > 0);
  const bool bookmarks = one && selectedDictation->bookmarks.head();
  MainMenuOperations::EnableCommand(kPanesPreviousBookmark, bookmarks);
  MainMenuOperations::EnableCommand(kPanesNextBookmark, bookmarks);
  // 4. The toolbars.
  largeToolbar.EnableItem(kSyncCommand, selected > 0);
  largeToolbar.EnableItem(kDoneCommand, done);
  largeToolbar.EnableItem(kCleanupCommand, selected > 0);
  smallToolbar.EnableItem(kInfoCommand, selected > 0);
  smallToolbar.EnableItem(kDeleteCommand, selected > 0);
  for (int command : {kSaveAsCommand, kRenameCommand, kAttachmentsCommand})
    smallToolbar.EnableItem(command, one);
  smallToolbar.EnableItem(kForwardCommand, done);
  smallToolbar.EnableItem(kWordProcessorCommand,
                          ViewSettingFlag("UseWordProc") &&
                              SettingsRegistry::GetUserInt("Settings", "WordCount", 0) > 0 && one);
  // 5. The controls; the notes are read-only without one dictation (or when they could not be
  // shown).
  for (int id : kOneDictationControls)
    EnableControl(this, id, one);
  SetEditReadOnly(this, kNotes, !one || !notesLoaded_);
  if (!one)
    multiChannel.Close();
  if (!NotesBeingEdited(this)) {
    MainMenuOperations::EnableCommand(kNotesCutCommand, false);
    MainMenuOperations::EnableCommand(kNotesCopyCommand, false);
  }
  // 6. The video panel and the player buttons. A panel that comes or goes takes or gives back
  // its room beside the notes, which only the layout hands out.
  const bool videoShown = IsVideoShown() && !videoPreview;
  const appkit::View* videoView = ::GetControlView(this, kVideo);
  if (videoView && videoView->IsHidden() == videoShown)
    RelayoutControls();
  ShowControl(this, kVideo, videoShown);
  EnableControl(this, kPlayerSeparator, true);
  UpdatePlayerControls();
  UpdateTransportButtons();
  ListSetBackgroundImage(this, kList, rows == 0 ? kEmptyListImage : 0);
}

void MainDialog::UpdatePlayerControls() {
  // The images are read from the resources: only a change of view sets them again.
  const int view = miniView ? 1 : 0;
  if (view == playerImagesView_)
    return;
  playerImagesView_ = view;
  const int* images = miniView ? kMiniButtonImages : kStandardButtonImages;
  for (size_t i = 0; i < std::size(kPlayerButtons); ++i)
    SetButtonImage(this, kPlayerButtons[i], images[i]);
}

void MainDialog::RefreshPositionDisplay() {
  UpdatePositionDisplay();
}

int MainDialog::PositionPercent() const {
  return length < 1 ? 0 : static_cast<int>(static_cast<double>(position) / length * 100 + 0.5);
}

void MainDialog::UpdatePositionDisplay() {
  if (length < position)
    length = position;
  const int percent = PositionPercent();
  if (percent != shownPosition) {
    shownPosition = percent;
    SetTrackBarValue(this, kPositionSlider, percent);
  }
  shownLine_ = selectedDictation ? Dictation::GetDisplayTimeLine(selectedDictation, length)
                                 : Dictation::DisplayTimeLine{};
  const int64_t shown = shownLine_.At(position);
  shownTenth_ = shown / 100;  // what the time formats show at most
  shownLength_ = length;
  char time[kTimeTextSize];
  FormatTimePosition(time, PositionTimeFormat(), shown, kTimePlain);
  SetStaticText(this, kTimeText, time);
  char windowTitle[2 * kTimeTextSize];
  std::snprintf(windowTitle, sizeof windowTitle, "%s %s", time, title.c_str());
  SetTitle(windowTitle);
}

void MainDialog::FormatPosition(char (&out)[260], bool decorated) {
  const int64_t shown =
      selectedDictation ? Dictation::ToDisplayTime(selectedDictation, position, length) : position;
  FormatTimePosition(out, PositionTimeFormat(), shown, decorated ? kTimeDecorated : kTimePlain);
}

void MainDialog::Notify(int kind, const char* text) {
  notificationKind = kind;
  if (!notificationManager)
    return;
  if (text && text[0])
    notificationManager->SendNotification(text, kPanesTitle, "", nullptr,
                                          kNotificationTimeoutSeconds);
  else
    notificationManager->RemoveNotification();
}

void MainDialog::ClearStatus() {
  SetStatusPartText(&statusBar, "", 0);
  statusBar.ClearProgress();
  statusBar.ShowProgress(false);
  UpdateTitle();
}
