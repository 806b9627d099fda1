// The main window's deferred work on its one-shot timers 1 to 16, the error texts that long
// operations report to it, the video pane's events and the mini view's minimum size.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <string>

#include "app/mainwindow/dialog/main_dialog.h"
#include "app/preferences/hot_key_commands.h"
#include "core/settings/settings_registry.h"
#include "core/system/open_url.h"
#include "core/system/os_version.h"
#include "core/system/system_info.h"
#include "gui/cursors/program_cursor.h"
#include "gui/messages/message_box.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"
#include "platform/runloop/run_loop.h"

namespace {

constexpr char kTimerSettings[] = "Settings";

// The timers this file acts on; the other parts of the window arm them.
enum WindowTimer : int32_t {
  kTimerStart = 1,
  kTimerListAfterStart = 2,
  kTimerHotKeyPoll = 4,
  kTimerNotesSave = 6,
  kTimerInvalidDataFolder = 8,
  kTimerControllerScan = 9,
  kTimerSpeedRestart = 10,
  kTimerStatusReset = 11,
  kTimerLoadFinished = 12,
  kTimerArrowCursor = 13,
  kTimerErrorRepeat = 14,
  kTimerAccessibility = 15,
  kTimerFunctionKeys = 16,
  // Beside the numbered timers above: the boxes of workers' reports that wait for a pause.
  kTimerBoxesAfterPause = 17,
};

// How often a box that waits for the typist to pause looks again.
constexpr uint32_t kPauseCheckMs = 1000;

// An error box's text is not shown again for this long.
constexpr uint32_t kErrorRepeatMs = 30000;
// Longer error texts go to a box; shorter ones to the notice bar when it is free.
constexpr size_t kNoticeBarErrorBytes = 259;
constexpr int kNoticeBarWarningStyle = 2;
constexpr char kErrorBoxTitle[] = "Tarvel encountered a problem";

constexpr char kInvalidDataFolderText[] =
    "The Tarvel data folder could not be found or created due to an invalid path or lack of "
    "permissions.\n\nThe data folder setting has now been reset to it's default, and any "
    "dictations present in the previous data folder will no longer be visible in Tarvel.\n\nTo "
    "configure the data folder, please open Tarvel Settings (Settings > Disk Usage...) and click "
    "on the \"Disk Usage\" tab.";
constexpr char kInvalidDataFolderTitle[] = "Invalid data folder";

constexpr char kAccessibilityKey[] = "SecurityPreferencesAccessibility";
constexpr char kAccessibilityShowAgainKey[] = "SecurityPreferencesAccessibilityShowAgain";
constexpr char kAccessibilityText[] =
    "Please open Settings and go to Accessibility. Allow %s to control other programs and then "
    "relaunch it.";
constexpr char kAccessibilityHeading[] =
    "Accessibility Not Allowed. You need to turn on Accessibility to send email";
constexpr char kAccessibilityCheckBox[] = "Don't show this again";
constexpr char kAccessibilityProductName[] = "Tarvel";
// Systems from this major version on keep the accessibility and function-key settings elsewhere.
constexpr uint8_t kSettingsMovedMajorVersion = 26;

// Video pane and preview events (registered by the window's set-up).
constexpr uint32_t kVideoEventOpenPreview = 18;
constexpr uint32_t kVideoEventExternalMenu = 19;
constexpr uint32_t kVideoEventPreviewClosed = 20;
constexpr uint32_t kVideoEventLeaveMiniView = 28;

// A flag setting that is set and not "0".
bool IsTimerSettingOn(const char* name) {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(kTimerSettings, name, "", value);
  return value[0] != '\0' && std::strcmp(value, "0") != 0;
}

bool IsBeforeMovedSettings() {
  uint8_t major = 0;
  GetMacOSVersion(&major, nullptr, nullptr);
  return major < kSettingsMovedMajorVersion;
}

}  // namespace

void MainDialog::OnTimer(int32_t id) {
  KillTimer(id);
  ActingByItself byItself(*this);
  switch (id) {
    case kTimerStart:
      SetTimer(kTimerFunctionKeys, 0);
      SetTimer(kTimerAccessibility, 0);
      ApplyViewSettings(true);
      SetTimer(kTimerListAfterStart, 0);
      break;
    case kTimerListAfterStart:
      SetWorkerPriorities();
      RefreshDictationList(-1);
      if (firstRun)
        SelectWelcomeDictation();
      break;
    case kTimerHotKeyPoll:
      PruneHotKeys();
      break;
    case kTimerNotesSave:
      SaveNotes();
      break;
    case kTimerInvalidDataFolder:
      TellTypist(kInvalidDataFolderText, kInvalidDataFolderTitle);
      break;
    case kTimerControllerScan:
      if (controllers && LWindow::IsEnabled(this))
        controllers->Rescan();
      break;
    case kTimerSpeedRestart:
      if (videoPreview)
        GivePreviewTheSpeed();
      else if (IsDictationPlaying())
        Play(pausingPlay);
      break;
    case kTimerStatusReset:
    case kTimerLoadFinished:
      ClearStatus();
      break;
    case kTimerArrowCursor:
      RestoreArrowCursor();
      break;
    case kTimerErrorRepeat:
      lastErrorText[0] = '\0';
      break;
    case kTimerAccessibility:
      if (!IsAccessibilityTrusted())
        WhenTypistPauses([this] { AskForAccessibility(); });
      break;
    case kTimerFunctionKeys:
      CheckFunctionKeys();
      break;
    case kTimerBoxesAfterPause:
      ShowBoxesAfterPause();
      break;
    default:
      break;
  }
}

void MainDialog::AskForAccessibility() {
  SettingsRegistry::SetUserString(kTimerSettings, kAccessibilityKey,
                                  IsBeforeMovedSettings() ? "1" : "0");
  char showAgain[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(kTimerSettings, kAccessibilityShowAgainKey, "", showAgain);
  if (showAgain[0] == '\0' || std::strcmp(showAgain, "0") == 0) {
    char body[sizeof kAccessibilityText + sizeof kAccessibilityProductName];
    std::snprintf(body, sizeof body, kAccessibilityText, kAccessibilityProductName);
    LMessageBox box(GetView(), body, kAccessibilityHeading);
    box.showSuppression = true;
    CopyMessageBoxText(box.suppressionText, kAccessibilityCheckBox);
    (void)box.Run();
    SettingsRegistry::SetUserString(kTimerSettings, kAccessibilityShowAgainKey,
                                    box.suppressed ? "1" : "0");
  }
  (void)OpenAccessibilityPrivacyPane();  // without a configured command nothing opens
}

void MainDialog::CheckFunctionKeys() {
  if (!IsTimerSettingOn("FirstRun")) {
    if (IsBeforeMovedSettings())
      SyncFunctionKeySetting();
    return;
  }
  if (!IsTimerSettingOn(kAccessibilityKey))
    return;
  if (IsBeforeMovedSettings())
    SyncFunctionKeySetting();
  SettingsRegistry::SetUserString(kTimerSettings, kAccessibilityKey, "0");
}

void MainDialog::ReportMessage(const char* text) {
  std::string copy(text ? text : "");
  if (appkit::OnMainThread()) {
    ReportWorkerMessage(copy);
    return;
  }
  // A worker's report reaches the window on the main thread, while the window takes messages.
  runloop::Main().Post([this, copy = std::move(copy)] {
    if (*ThreadMessageTarget() == static_cast<LQueuedNotifyDataHandler*>(this))
      ReportWorkerMessage(copy);
  });
}

void MainDialog::ReportWorkerMessage(const std::string& text) {
  if (!TypistWorks() || (loadingFilesWaitShown && filesQueued > filesLoaded)) {
    ReportError(text.c_str());
    return;
  }
  TellInInfoBar(text, [this, text] { ReportError(text.c_str()); });
  ClearStatus();
}

void MainDialog::ShowUnaskedMessage(const char* text, const char* caption) {
  std::string shown(text ? text : "");
  std::function<void()> box = [this, shown, title = std::string(caption ? caption : "")] {
    ShowMessage(this, shown.c_str(), title.c_str());
  };
  if (!TypistWorks()) {
    box();
    return;
  }
  TellInInfoBar(shown, std::move(box));
}

void MainDialog::TellTypist(const char* text, const char* caption) {
  if (IsActingByItself())
    ShowUnaskedMessage(text, caption);
  else
    ShowMessage(this, text, caption);
}

void MainDialog::TellInInfoBar(const std::string& text, std::function<void()> box) {
  // The typist types, reads a menu or answers a dialog: the text is told in the info bar, over
  // whatever line it showed, and the program stays where it is. A text too long for the bar, or
  // one the Mini view has no bar for, gets its box once the typist pauses.
  if (!miniView)
    ShowWarningLine(text.c_str());
  if (miniView || text.size() > kNoticeBarErrorBytes)
    WhenTypistPauses(std::move(box));
}

void MainDialog::WhenTypistPauses(std::function<void()> show) {
  if (!TypistWorks()) {
    show();
    return;
  }
  boxesAfterPause_.push_back(std::move(show));
  SetTimer(kTimerBoxesAfterPause, kPauseCheckMs);
}

void MainDialog::ShowBoxesAfterPause() {
  if (!TypistPaused()) {
    SetTimer(kTimerBoxesAfterPause, kPauseCheckMs);
    return;
  }
  std::deque<std::function<void()>> waiting = std::move(boxesAfterPause_);
  boxesAfterPause_.clear();
  for (const std::function<void()>& show : waiting)
    show();
}

void MainDialog::ReportError(const char* text) {
  if (!text)
    text = "";
  ShowAllWindows();
  // The failures of a manual load of several files lower its expected count (message 34) while
  // its wait runs, instead of showing one after another; a single file's failure shows.
  if (loadingFilesWaitShown && filesQueued > filesLoaded)
    return;
  if (!miniView) {
    if (std::strlen(text) > kNoticeBarErrorBytes || infoBar.shown) {
      SetTimer(kTimerErrorRepeat, kErrorRepeatMs);
      if (std::strncmp(text, lastErrorText, sizeof lastErrorText - 1) != 0) {
        std::snprintf(lastErrorText, sizeof lastErrorText, "%s", text);
        ShowErrorBox(text);
      }
    } else {
      ShowWarningLine(text);
    }
  }
  ClearStatus();
}

void MainDialog::ShowWarningLine(const char* text) {
  std::string line(text);
  std::replace_if(
      line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  infoBar.Show(line.c_str(), nullptr, -1, nullptr, -1, nullptr, -1, 0, kNoticeBarWarningStyle);
}

void MainDialog::ShowErrorBox(const char* text) {
  waitingErrors.emplace_back(text);
  if (errorBoxShown)
    return;  // the loop below shows it once the box standing now is closed
  while (!waitingErrors.empty()) {
    const std::string next = std::move(waitingErrors.front());
    waitingErrors.pop_front();
    errorBoxShown = true;
    LMessageBox box(GetView(), next.c_str(), kErrorBoxTitle);
    const int answer = box.Run();
    errorBoxShown = false;
    // Only its OK button answers 1: anything else ended the run, a quit closing it.
    if (answer != 1)
      waitingErrors.clear();
  }
}

void MainDialog::HandleMessage(uint32_t eventId, uint64_t data1, uint64_t /*data2*/) {
  OnVideoPanelNotification(eventId, static_cast<int64_t>(data1));
}

void MainDialog::OnVideoPanelNotification(uint32_t code, int64_t value) {
  switch (code) {
    case kVideoEventOpenPreview:
      OpenVideoPreview();
      break;
    case kVideoEventExternalMenu:
      ShowExternalVideoMenu();
      break;
    case kVideoEventPreviewClosed:
      position = std::max<int64_t>(value, 0);
      // The preview gives the video back as it goes: the pane then shows the position's frame.
      CloseVideoPreview(true);
      (void)playerGlue.SetPosition(position);  // nothing loaded: the stored position is kept
      RefreshPositionDisplay();
      break;
    case kVideoEventLeaveMiniView:
      SettingsRegistry::SetUserString(kTimerSettings, "control", "0");
      ApplyViewSettings(false);
      break;
    default:
      break;
  }
}

void MainDialog::GetMinimumClientSize(int* width, int* height) {
  if (!miniView) {
    GetMinSize(width, height);
    return;
  }
  MiniLayout mini;
  MeasureMiniLayout(&mini);
  *width = mini.width;
  *height = mini.height;
}
