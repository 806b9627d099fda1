// The bookmark commands of the main window: set one, jump to the previous or next one, pick one
// from the Bookmarks dialog.

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/dialogs/bookmarks_dialog.h"
#include "core/settings/settings_registry.h"
#include "core/time/time_text.h"
#include "dictation/record/dictation.h"
#include "gui/byid/window_services.h"
#include "gui/textinput/text_input_dialog.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/window.h"

namespace {

// Routes the list-selection and bookmark commands to the main window and carries out the bookmark
// ones on the selected dictation. Setting a bookmark stores the current position in the record and
// marks it modified. Both kinds of jump write the new position, refresh its display, show a status
// text and start the same timer; they differ in how the target is found, by scanning the record's
// bookmarks or by reading the choice made in the dialog. Without a selected dictation the bookmark
// commands do nothing.
constexpr uint32_t kListSelectionCommand = 305;
constexpr uint32_t kSetBookmarkCommand = 1095;
constexpr uint32_t kPreviousBookmarkCommand = 1096;
constexpr uint32_t kNextBookmarkCommand = 1097;
constexpr uint32_t kBookmarkListCommand = 1098;
constexpr int kJumpStatusTimerId = 11;
constexpr uint32_t kJumpStatusMs = 1000;
constexpr int kJumpStoppedState = 6;
constexpr char kJumpedText[] = "Jumped to bookmark ";
constexpr char kPromptTitle[] = "Enter Bookmark Description";

// The window of a jump during playback: 1.5 s of sound at the playing speed.
int64_t SkipWindowMs(int speedPercent) {
  // Speed is a percentage, so 100 gives 1500 ms and 200 gives 3000 ms. The product is formed in 64
  // bits to match the positions it is added to.
  return int64_t{speedPercent} * 15;
}

// Whether the player plays, the video display runs or the video preview is open.
bool IsPlaybackRunning(MainDialog& dialog) {
  return dialog.playerGlue.player.playing || dialog.playerGlue.Video().IsDisplayRunning() ||
         dialog.videoPreview;
}

}  // namespace

// Returns true for a command it knows, even if the method called then finds nothing to do; false
// means the command is not one of these five.
bool HandleListAndBookmarkCommand(MainDialog& dialog, uint32_t command) {
  switch (command) {
    case kListSelectionCommand:
      dialog.LoadSelectedDictation(true);
      return true;
    case kSetBookmarkCommand:
      dialog.SetBookmark();
      return true;
    case kPreviousBookmarkCommand:
      dialog.JumpToAdjacentBookmark(0);
      return true;
    case kNextBookmarkCommand:
      dialog.JumpToAdjacentBookmark(1);
      return true;
    case kBookmarkListCommand:
      dialog.JumpToBookmark();
      return true;
    default:
      return false;
  }
}

void MainDialog::SetBookmark() {
  Dictation* record = selectedDictation;
  if (!record)
    return;
  // Taken before the prompt opens, so the bookmark keeps the position at which the command was
  // given, however long the typing takes.
  const int64_t at = position;
  char description[kTextInputBufferSize] = {};
  // With prompting off the description stays empty and the bookmark is added at once. A false
  // result from the text dialog leaves the record untouched.
  if (BookmarksDlg::PromptsForDescription() &&
      !GetTextDialog(GetView(), kPromptTitle, kPromptTitle, nullptr, description, 0, "OK", nullptr))
    return;
  record->bookmarks.Add(at, time(nullptr), description);
  record->modified = 1;
}

// Direction 1 looks forward; any other value looks backward.
void MainDialog::JumpToAdjacentBookmark(int direction) {
  Dictation* record = selectedDictation;
  if (!record || !record->bookmarks.head())
    return;
  const bool duringPlayback = IsPlaybackRunning(*this);
  if (duringPlayback) {
    transportState = kJumpStoppedState;  // stops without the back-step
    StopWithBackStep();
  }
  const bool next = direction == 1;
  // The target starts at the far limit, the end or 0, and stays there if no bookmark qualifies, so
  // the jump then goes to that limit.
  int64_t target = next ? Dictation::GetDurationMs(record) : 0;
  const int64_t skipMs = duringPlayback ? SkipWindowMs(speed) : 0;
  const int64_t from = position;
  const BookmarkNode* taken = nullptr;
  for (const BookmarkNode* node = record->bookmarks.head(); node; node = node->next) {
    const int64_t at = node->position;
    // Each hit narrows the range towards the current position, so the nearest bookmark wins
    // whatever the list order. Going back from 10000 at speed 100 during playback, the limit is
    // 8500: a bookmark at 9000 is passed over and one at 4000 is taken. Without the window,
    // repeated presses would keep finding the bookmark just played.
    const bool beyond =
        next ? from + skipMs < at && at < target : target < at && at < from - skipMs;
    if (beyond) {
      target = at;
      taken = node;
    }
  }
  char status[kTextInputBufferSize * 2];
  if (!taken)
    snprintf(status, sizeof status, "%s", next ? "Jumped to End" : "Jumped to Start");
  else if (*taken->description)
    snprintf(status, sizeof status, "%s: %s", kJumpedText, taken->description);
  else
    snprintf(status, sizeof status, "%s", kJumpedText);
  SetStatusPartText(&statusBar, status, 0);
  SetTimer(kJumpStatusTimerId, kJumpStatusMs);

  position = std::max<int64_t>(target, 0);
  RefreshPositionDisplay();
  if (duringPlayback)
    Play(false);
  else
    playerGlue.SetPosition(position);
}

void MainDialog::JumpToBookmark() {
  Dictation* record = selectedDictation;
  if (!record || !LWindow::IsEnabled(this))
    return;
  appkit::Application::Shared().Activate();
  if (IsWindowVisible() && window)
    window->MakeKeyAndOrderFront();
  if (!ShowBookmarksDialog(this, record))
    return;
  char timeText[SettingsRegistry::kValueSize];
  // The dialog hands its choice over through the user settings; an empty time ends the command
  // before the position changes.
  SettingsRegistry::GetUserString(BookmarksDlg::kChoiceSection, "time", "", timeText);
  if (!*timeText)
    return;
  const int64_t target = ParseTimeText(timeText);
  position = std::max<int64_t>(target, 0);
  RefreshPositionDisplay();
  char description[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(BookmarksDlg::kChoiceSection, "Description", "", description);
  char status[SettingsRegistry::kValueSize * 2];
  snprintf(status, sizeof status, "%s%s", kJumpedText, description);
  SetStatusPartText(&statusBar, status, 0);
  SetTimer(kJumpStatusTimerId, kJumpStatusMs);
  if (playerGlue.player.playing || playerGlue.Video().IsDisplayRunning()) {
    Play(false);
    if (target != 0)
      playerGlue.SetPosition(target);
  }
}
