#pragma once

#include <cstdint>
#include <memory>

#include "app/mainwindow/level_meter.h"
#include "app/mainwindow/main_dialog_parts.h"
#include "app/mainwindow/main_window.h"
#include "audio/playback/sound_player_llca.h"
#include "audio/playback/sound_player_notify.h"
#include "audio/playback/sound_player_template.h"
#include "core/text/long_string.h"
#include "core/threads/default_wait.h"
#include "core/threads/queued_notify_data_handler.h"
#include "dictation/list/dictation_list.h"
#include "gui/byid/list_view_sorter.h"
#include "gui/commands/message_handlers.h"
#include "gui/dragdrop/drag_source.h"
#include "gui/drawn/splitter.h"
#include "gui/keys/hot_key_dispatch.h"
#include "gui/listview/list_view_callbacks.h"
#include "gui/timers/timer_map.h"
#include "platform/hotkeys/hot_keys.h"

class Dictation;
struct StoreSettings;
class LCocoaTooltipImpl;
class LGuiHourGlass;
class LHotKeyEventHandlerAppLevel;
struct HotKeyIDList;

// Where the main window object is in its life. Layout, pane updates and thread messages act only
// while it is initialised.
enum class MainDialogState {
  kConstructed,  // made; no native window, nothing read from the settings
  kInitialised,  // set-up has finished
  kClosing,      // the window closed: workers stopped, thread messages no longer taken
  kDestroyed,
};

// The program's one main window: the dictation list, the player and its controls, the notes
// pane, toolbars, status and notice bars, controllers, hot keys and window timers, with the
// worker threads that feed it. LMainWindow is its platform side; the nine interfaces after it are
// how the toolkit, the list, the player, the hot keys, the controllers and the workers call back
// into it. Made by the application's start-up (Construct) and deleted when the application ends;
// main thread only. Workers reach it only through the thread-message handler, whose address is
// kept process-wide between set-up and close.
class MainDialog : public LMainWindow,
                   public LDragDropHandler,
                   public LSoundPlayerNotify,
                   public LListViewSorter,
                   public LQueuedNotifyDataHandler,
                   public LInterWinMessageHandler,
                   public LTimerMap,
                   public LDefaultWait,
                   public LListViewLabelEditHandler,
                   public LHotKeyHandler {
 public:
  // Playback speed limits in percent.
  static constexpr int kMinimumSpeed = 25;
  static constexpr int kMaximumSpeed = 300;

  // The forwarding step of the application's start-up: only constructs the object.
  static MainDialog* Construct();

  MainDialog();
  ~MainDialog() override;

  // The slot of the process-wide pointer to the thread-message handler, for
  // LQueuedNotifyDataHandler::PostData (null outside set-up .. close).
  static LQueuedNotifyDataHandler* const* ThreadMessageTarget();

  MainDialogState State() const { return state_; }

  // --- The window contract.
  // Set-up: OnInitDialog.
  void OnInit() override;
  // The user's hot key for the command (menu items show it); 0 when none.
  int TranslateHotKey(uint32_t command, uint32_t modifiers) override;
  // The window closed: no more thread messages; then OnClose.
  void OnDestroy() override;
  // Refreshes commands and controls; only when initialised.
  void UpdateUI() override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  // A key for the window: ignored while busy, else the window's key map first.
  bool OnKeyDown(const LKey& key) override;
  // Places the controls in a client area of width x height pixels; only when initialised and
  // not changing views.
  virtual void Layout(int width, int height);

  // Rebuilds the dictation player's chain before a play, a wind or a jump to the end
  // (main_dialog_playback.cpp); false when nothing is loaded.
  bool BuildPlaybackChain(bool winding);

  // Tools (main_dialog_tools.cpp). Finds the first row from the top (asking what to find) or
  // after the selected row (`findNext`) whose chosen column holds the saved text, ignoring case.
  void FindDictation(bool findNext);
  // The Word / Line Counter on the selected dictation's notes.
  void WordCountCommand();

  // --- Set-up and shutdown (main_dialog_setup.cpp, main_dialog_shutdown.cpp,
  // main_dialog_folders.cpp, main_dialog_workers.cpp).
  // Makes the controls, toolbars, menu and status bar, reads the folders and settings, starts
  // the workers and marks the window initialised; once, before the window is shown.
  void OnInitDialog();
  // The window is ready: the list's first refresh and the hot-key polling are armed.
  void OnReady(uint32_t command) override;
  // Stops the workers and the player, saves notes and settings; "CleanExit" becomes "1".
  void OnClose();
  // Fills the store's folders from "DataFolderCurrent" (making them, 0700) and, on the first
  // run, copies the welcome dictation; false when the configured root could not be used and the
  // application-support folder was taken instead.
  [[nodiscard]] bool SetDataFolders(StoreSettings& folders, bool firstRunNow);
  // Deletes finished dictations older than "deletedays"; with none set and little free space,
  // offers (once) to set 30 days.
  void AutoDeleteOldDictations();
  void StartWorkers();
  void StopWorkers();
  void DeleteWorkers();
  void SetWorkerPriorities();
  void ClearLoadQueueAfterCrash();
  void ClearSpeechQueueAfterCrash();
  // Recomputes the title, shows it and puts it with the version in status part 0.
  void UpdateTitle();
  // Releases the held hot keys whose keys are up; re-arms timer 4.
  void PruneHotKeys();
  // Clamps to 25..300 %, gives the speed to the player and shows it on the slider.
  void ApplySpeed(int percent);

  // --- Filled by the panes' part of the window; nothing until then (main_dialog_hooks.cpp).
  // The player buttons' images and enabled states by the transport state.
  virtual void UpdatePlayerControls();
  virtual void SetPlayerTooltips();

  // --- Secondary interfaces.
  // Files dropped on the window.
  void OnDragDrop(appkit::DraggingInfo& info, appkit::View* view) override;
  // Thread messages, delivered on the main thread; taken only while initialised.
  void OnNotifyData(int code, const void* bytes, uint64_t length) override;
  virtual void OnThreadMessage(int code, const void* bytes, uint64_t length);
  // Platform events the window registered for.
  void HandleMessage(uint32_t eventId, uint64_t data1, uint64_t data2) override;
  void OnTimer(int32_t id) override;
  void Pressed(uint32_t hotKeyId) override;
  void Released(uint32_t hotKeyId) override;
  virtual void ExecuteHotKeyCommand(uint32_t hotKeyIndex);

  // --- The dictation list (main_dialog_list.cpp): one row per record of the data folder.
  // Reloads the records and their rows and selects the row of Settings "currentfile", else the
  // preferred row (-1: none; past the end: the last row).
  void RefreshDictationList(int preferredRow);
  // The new row's index; 0 (and no row) for a record without a name.
  int AddDictationRow(Dictation* record, bool highlight);
  // The row whose record has the same key-file path; -1 when none, or when the record's path is
  // empty or its file is gone.
  int FindRowOfDictation(const Dictation* record);
  // Columns 7 and 8 (the tag values) and 9 (the start of the notes) of the row.
  void SetNotesColumns(int row, const char* notes);
  void SetPriorityColumns(Dictation* record, int row);
  void SetRowIcon(Dictation* record, int row);
  // Column 4 again from column 10, after the duration format changed.
  void RefreshDurationColumn();
  // Shows or hides a column (1 .. 9) and keeps its bit in "HideCols".
  void SetColumnHidden(int column, bool shown);
  // Shows or hides columns 1 to 9 by "HideCols"; column 10 is always hidden.
  void ShowColumnsBySettings();
  void SetTagColumnTitles();
  // The title and the tag name of tag column 0 or 1 (260 bytes each).
  void GetTagColumnTitle(int tagColumn, char* out);
  void GetTagName(int tagColumn, char* out);
  // Every listed record's "status" becomes its place in the list.
  void WriteListPositionStatus();
  bool HasServerDictationSelected();
  bool IsSpeechToTextBusy();

  // --- Selection and notes (main_dialog_selection.cpp).
  // The list's selection changed (command 305): the previous notes saved, the selected record
  // loaded into the notes pane and the player.
  void LoadSelectedDictation(bool restorePosition);
  void LoadSelectedDetails(bool restorePosition);
  // The notes pane back into the selected record's notes file, with the position.
  void SaveNotes();
  void SelectWelcomeDictation();

  // --- Bookmarks (main_dialog_bookmarks.cpp): commands 1095 to 1098.
  void SetBookmark();
  // Direction 0: the previous bookmark, 1: the next.
  void JumpToAdjacentBookmark(int direction);
  void JumpToBookmark();

  // --- Filled by later parts of the window; nothing until they land.
  virtual void RefreshPositionDisplay() {}
  virtual void UpdatePanes() {}
  virtual void CloseVideoPreview(bool /*refit*/) {}
  virtual void Play(bool /*withPausing*/) {}
  virtual void StopWithBackStep() {}
  virtual void JumpToStart() {}
  // The speech-to-text text of a record, shown in the notes pane.
  virtual void ShowSpeechToTextText(Dictation* /*record*/) {}
  // Asks the status thread to rewrite the status files.
  virtual void WakeStatusThread() {}
  // The command-line request handler after the shell's own requests, with a reply buffer of
  // `replySize` bytes (main_dialog_open_requests.cpp). Until the requests land, each argument is a
  // file path queued to load and the reply is "OK".
  virtual int OnApiCommand(int count, const char* const* arguments, char* reply, size_t replySize);
  // Opens a dictation or media file; until opening lands, the file is queued to load.
  virtual void OpenFile(const char* path);

  // --- Members, in their order.
  LHotKeyEventHandlerAppLevel* applicationHotKeyHandler = nullptr;
  hotkeys::EventHandlerRef hotKeyHandlerId = 0;
  bool hotKeyFlags[3] = {true, false, false};
  LButtonBinder buttonBinder;
  class ControllerListener : public LInpDevManagerListener {
   public:
    explicit ControllerListener(MainDialog* owner) : owner_(owner) {}
    void OnButtonsChanged(uint32_t device, uint32_t buttons) override;
    void OnDeviceArrived(uint32_t device) override;
    void OnDeviceRemoved(uint32_t device) override;

   private:
    [[maybe_unused]] MainDialog* owner_;
  };
  ControllerListener controllerListener{this};
  bool cleanExit = false;
  bool changingView = false;
  bool preferencesOpen = false;
  bool constructed = true;
  bool firstRun = false;
  bool flags[2] = {false, false};
  DictationList dictations;
  Dictation* selectedDictation = nullptr;
  int32_t transportState = 0;
  bool miniView = false;
  LStringLongTemplate<char> title;
  bool positionChanged = false;
  uint32_t startTimeMs = 0;
  LPanel miniPanel;
  LPanel standardPanel;
  std::shared_ptr<LCocoaTooltipImpl> tooltip;
  LGuiIcon icon;
  LSoundPlayerTemplate<LSoundPlayerLLCA> player;
  LSoundTime position = 0;
  LSoundTime length = 0;
  LGuiHourGlass* waitCursor = nullptr;
  LToolBar smallToolbar;
  LToolBar secondToolbar;
  int notificationKind = 0;
  std::unique_ptr<LInpDevManager> controllers;
  LDBDisplayHorizontal levelMeter;
  LKey key;
  int speed = 100;
  bool busy = false;
  LMCDisp multiChannel;
  char tagNames[2][260] = {};
  char text[260] = {};
  int shownSpeed = 0;
  int shownPosition = 0;
  int filesQueued = 0;
  int reserved = 0;
  LSplitter notesDivider;
  LdB<signed char> volume = 0;
  void* dockRecordingDialog = nullptr;
  HotKeyIDList* heldHotKeys = nullptr;
  ThreadFreeDiskSpace diskSpaceWatch;
  DictationPlayer playerGlue;
  std::unique_ptr<TVVideoPreviewDlg> videoPreview;

 private:
  // Publishes this window as the thread-message target, or withdraws it.
  void PublishThreadMessageTarget(bool publish);
  void MarkInitialised() { state_ = MainDialogState::kInitialised; }

  MainDialogState state_ = MainDialogState::kConstructed;
  // False while the notes pane does not hold the selected record's notes (they could not be
  // shown): the pane is read-only and never saved over the notes file.
  bool notesLoaded_ = false;
};
