// The main window's set-up: controls, toolbars, menu, status bar, folders, list, player controls,
// hot keys, controllers and workers, in the order the window relies on; then the ready step, the
// title, the speed and the hot-key release polling.

#include <cstdio>
#include <cstring>

#include "app/mainwindow/chrome/main_toolbar_tables.h"
#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/dialog/main_dialog_controls.h"
#include "core/settings/hot_key_store.h"
#include "core/settings/settings_registry.h"
#include "core/settings/split_test_flags.h"
#include "dictation/record/store_settings.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/control_records.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/byid/text_operations.h"
#include "gui/byid/window_services.h"
#include "gui/hotkeys/hot_key_registration.h"
#include "gui/images/resource_image.h"
#include "gui/keys/key.h"
#include "gui/layout/control_geometry.h"
#include "gui/outline/outline_view_manager.h"
#include "gui/paint/paint_control_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/window.h"

namespace {

constexpr char kTitle[] = "Tarvel Transcription";
constexpr char kVersionText[] = TARVEL_VERSION_TEXT;

// Controls of the window.
constexpr int kSmallToolbarContainerId = 1001;
constexpr int kTimeTextId = 1003;
constexpr int kPositionSliderId = 1005;
constexpr int kLevelMeterId = 1006;
constexpr int kVolumeLabelId = 1007;
constexpr int kVolumeId = 1008;
constexpr int kSpeedLabelId = 1009;
constexpr int kSpeedSliderId = 1013;
constexpr int kSpeedKeyStepPercent = 5;
constexpr int kPositionKeyStepPercent = 5;
constexpr int kNotesId = kNotesPaneId;
constexpr int kVideoId = 1016;
constexpr int kNotesDividerId = 1053;
constexpr int kPlayId = 1054;
constexpr int kStopId = 1059;
constexpr int kToStartId = 1060;
constexpr int kRewindId = 1061;
constexpr int kFastForwardId = 1062;
constexpr int kToEndId = 1063;
constexpr int kMiniControlId = 1066;
constexpr int kSeparatorId = 2001;
// The small toolbar's buttons live in this container of the scroll view.
constexpr int kSmallToolbarItemsContainer = 802;

constexpr int kNotesMaxLength = 10485760;
constexpr char kNotesPrompt[] = "<Type notes for the currently selected dictation here>";
constexpr int kNotesDividerDefault = 200;

constexpr LColour16 kListBackground{0xF400, 0xF400, 0xF400};

// Status bar: five parts, the last one taking the rest; progress in part 1; part 3 (controllers)
// sends 1114 when clicked.
constexpr int kStatusParts[] = {0, 0, 0, 0, -1};
constexpr int kStatusProgressPart = 1;
constexpr int kStatusControllerPart = 3;
constexpr int kStatusControllerCommand = 1114;

// Window timers.
constexpr int32_t kListRefreshTimer = 1;
constexpr int32_t kHotKeyPollTimer = 4;
constexpr uint32_t kHotKeyPollMs = 250;
constexpr int32_t kDataFolderTimer = 8;

// Events the window takes (worker and playback notices).
constexpr int kRegisteredEvent = 28;
constexpr uint32_t kDeviceNotificationCommand = 2000;

// Commands of the controls.
constexpr uint32_t kNotesKeyCommand = 304, kSelectionCommand = 305, kHeaderCommand = 306,
                   kListKeyCommand = 307, kDoubleClickCommand = 308;
constexpr int kVolumeCommand = 309;
constexpr uint32_t kRewindDown = 310, kRewindUp = 311, kFastForwardDown = 312, kFastForwardUp = 313;
constexpr uint32_t kPositionMovingCommand = 2003, kPositionReleasedCommand = 2004;
constexpr uint32_t kNotesControlCommand = 1149, kNotesSecondKeyCommand = 1145;
constexpr uint32_t kVideoRightClickCommand = 1139;
constexpr int kNormalizeMenuCommand = 1044;

constexpr int kFirstTagColumnDefault = 1;

// The large toolbar's table, filled on the first set-up of the process.
LToolBar::ToolBarItem g_largeToolbar[kLargeToolbarItemCount];
bool g_largeToolbarFilled = false;

// The list's row images as the list takes them, loaded once for the process.
const LOutlineViewImageListEntry* RowImageList() {
  static LOutlineViewImageListEntry entries[std::size(kDictationRowImages)];
  static bool loaded = false;
  if (!loaded) {
    for (size_t i = 0; i < std::size(entries); ++i) {
      entries[i].image = LoadResourceImageId(kDictationRowImages[i]);
      entries[i].next = i + 1 < std::size(entries) ? &entries[i + 1] : nullptr;
    }
    loaded = true;
  }
  return entries;
}

bool SettingBeginsWithZero(const char* section, const char* name) {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(section, name, "", value);
  return value[0] == '0';
}

// The default title of tag column n until the list's own titles are set.
void DefaultTagTitle(int n, char (&out)[SettingsRegistry::kValueSize]) {
  std::snprintf(out, sizeof out, "XML Data %d", n + kFirstTagColumnDefault);
}

}  // namespace

void MainDialog::OnInitDialog() {
  APPKIT_CHECK_MAIN_THREAD();
  // 1. A run that does not reach the end of close leaves "CleanExit" "0".
  cleanExit = !SettingBeginsWithZero(kMainSettingsKey, "CleanExit");
  SettingsRegistry::SetUserString(kMainSettingsKey, "CleanExit", "0");
  // 2. The window timers are the window's own (LTimerMap).
  // 3. The controls.
  LListFlags listFlags;
  listFlags.flags[1] = true;
  listFlags.flags[3] = true;
  AddListView(this, kDictationListId, listFlags);
  CreateEditViewDefault(this, kNotesId);
  SetMaxTextLength(this, kNotesId, kNotesMaxLength);
  SetEditPrompt(this, kNotesId, kNotesPrompt);
  CreateStaticText(this, kTimeTextId, "", LStaticTextFormat{.alignment = 2});
  buttonBinder.window = this;
  buttonBinder.Bind();
  for (int id : {kPlayId, kStopId, kToStartId, kRewindId, kFastForwardId, kToEndId})
    CreateCoolButton(this, id);
  CreateCoolButton(this, kMiniControlId);
  AddStaticLabel(this, kSpeedLabelId, "Speed");
  AddTrackBar(this, kSpeedSliderId, LTrackBarFlags{});
  AddTrackBar(this, kPositionSliderId, LTrackBarFlags{});
  LWindow::CreatePaintControlView(this, kLevelMeterId, 0, 0, 1, 1, LPaintControlViewOptions{});
  // The video pane: the player's display draws the picture into it (step 13 binds it); hidden
  // until a video dictation is selected.
  LWindow::CreatePaintControlView(this, main_controls::kVideo, 0, 0, 1, 1,
                                  LPaintControlViewOptions{});
  ShowControl(this, main_controls::kVideo, false);
  levelMeter.SetTransparent(this, kLevelMeterId);
  levelMeter.SetThreshold(-6);  // red from -6 dB (the byte 250)
  AddStaticLabel(this, kVolumeLabelId, "Volume:");
  CreateSeparatorDefault(this, kSeparatorId);
  // The volume control draws on a paint-control view of its id, over the whole output range.
  LWindow::CreatePaintControlView(this, kVolumeId, 0, 0, 1, 1, LPaintControlViewOptions{});
  CreateDBEdit(this, kVolumeId);
  SetDBEditRange(this, kVolumeId, -127, 127, 0);
  // 4, 5. The large toolbar; one speech-to-text item stays, by the placement split test.
  size_t keyCount = 0;
  const LKeyToCommandMap* keys = KeyMap(&keyCount);
  if (!g_largeToolbarFilled) {
    FillLargeToolbarTable(g_largeToolbar,
                          LargeToolbarVariants{SplitTest::IsOnThunk(kAutoTextSplitTest),
                                               SplitTest::IsOnThunk(kMinimizeSplitTest)});
    g_largeToolbarFilled = true;
  }
  CreateLargeToolBar(g_largeToolbar, kLargeToolbarItemCount, keys, static_cast<int>(keyCount));
  const bool altPlacement =
      SplitTest::GetVariantForward(kAltSpeechToTextPlacementOn, kAltSpeechToTextPlacementOff);
  for (int command : altPlacement ? kSpeechToTextItemsHiddenInAltPlacement
                                  : kSpeechToTextItemsHiddenInMainPlacement)
    largeToolbar.HideItem(command, true);
  // 6. The small toolbar above the list.
  LWindow::CreatePaintControlView(this, kSmallToolbarContainerId, 0, 0, 1, 1,
                                  LPaintControlViewOptions{});
  std::snprintf(smallToolbar.settingsName, sizeof smallToolbar.settingsName, "%s",
                "MainDialogSmallToolBar");
  int x = 0, y = 0, w = 0, h = 0;
  GetControlRect(this, kSmallToolbarContainerId, &x, &y, &w, &h);
  SetControlHeight(
      this, kSmallToolbarContainerId,
      static_cast<int>(0.5 * charHeightPixels + 0.5) + static_cast<int>(BackingScale() * h));
  smallToolbar.gapFactor = 3.12f;
  smallToolbar.widthFactor = 3.12f;
  smallToolbar.heightFactor = 1.47f;
  smallToolbar.CreateSmallButtons(this, kSmallToolbarContainerId, SmallToolbarTable(),
                                  kSmallToolbarItemCount, kSmallToolbarItemsContainer, keys,
                                  static_cast<int>(keyCount));
  // 7.
  RebuildMainMenu();
  // 8. The status bar, cleared, with the title.
  statusBar.SetParts(static_cast<int>(std::size(kStatusParts)), kStatusParts);
  statusBar.SetProgressPart(kStatusProgressPart);
  statusBar.SetPartCommand(kStatusControllerPart, kStatusControllerCommand);
  SetStatusPartText(&statusBar, "", 0);
  statusBar.ClearProgress();
  statusBar.ShowProgress(false);
  UpdateTitle();
  // 9.
  notesDivider.AttachDefault(this, kNotesDividerId);
  notesDivider.SetSplitterPosition(
      SettingsRegistry::GetUserInt(kMainWindowSection, "NotesDividerY", kNotesDividerDefault));
  // 10. Workers may post from now on.
  PublishThreadMessageTarget(true);
  Register(this, kRegisteredEvent);
  // 11. The folders; the timer tells the user when the configured one could not be used.
  char firstRunValue[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(kMainSettingsKey, "FirstRun", "", firstRunValue);
  firstRun = firstRunValue[0] == '\0' || firstRunValue[0] == '0';
  if (!SetDataFolders(StoreSettings::Instance(), firstRun))
    SetTimer(kDataFolderTimer, 0);
  // 12. The list's columns, look, sorting and editing.
  char tag0[SettingsRegistry::kValueSize], tag1[SettingsRegistry::kValueSize];
  DefaultTagTitle(0, tag0);
  DefaultTagTitle(1, tag1);
  LVColDynamicGlobal columns[kMainListColumnCount + 1];
  FillMainListColumns(columns, tag0, tag1);
  CreateListWithColumns(this, kDictationListId, columns, kMainListSettingsGroup, nullptr, nullptr);
  ListSetBackgroundColour(this, kDictationListId, kListBackground);
  ListSetImages(this, kDictationListId, RowImageList());
  SetTagColumnTitles();
  LListViewSorter::column = SettingsRegistry::GetUserInt(kMainSettingsKey, "SortColumn", 0);
  ListAttachSorter(this, this, kDictationListId);
  ListSetEditHandler(this, kDictationListId, static_cast<LListViewLabelEditHandler*>(this));
  for (int column : {1, 2, 3, 4, 5, 6, kNotesColumn})
    ListSetColumnEditable(this, kDictationListId, column, false);
  // 13.
  playerGlue.AttachVideoWindow(this, this);
  // 14. The player buttons.
  for (int id : {kPlayId, kStopId, kToStartId, kToEndId, kMiniControlId})
    SetButtonBorderOnHover(this, id, true);
  // The winding buttons look like the other four: a border only under the pointer.
  SetButtonCommands(this, kRewindId, kRewindUp, kRewindDown, true);
  SetButtonCommands(this, kFastForwardId, kFastForwardUp, kFastForwardDown, true);
  SetButtonImage(this, kMiniControlId, main_controls::kMiniControlImage);
  UpdatePlayerControls();
  SetPlayerTooltips();
  // 15.
  SetTrackBarRange(this, kSpeedSliderId, kMinimumSpeed, kMaximumSpeed);
  SetTrackBarRange(this, kPositionSliderId, 0, 100);
  // An arrow key steps the speed as the speed hot keys do, and the position by 5 %.
  SetTrackBarKeyStep(this, kSpeedSliderId, kSpeedKeyStepPercent);
  SetTrackBarKeyStep(this, kPositionSliderId, kPositionKeyStepPercent);
  // 16. The output volume.
  int stored = SettingsRegistry::GetUserInt(kMainSettingsKey, "soundoutvolume", 0);
  stored = stored < -127 ? -127 : stored > 127 ? 127 : stored;
  if (stored != volume) {
    volume = static_cast<signed char>(stored);
    SetDBEditLevel(this, kVolumeId, stored);
  }
  // 17. The controls' commands.
  ListSetSelectionCommand(this, kDictationListId, kSelectionCommand);
  ListSetHeaderCommand(this, kDictationListId, kHeaderCommand);
  SetRightClickCommand(this, kDictationListId, kListKeyCommand);
  ListSetDoubleClickCommand(this, kDictationListId, kDoubleClickCommand);
  SetTrackBarCommand(this, kPositionSliderId, kPositionMovingCommand);
  SetTrackBarReleaseCommand(this, kPositionSliderId, kPositionReleasedCommand);
  SetTrackBarCommand(this, kSpeedSliderId, kSpeedSliderId);
  SetControlKeyCommand(this, kNotesId, kNotesKeyCommand);
  SetControlCommand(this, kNotesId, kNotesControlCommand);
  SetControlCommandKey2(this, kNotesId, kNotesSecondKeyCommand);
  largeToolbar.SetDropDownCommand(kCommandDock, kCommandDock);
  largeToolbar.SetDropDownCommand(
      altPlacement ? kCommandSpeechToTextAutoPlaced : kCommandSpeechToTextPlaced,
      kCommandSpeechToTextMenu);
  SetControlAssocInt(this, kVolumeId, kVolumeCommand);
  // 18.
  ApplySpeed(SettingsRegistry::GetUserInt(kMainWindowSection, "PlayBackSpeed", 100));
  // 19. System-wide hot keys, unless turned off.
  InstallHotKeyEventHandler();
  if (!SettingBeginsWithZero("Hotkey", "Enabled"))
    LHotKeys::Register(this);
  // 20. Controllers.
  controllers = LInpDevManager::Make();
  if (controllers) {
    controllers->LoadSettings(&controllerListener);
    controllers->UpdateStatus(&statusBar, kStatusControllerPart);
    controllers->StartDeviceNotifications(this, kDeviceNotificationCommand);
  }
  ApplySpeed(speed);
  // 21, 22.
  if (SplitTest::IsOn("Tlte"))
    SetRightClickCommand(this, kVideoId, kVideoRightClickCommand);
  SetDragDropHandler(this);
  // 23.
  AutoDeleteOldDictations();
  // 24. Panels; the mini panel's controls show only in the mini view.
  standardPanel.controls = {
      kDictationListId,         kNotesId,        kTimeTextId,    kSpeedLabelId,
      kSmallToolbarContainerId, kNotesDividerId, kVolumeLabelId, kSeparatorId};
  miniPanel.controls = {kMiniControlId};
  for (int id : miniPanel.controls)
    ShowControl(this, id, false);
  // 25, 26.
  (void)multiChannel.Load("MCD");
  StartWorkers();
  UpdateTitle();
  // 27.
  if (ListGetRowCount(this, kDictationListId) == 0)
    ListSetBackgroundImage(this, kDictationListId, kEmptyListImage);
  // 28.
  MarkInitialised();
  if (appkit::Window* native = window.get())
    if (appkit::Screen* screen = native->GetScreen())
      native->SetFrame(native->ConstrainFrameRect(native->Frame(), screen));
}

void MainDialog::OnReady(uint32_t command) {
  LMainWindow::OnReady(command);
  SetTimer(kListRefreshTimer, 0);
  if (SplitTest::IsOnThunk("Bf6k"))
    SetMenuCommandTitleAndShortcut(kNormalizeMenuCommand, "Normalize");
}

void MainDialog::UpdateTitle() {
  if (miniView)
    title.Format("%s Mini", kTitle);
  else
    title.AssignCString(kTitle);
  SetTitle(title.c_str());
  RefreshPositionDisplay();
  char status[SettingsRegistry::kValueSize];
  std::snprintf(status, sizeof status, "%s %s", title.c_str(), kVersionText);
  SetStatusPartText(&statusBar, status, 0);
}

void MainDialog::ApplySpeed(int percent) {
  speed = percent < kMinimumSpeed   ? kMinimumSpeed
          : percent > kMaximumSpeed ? kMaximumSpeed
                                    : percent;
  // Without a loaded dictation the player keeps the speed for the next one.
  (void)playerGlue.SetSpeed(speed / 100.0);
  SetTrackBarValue(this, kSpeedSliderId, speed);
  // The label and tool tip always name the speed that plays.
  ShowSpeed();
  // Stored at once, not only at the close, so that a crash does not lose the user's speed.
  if (SettingsRegistry::GetUserInt(kMainWindowSection, "PlayBackSpeed", 100) != speed)
    SettingsRegistry::SetUserInt(kMainWindowSection, "PlayBackSpeed", speed);
}

void MainDialog::PruneHotKeys() {
  const appkit::Window* native = window.get();
  if (!native || !native->IsKeyWindow()) {
    const uint32_t modifiers =
        KeyBitsFromEventFlags(appkit::Application::Shared().CurrentModifierFlags(), nullptr);
    const uint32_t lastKey = CurrentKey().code & ~kKeyModifierMask;
    for (HotKeyIDList** link = &heldHotKeys; *link;) {
      HotKeyIDList* held = *link;
      const uint32_t stored = HotKeyStore::GetKeyAt(static_cast<int>(held->id));
      const bool down =
          (stored & kKeyModifierMask) == modifiers && (stored & ~kKeyModifierMask) == lastKey;
      if (down) {
        link = &held->next;
        continue;
      }
      *link = held->next;
      const uint32_t index = held->id;
      delete held;
      Released(index);
    }
  }
  // The check runs only while a hot key is held, so an idle program is not woken by it.
  if (heldHotKeys)
    WatchHeldHotKeys();
}

void MainDialog::WatchHeldHotKeys() {
  SetTimer(kHotKeyPollTimer, kHotKeyPollMs);
}
