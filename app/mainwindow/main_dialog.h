#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/level_meter.h"
#include "app/mainwindow/main_dialog_parts.h"
#include "app/mainwindow/main_window.h"
#include "app/mainwindow/video_preview_dialog.h"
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
class NameList;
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

  // --- Loading files and finishing dictations (main_dialog_loading.cpp, main_dialog_finish.cpp).
  // Load (1019) and Load & Delete (1020): the chosen files queued, the "Loading Files" wait for
  // two or more.
  virtual void LoadFilesCommand(bool deleteAfterLoad);
  // The open panel over `parent`; every chosen file queued (".vox" options asked once). `queued`
  // gets the number queued.
  void ChooseFilesToLoad(appkit::View* parent, bool deleteAfterLoad, int* queued);
  // "Supported Files" with one "*<extension>" per listed type, in the double-zero filter form.
  static void BuildLoadFileFilter(const NameList& types, std::string& filter);
  // Queues a manual load job for the file and counts it.
  bool QueueFile(const char* path, bool deleteAfterLoad);
  // Queues every supported file of a folder and its subfolders (or the one file `path` names);
  // others are reported.
  void QueueFolderFiles(const char* path);
  // The modal "Loading Files" wait for the manual load's counters; true when the user cancelled,
  // after which the load queue has dropped the manual jobs and runs again.
  bool WaitForLoadingFiles();
  // Done (1024) and Dispatch (1023) of the selected rows.
  virtual void DoneOrDispatch(bool dispatch);
  virtual void DoneSelected();
  // Whether an incoming source with a receive method is configured.
  static bool HasIncomingSource();
  // The dictation information dialog for the selected rows (command 1034).
  virtual void ShowSelectedDictationInfo();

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

  // --- Layout, views and panes (main_dialog_layout.cpp, main_dialog_views.cpp,
  // main_dialog_panes.cpp, main_dialog_tooltips.cpp).
  // The client area: the toolbar, notice-bar and status strips, then Layout.
  void RelayoutControls() override;
  // The standard view's controls below `top` in a client area `width` wide whose usable part
  // ends at y `height`.
  void LayoutStandard(int top, int width, int height);
  // The mini view: its client size and its controls.
  void LayoutMini();
  // Where the mini view's parts go, in pixels.
  struct MiniLayout {
    int width = 0, height = 0, margin = 0;
    int videoTop = 0, videoHeight = 0;  // 0 high without video
    int rowHeight = 0, row1 = 0, row2 = 0, buttonRow = 0, buttonHeight = 0;
  };
  void MeasureMiniLayout(MiniLayout* out);
  void ShowStandardView();
  // Unless `keepPlacement`, the standard view's placement is saved under "WindowStandard" first.
  void ShowMiniView(bool keepPlacement);
  // Applies "topmost", "control", "showmc" and the list columns; `saveMiniPosition` stores the
  // window's position as the mini window's.
  virtual void ApplyViewSettings(bool saveMiniPosition);
  // Keeps the window on its screen and lays it out again after its panes changed.
  virtual void RefitWindow();
  // Shows or hides every control of a panel.
  void ShowPanel(const LPanel& panel, bool show);
  // By "showvideo": 0 always, 1 never, 2 (and above) for a loaded video dictation.
  bool IsVideoShown();
  // "MainWindow"/"Maximized", read once per window.
  bool IsStartMaximized();
  // The position slider, the time text and the window title from position and length.
  void UpdatePositionDisplay();
  // The selected dictation's position in the "TimeFormatPosition" format; `decorated` adds the
  // format's prefix and suffix.
  void FormatPosition(char (&out)[260], bool decorated);
  // The player buttons' images of the current view.
  virtual void UpdatePlayerControls();
  // The tooltips of the controls and toolbar commands with their keys.
  virtual void SetPlayerTooltips();
  // `rebuild`: the toolbars' tooltips are set again as well.
  void SetTooltips(bool rebuild);
  // The position display (UpdatePositionDisplay).
  virtual void RefreshPositionDisplay();
  // Enables, checks and shows commands and controls by the selection and the settings; only when
  // initialised.
  virtual void UpdatePanes();
  // The hot-key index (0 to 33) of the command's action; kNoHotKeyIndex when none (window slot
  // 15; the command dispatch answers it).
  virtual uint32_t CommandHotKeyIndex(uint32_t command);
  // A desktop notification with the text; an empty text withdraws the shown one. The kind is kept
  // for the notification's reply.
  virtual void Notify(int kind, const char* text);
  // Status part 0 empty, the progress bar hidden, the title again.
  void ClearStatus();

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

  // Command 1038 (main_dialog_recover.cpp): stops playing, runs the recover window without the
  // system-wide hot keys and reloads the list (no row selected) when a dictation came back.
  virtual void RecoverOldDictations();
  // --- Command dispatch (main_dialog_commands.cpp; the sliders in main_dialog_sliders.cpp, the
  // view commands in main_dialog_view_commands.cpp).
  // The position slider 1005 moved (2003) or was released (2004): playback holds while it is
  // dragged and the player follows the slider.
  void TrackPositionSlider(bool released);
  // The speed slider 1013 changed: the speed, its label, tool tip, and timer 10.
  void ChangeSpeedFromSlider();
  // The multi-channel display's settings changed (2340): playback restarts with them.
  void ChangeMultiChannel();
  // The rewind (1061, 310) or fast-forward (1062, 312) command: a held button's own id only
  // releases the button; everything else starts winding.
  void WindingButtonCommand(uint32_t command);
  // "control" on or off (1066, hot key 25).
  void ToggleMiniControl();
  // "showbuttons2" (default 65533) OR, AND NOT or XOR the mask, kept to 16 bits; then the window
  // is re-fitted to the screen.
  void SetPaneBits(uint32_t mask);
  void ClearPaneBits(uint32_t mask);
  void TogglePaneBits(uint32_t mask);
  // "showmc" on or off (1091).
  void ToggleChannelsControl();
  // Every miniaturised window restored, the main window in front, the application active.
  void ShowAllWindows();
  // Miniaturises the main window unless it is already.
  void MinimizeWindow();
  // The notes field's edit commands 1099 to 1102 (cut, copy, paste, copy all), for exactly one
  // selected row.
  void NotesEditCommand(uint32_t command);
  // Whether the player or the video display runs.
  bool IsDictationPlaying();
  // Normal, slow ("slowspeed", default 50) or fast ("fastspeed", default 150) speed (1055, 1056,
  // 1058; hot keys 8 to 10): the speed is set and playback starts only for a selected record
  // whose load is complete.
  enum class PlaySpeed { kNormal, kSlow, kFast };
  void PlayAtSpeed(PlaySpeed which);

  // --- Hot keys, keys and controllers (main_dialog_hot_keys.cpp, controller_actions.cpp).
  // Runs the action of hot-key index 0 to 33; true when the press counts as held.
  virtual bool ExecuteHotKeyCommand(uint32_t hotKeyIndex);
  bool OnKeyUp(const LKey& key) override;
  // A pedal or microphone button's action 1 to 14; the controller status line is refreshed in
  // every case.
  void ExecuteControllerAction(int action);
  // The label with " (%s)" and the command's key appended: the user's hot key while hot keys are
  // on and the command has a hot-key index, else the key of the command in `keys`.
  void AppendShortcutText(uint32_t command,
                          const LKeyToCommandMap* keys,
                          size_t count,
                          std::string* label);
  // The controller status line in status part 3.
  void RefreshControllerStatus();

  // --- Transport (main_dialog_transport.cpp): what the player buttons,
  // the play commands, hot keys and pedal actions end in. `transportState` is 0 stopped,
  // 1 playing, 2/3 fast forward started from playing/stopped, 4/5 rewind started from
  // playing/stopped; 6 and 7 are set by callers just before a stop that must not step back.
  // An open video preview takes the transport over.
  // Stops with back-step and plays the selected record from the stored position (at least 1 s
  // before the end) at the speed percent; `withPausing` adds the pausing stage.
  virtual void Play(bool withPausing);
  // Stops; while playing (state 1) the position steps back by Settings "backstep".
  virtual void StopWithBackStep();
  virtual void JumpToStart();
  // While playing: 1 s before the end, playing on; else at the end.
  virtual void JumpToEnd();
  // Winding while held: rewind and fast forward start, EndWinding is the release.
  virtual void Rewind();
  virtual void FastForward();
  virtual void EndWinding();
  // Runs the Jump to Time dialog for the one selected record.
  virtual void JumpToTime();
  // 5 seconds back or forward.
  virtual void JumpBack();
  virtual void JumpForward();
  virtual void SelectPreviousDictation();
  virtual void SelectNextDictation();
  // 2 dB on the volume control 1008, then ApplyVolumeControl.
  virtual void VolumeUp();
  virtual void VolumeDown();
  // The volume control's value to Settings "soundoutvolume" and the player's output.
  virtual void ApplyVolumeControl();
  // The down state of the stop, play, fast forward and rewind buttons by the transport state.
  void UpdateTransportButtons();
  // Opens the selected record's video in the preview window, at the stored position.
  virtual void OpenVideoPreview();
  // Closes an open preview (a running one counts as a stop); `refit` refreshes the layout.
  virtual void CloseVideoPreview(bool refit);
  // The player stopped: state 0 and the buttons.
  void OnStopped(int64_t cookie) override;

  // --- Window timers, opened files and notices (main_dialog_timers.cpp,
  // main_dialog_opened_files.cpp).
  // Timer 15 when the system does not trust the program for accessibility: the setting and, unless
  // the user turned it off, the question, then the system's accessibility settings.
  void AskForAccessibility();
  // Timer 16: the function-key option of the system kept in step with the hot keys.
  void CheckFunctionKeys();
  // Files opened through the system or dropped on the window: each file queued as a manual load
  // job (source kept), each folder walked; the "Loading Files" wait for two or more.
  virtual void LoadOpenedFiles(const std::vector<std::string>& paths);
  // One file opened through the system: queued as a manual load job, the source kept.
  virtual void OpenFile(const char* path);
  // An error text of a long operation (the progress interface's message): a message box, shown
  // once for the same text within 30 s, or a short text in the notice bar.
  virtual void ReportError(const char* text);
  void ReportMessage(const char* text) override;
  // The video pane's and the video preview's events: 18 opens the preview, 19 the external-player
  // menu, 20 takes the position (ms) back from a closed preview, 28 leaves the mini view.
  void OnVideoPanelNotification(uint32_t code, int64_t value);
  // The smallest client size: the mini view's own size in the mini view, else the window's.
  void GetMinimumClientSize(int* width, int* height);
  // Makes the program the default application of its dictation types and, with no "Hotkey"
  // section yet, writes the default hot keys; run by the version bookkeeping at start.
  static void SetUpFileTypesAndDefaultHotKeys();
  // Deletes the job queues of a data root ("QueueLoad", "QueueSpeechToText" and "tload.dat") when
  // the root is there.
  static void RemoveJobQueues(const char* folder);

  // --- Filled by later parts of the window; nothing until they land.
  virtual void HideInfoBar();
  // Loading and finishing dictations.
  // The information dialog for the selected rows' records (1034).
  virtual void LoadCdTracks() {}
  // Dictation commands.
  virtual void ShowWordTemplateMenu() {}
  virtual void ShowDockMenu() {}
  virtual void Sync() {}
  virtual void OpenDefaultWordTemplate() {}
  virtual void OpenWordTemplate(int /*n*/) {}
  virtual void OpenDockCableRecorder() {}
  virtual void LoadDockFolder() {}
  virtual void SaveAsDct() {}
  virtual void ExportNotes() {}
  virtual void RenameSelected() {}
  virtual void DeleteSelected(bool /*confirm*/) {}
  virtual void EditAttachments() {}
  virtual void OpenAttachmentList() {}
  virtual void ForwardSelected() {}
  virtual void SelectAll() {}
  virtual void RunSpeechToText() {}
  virtual void ShowSpeechToTextMenu() {}
  virtual void ApplyAudioProcess(int /*process*/) {}
  virtual void UndoAudioProcess() {}
  virtual void ToggleHotKeys() {}
  virtual void SetVideoPaneMode(int /*mode*/) {}
  virtual void ToggleTypingPad() {}
  virtual void ToggleTopmost() {}
  virtual void InsertDictationField(int /*field*/) {}
  virtual void CopyDictationField(int /*field*/) {}
  virtual void ToggleColumn(int /*column*/) {}
  virtual void ShowColumnHeaderMenu() {}
  virtual void ShowDictationContextMenu() {}
  virtual void ShowExternalVideoMenu() {}
  // The speech-to-text text of a record, shown in the notes pane.
  virtual void ShowSpeechToTextText(Dictation* /*record*/) {}
  // Asks the status thread to rewrite the status files.
  virtual void WakeStatusThread() {}
  // The command-line request handler after the shell's own requests, with a reply buffer of
  // `replySize` bytes (main_dialog_open_requests.cpp). Until the requests land, each argument is a
  // file path queued to load and the reply is "OK".
  virtual int OnApiCommand(int count, const char* const* arguments, char* reply, size_t replySize);

  // --- Members, in their order.
  LHotKeyEventHandlerAppLevel* applicationHotKeyHandler = nullptr;
  hotkeys::EventHandlerRef hotKeyHandlerId = 0;
  bool hotKeyFlags[3] = {true, false, false};
  LButtonBinder buttonBinder;
  class ControllerListener : public LInpDevManagerListener {
   public:
    explicit ControllerListener(MainDialog* owner) : owner_(owner) {}
    void OnNewController() override;
    void OnControllerArrived() override;
    void OnControllerRemoved() override;
    void OnControllerStateChanged() override;
    void OnAction(int action) override;

   private:
    MainDialog* owner_;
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
  // Files loaded of a manual load (raised by the load worker's message 20).
  int filesLoaded = 0;
  LSplitter notesDivider;
  LdB<signed char> volume = 0;
  void* dockRecordingDialog = nullptr;
  HotKeyIDList* heldHotKeys = nullptr;
  ThreadFreeDiskSpace diskSpaceWatch{ThreadMessageTarget()};
  DictationPlayer playerGlue;
  std::unique_ptr<TVVideoPreviewDlg> videoPreview;
  // Dispatch and hot-key state.
  LHelpLinks* helpLinks = nullptr;  // the window's help links; none until they are set
  bool pausingPlay = false;         // play-with-pauses (1057) runs
  bool sliderDragging = false;      // the position slider is being dragged
  bool resumeAfterDrag = false;     // playback was held for the drag
  bool ignoreNextSelection = false;
  int64_t lastPlayPressMs = 0;  // wall clock of the last play hot key
  // The text of the last error box; emptied by timer 14, 30 s after a box.
  char lastErrorText[260] = {};

 private:
  // Publishes this window as the thread-message target, or withdraws it.
  void PublishThreadMessageTarget(bool publish);
  void MarkInitialised() { state_ = MainDialogState::kInitialised; }

  MainDialogState state_ = MainDialogState::kConstructed;
  // False while the notes pane does not hold the selected record's notes (they could not be
  // shown): the pane is read-only and never saved over the notes file.
  bool notesLoaded_ = false;
  // "MainWindow"/"Maximized" as read the first time (-1: not read yet).
  int startMaximized_ = -1;
  // The standard window's minimum frame size (points), lifted while the mini view is shown.
  double standardMinSize_[2] = {0, 0};
  // Which view's player-button images the buttons show (-1 none yet, 0 standard, 1 mini).
  int playerImagesView_ = -1;
};
