#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/mainwindow/chrome/main_window.h"
#include "app/mainwindow/dialog/main_dialog_parts.h"
#include "app/mainwindow/player/level_meter.h"
#include "app/mainwindow/player/video_preview_dialog.h"
#include "app/mainwindow/seams/dock_interfaces.h"
#include "audio/playback/sound_player_llca.h"
#include "audio/playback/sound_player_notify.h"
#include "audio/playback/sound_player_template.h"
#include "core/text/long_string.h"
#include "core/threads/default_wait.h"
#include "core/threads/queued_notify_data_handler.h"
#include "dictation/list/dictation_list.h"
#include "dictation/record/dictation.h"
#include "gui/byid/list_view_sorter.h"
#include "gui/commands/message_handlers.h"
#include "gui/dragdrop/drag_source.h"
#include "gui/drawn/splitter.h"
#include "gui/keys/hot_key_dispatch.h"
#include "gui/listview/list_view_callbacks.h"
#include "gui/timers/timer_map.h"
#include "platform/hotkeys/hot_keys.h"
#include "platform/testing/scoped_restore.h"

namespace appkit {
class Event;
class View;
}  // namespace appkit
class Dictation;
struct StoreSettings;
class NameList;
class LCocoaTooltipImpl;
class LCocoaEditViewImpl;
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
  // With the keyboard in the list or the notes of this window, the context menu of the list's
  // rows opens at the (first) selected row.
  bool OnContextMenuKey() override;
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
  // The "Load Audio CD Track(s)" dialog (1022), which queues the chosen tracks; hot keys paused.
  virtual void LoadCdTracks();
  // The open panel over `parent`; every chosen file queued (".vox" options asked once). `queued`
  // gets the number queued.
  void ChooseFilesToLoad(appkit::View* parent, bool deleteAfterLoad, int* queued);
  // "Supported Files" with one "*<extension>" per listed type, in the double-zero filter form.
  static void BuildLoadFileFilter(const NameList& types, std::string& filter);
  // Queues a manual load job for the file and counts it; a path too long for the job is refused
  // (TellPathTooLong).
  bool QueueFile(const char* path, bool deleteAfterLoad);
  // Logs and shows the message that refuses a path too long to be used.
  void TellPathTooLong(const std::string& path);
  // Logs and shows the message that refuses a command-line argument that is neither an existing
  // file nor a request, naming it as it was given.
  void TellNeitherFileNorRequest(const std::string& argument);
  // Queues every supported file of a folder and its subfolders (or the one file `path` names);
  // others are reported.
  void QueueFolderFiles(const char* path);
  // The modal "Loading Files" wait for the manual load's counters; true when the user cancelled,
  // after which the load queue has dropped the manual jobs and runs again.
  bool WaitForLoadingFiles();
  // How finishing the selected rows ended.
  enum class FinishOutcome {
    kFinished,       // every selected dictation is done or dispatched
    kNotDispatched,  // a dispatch sent nothing: the typist cancelled its dialog
    kNotFinished,    // nothing selected, speech to text busy, or files that could not be moved
  };
  // Done (1024) and Dispatch (1023) of the selected rows.
  [[nodiscard]] virtual FinishOutcome DoneOrDispatch(bool dispatch);
  [[nodiscard]] virtual FinishOutcome DoneSelected();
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
  // Releases the held hot keys whose keys are up; re-arms timer 4 while any stays held.
  void PruneHotKeys();
  // Arms timer 4, the check for held hot keys whose keys went up unseen.
  void WatchHeldHotKeys();
  // Clamps to 25..300 %, gives the speed to the player and shows it on the slider, its label
  // 1009 and its tool tip.
  void ApplySpeed(int percent);
  // Shows the speed in the label 1009 (" Speed (%d%%):"), the slider's tool tip and, when it shows
  // another value, the slider 1013.
  void ShowSpeed();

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
  // Moves (and if need be shrinks) the window so that it lies on its screen.
  void FitWindowOnScreen();
  // The mini view's client size from its measured layout.
  void SizeWindowToMiniLayout();
  // Shows or hides every control of a panel.
  void ShowPanel(const LPanel& panel, bool show);
  // By "showvideo": 0 always, 1 never, 2 (and above) for a loaded video dictation.
  bool IsVideoShown();
  // "MainWindow"/"Maximized", read once per window.
  bool IsStartMaximized();
  // The position slider, the time text and the window title from position and length.
  void UpdatePositionDisplay();
  // The position slider's value: position in percent of length.
  int PositionPercent() const;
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
  // On the first start: selects the welcome dictation and plays it where a window system shows the
  // program (headless it only waits in the list), unless the program was started on own files.
  void SelectWelcomeDictation();

  // --- Bookmarks (main_dialog_bookmarks.cpp): commands 1095 to 1098.
  void SetBookmark();
  // Direction 0: the previous bookmark, 1: the next.
  void JumpToAdjacentBookmark(int direction);
  void JumpToBookmark();

  // Command 1038 (main_dialog_recover.cpp): stops playing, runs the recover window without the
  // system-wide hot keys; the dictations it brings back arrive in the list as arrivals do, and the
  // keyboard goes back to where it was.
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
  // The rewind (1061) or fast-forward (1062) command of the menu: a toggle, winding in that
  // direction starts, or ends when it runs. The button's own id that follows its release is taken
  // as part of the same click.
  void WindingButtonCommand(uint32_t command);
  // The player button's press (310 rewind, 312 fast forward) starts winding, which runs while the
  // button is held; its release (311, 313) ends it, as the winding hot keys do. A click winds
  // by the step and a little more.
  void WindingButtonPressed(uint32_t command);
  void WindingButtonReleased(uint32_t command);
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
  // As the user asked from outside the program (another start handing over): ShowAllWindows, and
  // the main window raised above other programs' windows with the keyboard focus.
  void BringToFront();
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
  // A wind that ends as soon as it starts, for a command that has no release (the menu's Rewind
  // and Fast Forward): the position moves by the wind's step, and playing goes on when it played.
  void StepWinding(bool rewind);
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
  // An open preview plays at the speed the window shows: its sound is built anew when it differs.
  void GivePreviewTheSpeed();

  // --- The typist's place (main_dialog_typist.cpp).
  // Whether the typist works on the selected dictation: one is selected, and the notes have the
  // keyboard, a key, click, hot key or pedal came in the last 10 s, or a menu, dialog or box is
  // open. An arriving dictation then does not take the selection.
  bool TypistWorksOnSelection();
  // The same without the selection: the notes have the keyboard, input came in the last 10 s, or a
  // menu, dialog or box is open. A worker's message then does not take the keyboard.
  bool TypistWorks();
  // No key, click, hot key or pedal of the typist's came in the last 10 s.
  bool TypistPaused();
  // A key, click, hot key or pedal of the typist's, now.
  void NoteTypistInput();
  // Starts or ends watching the program's keys and clicks for NoteTypistInput (the window's life).
  void WatchTypistInput(bool watch);
  // Selects the row of a dictation that arrived, unless the user turned that off, a dictation
  // plays, the typist works on the selection, or the row is selected already; the keyboard stays
  // where it is. A command given within 1 s after that (ActOnRowsSeen) acts on the rows selected
  // before.
  void SelectArrivedRow(int row);
  // Before a command of the typist's, by every road (menu, toolbar, key, word template, hot key,
  // pedal or microphone button; a command-line request acts on the rows it names): the typist is
  // at work, and ActOnRowsSeen.
  void BeginTypistCommand();
  // When an arrival took the selection less than 1 s ago, the rows selected before it are the
  // selection again, since nobody can have meant a row not yet seen. Any other selection change
  // ends that second.
  void ActOnRowsSeen();
  void NoteSelectionChange();
  // The typist's click or key in the dictation list, before the list acts on it: a click ends the
  // second an arrival's selection may be handed back (the typist chose, even the arrival's row,
  // which changes no selection); a key first hands the rows back, so that an arrow moves from the
  // rows the typist saw.
  void NoteListInput(const appkit::Event& event);
  // How recent input counts as the typist at work (10 s), and the arrival's second (1 s), for
  // tests that drive the window on the real clock.
  static ScopedRestore SetArrivalTimesForTesting(int64_t typistWorksMs, int64_t graceMs);
  // Keeps the keyboard where it is across work that selects or loads a dictation again (an
  // arrival, a completed load, a list refresh): the window's first responder and, while the same
  // dictation stays selected, the notes' selection.
  class KeyboardKeeper {
   public:
    explicit KeyboardKeeper(MainDialog& window);
    ~KeyboardKeeper();
    KeyboardKeeper(const KeyboardKeeper&) = delete;
    KeyboardKeeper& operator=(const KeyboardKeeper&) = delete;

   private:
    MainDialog& window_;
    std::weak_ptr<appkit::View> view_;  // the first responder when a view
    bool windowItself_ = false;         // the window itself was (no control had the keyboard)
    std::string notesOf_;             // the dictation whose notes had the keyboard; empty when none
    size_t notesSelectionStart_ = 0;  // in UTF-16 units
    size_t notesSelectionLength_ = 0;
  };

  // --- Worker-thread messages and player notifications (main_dialog_thread_messages.cpp).
  // Puts the record at `path` into the list (a listed one is found again) and returns its row;
  // -1 when there is no such record.
  int OnNewDictation(const char* path);
  // The handlers of the messages with a payload; each does nothing for a path that names no
  // record.
  void OnLoadCompleted(const char* path);
  void OnSpeechToTextStarted(const char* path);
  // Partial (22) or final (23) speech-to-text text.
  void OnSpeechToTextText(const char* path, const char* text, bool final);
  void OnCancelNotice(const char* path);
  void OnSyncEnded();
  // Asks for the key of an enciphered dictation (payload: file name, zero, u32 sender id) and
  // gives the waiting load worker the answer.
  void OnKeyPrompt(const void* bytes, uint64_t length);
  void OnServerDeletion(const char* path);
  void OnLowDiskSpace();
  // Whether the dock recording window exists with its view attached.
  virtual bool IsDockRecorderShown();
  // The short-notice sound: a WAV (or ".aif"/".aiff") file on the notice player.
  void PlayNoticeSound(const char* path);
  // A record that got partial text while it was not shown: its block goes into the notes pane.
  virtual void ShowSpeechToTextText(Dictation* record);
  // Moves the speech-to-text block's range [start, end) (edit-view positions) over one edit of the
  // notes that replaced `replacedLength` positions at `replacedStart` with `newLength`: an edit
  // before it shifts it, one inside it moves its end, one after it leaves it; one across its edge
  // breaks it (the next text is appended then).
  static void ShiftSpeechRange(uint32_t& start,
                               uint32_t& end,
                               size_t replacedStart,
                               size_t replacedLength,
                               size_t newLength);
  // The sound players' notifications (the notice player's are ignored).
  void OnStarted(int64_t cookie) override;
  void OnStopped(int64_t cookie) override;
  void OnPosition(LSoundTime* positionMs, int64_t cookie) override;
  void OnLevels(LDBMultiChannel<LdB<signed char>>* levels, int64_t cookie) override;
  // Status hooks of the progress reporters the window owns: status part 0 (line 0 only) and the
  // status bar's progress; from any thread.
  void SetStatusText(const char* text, int line) override;
  void SetProgress(double fraction) override;
  void BeginIndeterminate() override;
  void EndIndeterminate() override;

  // --- System-wide hot keys around modal panels (main_dialog_preferences.cpp): a panel's keys
  // must reach the panel, not the hot keys.
  // Registers the hot keys again unless Settings "Hotkey" "Enabled" begins with '0'.
  void RegisterHotKeysWhenEnabled();
  // Unregisters the window's hot keys when made and registers them again (when enabled) at Resume
  // or, at the latest, when it goes out of scope, so that every exit of a command gets them back.
  class HotKeysPausedForModal {
   public:
    explicit HotKeysPausedForModal(MainDialog* window);
    ~HotKeysPausedForModal();
    HotKeysPausedForModal(const HotKeysPausedForModal&) = delete;
    HotKeysPausedForModal& operator=(const HotKeysPausedForModal&) = delete;
    // Registers them again now (when enabled); nothing more at the end.
    void Resume();

   private:
    MainDialog* window_;
  };

  // --- The preferences sheet (main_dialog_preferences.cpp).
  // Runs the preferences at `page` (the controller set-up wizard at once when `startWizard` is
  // not 0) with the controllers detached, the hot keys off and playback stopped; afterwards the
  // menu, tooltips, volume, duration column, view settings and controllers are brought up to
  // date. 0 at once while the preferences are open; else 1 when they were accepted, 0 when not.
  int OpenPreferences(int page, int startWizard) override;

  // --- Dock and sync (main_dialog_dock.cpp).
  // The Dock button's menu: 1026 (audio cable) and 1027 (audio file transfer).
  virtual void ShowDockMenu();
  // Opens a new dock (audio cable) recording window; an open one is told to close first.
  virtual void OpenDockCableRecorder();
  // Tells an open dock recording window to close and deletes it after the current event.
  void CloseDockRecorder();
  // After the dock options dialog: queues the supported files of the dock folder (and its
  // subfolders when recursive), only those newer than "Dock" "LastDate" when "OnlyNewFiles".
  virtual void LoadDockFolder();
  // The folders of one dock load, each once by device and inode (a link back up the tree is not
  // listed again under another name).
  struct DockFolders {
    std::vector<std::string> paths;
    std::set<std::pair<uint64_t, uint64_t>> seen;
  };
  // Adds `path` unless listed; when recursive and `depth` is below kDockFolderDepth, its visible
  // subfolders with depth + 1.
  static constexpr int kDockFolderDepth = 50;
  void CollectFolders(const char* path, bool recursive, DockFolders& list, int depth);
  // Queues the supported files of one folder that the dock load takes; others are reported.
  void QueueDockFolderFiles(const char* folder);
  // An intake pass now, or the preferences' Incoming page when no source is set up.
  virtual void Sync();

  // --- Word-processor templates (main_dialog_templates.cpp).
  // The template button's menu; the preferences' Other page when there is no template.
  virtual void ShowWordTemplateMenu();
  // Opens the loaded dictation's copy of the default template, made first when missing.
  virtual void OpenDefaultWordTemplate();
  // Whether an attachment's name is the file name of one of the templates "Word0" ...
  static bool IsWordTemplateAttachment(const char* name);
  // Copies template n into the one selected dictation's attachments and opens the copy.
  virtual void OpenWordTemplate(int n);

  // --- Dictation fields and view toggles (main_dialog_fields_toggles.cpp).
  // Field 0 position, 1 sender name, 2 sender e-mail, 3 sender details, 4 duration of the
  // selected dictation; empty without one or for another field.
  std::string GetDictationField(int field);
  // The field as plain text on the clipboard.
  virtual void CopyDictationField(int field);
  // The field in place of the notes pane's selection, the pane focused.
  virtual void InsertDictationField(int field);
  virtual void ToggleHotKeys();
  virtual void ToggleTypingPad();
  virtual void ToggleTopmost();
  // Shows or hides list column 1 .. 9.
  virtual void ToggleColumn(int column);
  // "showvideo" = mode for modes 0 to 2; the layout again in any case.
  virtual void SetVideoPaneMode(int mode);
  // The video pane's menu: 1140 "Open External Video Player", at the mouse.
  virtual void ShowExternalVideoMenu();

  // --- Speech to text (main_dialog_speech.cpp).
  // Queues a speech-to-text job for the selected dictation and says that it runs in the
  // background (1042); nothing without a selection.
  virtual void RunSpeechToText();
  // The speech-to-text drop-down at the mouse: run it (1137) or its options (1118).
  virtual void ShowSpeechToTextMenu();

  // --- Commands on the selected dictations (main_dialog_dictation_commands.cpp).
  // Deletes the selected rows' records with all their files; final, nothing goes to the
  // old-dictations folder. With `confirm` the user is asked first.
  virtual void DeleteSelected(bool confirm);
  // Writes the selected dictation as a DCT file chosen in a save panel.
  virtual void SaveAsDct();
  // Writes the notes pane to a text file chosen in a save panel.
  virtual void ExportNotes();
  // Starts editing the name of the one selected row in place.
  virtual void RenameSelected();
  // Attaches files the user chooses to the selected dictation.
  virtual void EditAttachments();
  // The Forward dialog for the selected rows' records, when none came from the dictation server.
  virtual void ForwardSelected();
  // All the notes pane's text while the pane has the focus, else all rows.
  virtual void SelectAll();
  // The special audio process (0 noise reduction, 1 volume boost, 2 high-pass filter) on each
  // selected row's record in turn, until one is cancelled; then the selection is loaded again.
  virtual void ApplyAudioProcess(int process);
  // One record's process under the modal "Applying audio process" progress window, the window
  // busy meanwhile: kResultDone, kResultCancelled or kResultFailed.
  int RunAudioProcessTask(Dictation* record, int process);
  // The selected rows' records get their audio from before processing back.
  virtual void UndoAudioProcess();

  // --- Command-line requests, the list's pop-up menus, the attachment list and renaming in place
  // (main_dialog_open_requests.cpp, main_dialog_context_menus.cpp,
  // main_dialog_attachment_list.cpp, main_dialog_rename.cpp).
  // One command-line request of another start of the program (window slot 72), after the shell's
  // own requests: the arguments are carried out in order and `reply` (`replySize` bytes) gets the
  // answer, "OK" unless an argument wrote another. Returns 0.
  virtual int OnApiCommand(int count, const char* const* arguments, char* reply, size_t replySize);
  // The column menu of the list's header (306): an item per column 1 to 9, ticked when shown.
  virtual void ShowColumnHeaderMenu();
  // The context menu of the list's rows (307): the commands on the selected dictations, or the
  // load commands when none is selected; none when a selected row has no record.
  virtual void ShowDictationContextMenu();
  // The application's pop-up menu (window slot 43).
  virtual void ShowApplicationMenu();
  // A system notification was clicked (window slot 44): the window comes back, and after the
  // new-controller notice the Control page of the preferences opens with the set-up.
  void OnNotificationClicked() override;
  // The attachment list of the selected dictation (1036).
  virtual void OpenAttachmentList();
  // The name of the selected row was edited in place (window slot 77): stored in the record.
  void OnEndEdit(int controlId, const char* text) override;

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
  // once for the same text within 30 s, or a short text in the notice bar. Boxes never stand on
  // one another: a report that comes while one stands shows once it is closed.
  virtual void ReportError(const char* text);
  // A report of background work (a load, the intake, speech to text), from any thread: as
  // ReportError while the typist neither works nor waits for a manual load; while the typist
  // works (TypistWorks) it never takes the keyboard nor brings the program to the front: it is
  // told in the info bar, over the line there, and a text too long for the bar gets its box once
  // the typist pauses.
  void ReportMessage(const char* text) override;
  void ReportWorkerMessage(const std::string& text);
  // A box that the program shows by itself (a request of another start, a window timer, a
  // worker's message): at once while the typist neither works nor waits; while the typist works
  // (TypistWorks) it takes no key: its text is told in the info bar, and the box waits until the
  // typist pauses when the bar cannot hold the text.
  void ShowUnaskedMessage(const char* text, const char* caption) override;
  // A box of the window's own (a failed save of the notes, a refused load): at once when it answers
  // the typist's command; as ShowUnaskedMessage while the program acts by itself (ActingByItself).
  void TellTypist(const char* text, const char* caption);
  // Runs `show` (a box that a worker's message asks for) now, unless the typist works: then once
  // the typist has paused (TypistPaused), so that the box takes no key typed for the notes.
  void WhenTypistPauses(std::function<void()> show);
  // The boxes that waited for the typist to pause, when the typist has; otherwise later.
  void ShowBoxesAfterPause();
  // A text on one line in the info bar, in the warning style.
  void ShowWarningLine(const char* text);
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
  // Asks the status thread to rewrite the status files.
  virtual void WakeStatusThread();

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
  // What the time text and the title show: the tenth of a second of the shown time, the length
  // it was shown for, and the line from position to shown time read then from the settings and
  // the record (UpdatePositionDisplay).
  int64_t shownTenth_ = INT64_MIN;
  int64_t shownLength_ = -1;
  Dictation::DisplayTimeLine shownLine_;
  int filesQueued = 0;
  // Files loaded of a manual load (raised by the load worker's message 20).
  int filesLoaded = 0;
  // The "Loading Files" wait of a manual load of several files runs; errors wait meanwhile.
  bool loadingFilesWaitShown = false;
  LSplitter notesDivider;
  LdB<signed char> volume = 0;
  std::unique_ptr<DockAudioRecordDlg> dockRecordingDialog;
  // The dock load's "LastDate" and the newest modification time it took (seconds).
  int64_t dockLastDate = 0;
  int64_t dockNewestDate = 0;
  HotKeyIDList* heldHotKeys = nullptr;
  ThreadFreeDiskSpace diskSpaceWatch{ThreadMessageTarget()};
  DictationPlayer playerGlue;
  std::unique_ptr<TVVideoPreviewDlg> videoPreview;
  // Dispatch and hot-key state.
  LHelpLinks* helpLinks = nullptr;  // the window's help links; none until they are set
  bool pausingPlay = false;         // play-with-pauses (1057) runs
  bool sliderDragging = false;      // the position slider is being dragged
  bool windButtonHeld = false;      // a winding button's press came, its own id not yet
  bool resumeAfterDrag = false;     // playback was held for the drag
  bool ignoreNextSelection = false;
  int64_t lastPlayPressMs = 0;  // wall clock of the last play hot key
  // The text of the last error box; emptied by timer 14, 30 s after a box.
  char lastErrorText[260] = {};
  // The error texts waiting for the box that stands now, and whether one stands.
  std::deque<std::string> waitingErrors;
  std::deque<std::function<void()>> boxesAfterPause_;  // waiting for the typist to pause
  bool errorBoxShown = false;

 private:
  // Logs and shows a message that refuses what was given to load.
  void TellLoadRefused(const std::string& text);
  // Tells `text` in the info bar while the typist works; `box` runs once the typist pauses when
  // the bar cannot hold the text (or the Mini view has no bar).
  void TellInInfoBar(const std::string& text, std::function<void()> box);
  // Shows `text` in an error box, or queues it while one stands; a box a quit closed drops the
  // texts waiting.
  void ShowErrorBox(const char* text);
  // Publishes this window as the thread-message target, or withdraws it.
  void PublishThreadMessageTarget(bool publish);
  // The context menu of the list's rows with its top-left corner at a screen point, or at the
  // mouse when null.
  void ShowDictationContextMenuAt(const gfx::Point* screen);
  void MarkInitialised() { state_ = MainDialogState::kInitialised; }
  // The selected dictation when it is the record at `path`, else null.
  Dictation* SelectedDictationAt(const char* path);
  // From now on the typist's edits of the notes move the selected record's speech-to-text range.
  void TrackSpeechBlockEdits();
  // The speech-to-text block into the notes pane: in place of the record's block (`replace`, while
  // its range still holds one), else at the end; the typist's selection stays.
  void PutSpeechBlock(Dictation* record, const std::string& block, bool replace);

  MainDialogState state_ = MainDialogState::kConstructed;
  // The typist's last key, click, hot key or pedal (the main loop's milliseconds).
  int64_t lastTypistInputMs_ = INT64_MIN;
  uint64_t typistInputMonitor_ = 0;
  // The selection an arrival took: when, and the key files of the rows selected before it.
  struct ArrivalSelection {
    int64_t atMs = 0;
    std::vector<std::string> keyFilesBefore;
    std::vector<std::string> keyFilesOfArrival;  // what the arrival selected
  };
  std::optional<ArrivalSelection> arrivalSelection_;
  bool selectingArrival_ = false;
  // False while the notes pane does not hold the selected record's notes (they could not be
  // shown): the pane is read-only and never saved over the notes file.
  bool notesLoaded_ = false;
  // "MainWindow"/"Maximized" as read the first time (-1: not read yet).
  int startMaximized_ = -1;
  // The standard window's minimum frame size (points), lifted while the mini view is shown.
  double standardMinSize_[2] = {0, 0};
  // Which view's player-button images the buttons show (-1 none yet, 0 standard, 1 mini).
  int playerImagesView_ = -1;
  // The notes pane whose edits move the speech-to-text range; null until the first block.
  LCocoaEditViewImpl* speechTrackedView_ = nullptr;
};
