#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio/effects/db_level.h"
#include "audio/playback/sound_player_llca.h"
#include "audio/stream/sound_source.h"
#include "gui/fullscreen/full_screen_mode.h"
#include "gui/keys/key_handler.h"
#include "gui/keys/key_to_command_map.h"
#include "gui/menus/menu_holder.h"
#include "gui/paint/paint_control.h"
#include "gui/timeline/video_timeline.h"
#include "gui/timers/timer_map.h"
#include "gui/window/window.h"
#include "video/display/video_display_control.h"
#include "video/display/video_display_player.h"
#include "video/media/video_frame_index.h"
#include "video/source/video_source.h"

// The window that shows a dictation's video while it plays: the picture (control 3000), a
// position bar (3001), five transport buttons (start, back, play/pause, forward, end), a progress
// indicator (3007), a status text and the preview mode's pull-down. Its display player (window
// flavour) plays the picture together with the sound. Back and forward step while held (button or
// arrow key); a context menu and full screen come with the picture. Positions are milliseconds on
// the video. The operations that the main window's glue calls are virtual so that a test can
// stand in for the window. Main thread only.
class LVideoPreview : public LWindow,
                      public LVideoNotify,
                      public LTimerMap,
                      public TimelineListener {
 public:
  static constexpr int kVideoId = 3000;
  static constexpr int kPositionBarId = 3001;
  static constexpr int kStartButtonId = 3002;
  static constexpr int kBackButtonId = 3003;
  static constexpr int kPlayPauseCommand = 3004;
  static constexpr int kForwardButtonId = 3005;
  static constexpr int kEndButtonId = 3006;
  static constexpr int kProgressId = 3007;
  static constexpr int kFullScreenCommand = 3008;
  static constexpr int kContextMenuCommand = 3009;
  static constexpr int kEscapeCommand = 3011;
  static constexpr int kStatusId = 3012;
  static constexpr int kModeListId = 3013;
  static constexpr int kModeLabelId = 3014;
  static constexpr int kModeCommand = 3015;
  // Sent by the window's manager when the application becomes active, and stops being active.
  static constexpr int kAppActivatedCommand = 3016;
  static constexpr int kAppDeactivatedCommand = 3017;
  // A hold of the back or forward button (or arrow key) ends, starts.
  static constexpr uint32_t kBackReleased = 2000;
  static constexpr uint32_t kBackPressed = 2001;
  static constexpr uint32_t kForwardReleased = 2002;
  static constexpr uint32_t kForwardPressed = 2003;
  // Timers: the back and forward steps of a hold, the end of a hold, applying the preview mode.
  static constexpr int kBackTimer = 1000;
  static constexpr int kForwardTimer = 1001;
  static constexpr int kHoldEndTimer = 1002;
  static constexpr int kModeTimer = 1004;
  static constexpr uint32_t kHoldRepeatMs = 100;
  // The zoom commands of the position bar's menu.
  static constexpr uint32_t kZoomIn = 20;
  static constexpr uint32_t kZoomOut = 30;
  static constexpr uint32_t kZoomFull = 40;
  // Preview modes, as "PreviewMode" stores them.
  static constexpr int kFitToWindow = 0;
  static constexpr int kFitToScreen = 1;
  static constexpr int kActualSize = 2;
  static constexpr char kSettingsSection[] = "LVideoPreview";
  // A step of the back and forward buttons.
  static constexpr int64_t kStepMs = 400;
  // Images of the transport buttons.
  static constexpr int kStartImage = 373;
  static constexpr int kBackImage = 374;
  static constexpr int kForwardImage = 375;
  static constexpr int kEndImage = 376;
  static constexpr int kPauseImage = 377;
  static constexpr int kPlayImage = 378;
  static constexpr char kNoSeekText[] = "This video format doesn't support seek/pause";
  // The progress windows of an open.
  static constexpr char kOpeningTitle[] = "Opening the video file to display...";
  static constexpr char kIndexingTitle[] = "Indexing the video";
  static constexpr char kIndexingVideoText[] = "Indexing the video track";
  static constexpr char kIndexingTimeText[] = "This will take some time";
  static constexpr char kIndexingAudioText[] = "Indexing the audio track";
  static constexpr char kOpenFailedText[] = "Could not open the video file.";
  static constexpr char kDvdFailedText[] =
      "Could not open file, it may be a DVD menu or the DVD is probably encrypted.";
  // How long a still picture is shown.
  static constexpr int64_t kStillLengthMs = 1000;

  LVideoPreview() = default;
  LVideoPreview(const LVideoSource& video, const LSoundSource& sound, const char* caption);
  ~LVideoPreview() override;

  // The player's sound output device and volume.
  virtual void SetOutput(const LSoundPlayDevice& device, LdB<signed char> volume);
  // Hands both sources to the display player, which stays stopped; the video's length.
  virtual int64_t AttachSources();
  // Makes the window over `parent`, resizable, its placement kept under `placementName`, with
  // a default and a least size in dialog units.
  virtual void CreatePreviewWindow(LMacWindow* parent,
                                   const char* placementName,
                                   int width,
                                   int height,
                                   int minimumWidth,
                                   int minimumHeight);
  // Ends the window with `code`.
  virtual void EndPreviewWindow(uint32_t code);
  virtual bool IsRunning() const;
  // Sends a command to the window; returns once it was handled.
  virtual void SendPreviewCommand(uint32_t command);
  // Moves the display player to `position` (its picture shown at once while stopped).
  virtual void UpdatePlayer();
  // Plays `sound` from now on in place of the sound given at construction, from `position`: a
  // running player starts anew over it there, a paused one on its next play. `makeSound` is called
  // once the player has stopped reading the sources, so that it may build over them.
  void ReplaceSound(const std::function<LSoundSource()>& makeSound);
  // The window is about to close; false keeps it open.
  virtual bool OnCloseQuery() { return true; }
  // The close box and a cancel ask the close query.
  bool CanCancel(uint32_t command) override;

  // The files the window opens itself in place of the sources given at construction, the first
  // current; with `multiFile` the start and end buttons step between them. Before the window is
  // made: it opens the current file once it stands.
  void SetFileList(std::vector<std::string> paths, bool multiFile);
  // Opens the current file under progress windows over `owner`: a still picture as a still source,
  // an MPEG-family file (or one of unknown length) through its frame index with its sound written
  // to a private temporary WAV in the caches folder, anything else as it is. A failure is told
  // (unless cancelled), recorded in "UsageStats" and closes the window. Without a file list: true
  // when the given video can be shown.
  bool OpenVideo(LWindow* owner);
  // After a successful open: the title, menu, position bar and mode set for the current file, and
  // the player started over its sources; false (and the window closed) when it cannot play.
  bool SetUpPlayback();
  // The next or previous file of the list (no wrap), opened and played.
  void NextVideo();
  void PreviousVideo();
  // Lets a subclass wrap the video it opened; the video itself here.
  virtual LVideoSource WrapOpenedVideo(const LVideoSource& video) { return video; }
  bool IsStillImage() const { return isStillImage_; }
  // The temporary WAV that holds the sound of the indexed video; empty when none.
  const std::string& TempAudioPath() const { return tempAudioPath_; }

  // The player key table (its creator's): the keys of commands 3002-3006 and 3008, shown in the
  // tooltips and the context menu, and the keys the window translates. Kept, not copied.
  void SetKeyTable(const LKeyToCommandMap* table, size_t count);
  // The position bar shows `ms` (scrolled into view); the furthest position reached grows to it.
  void SetPosition(int64_t ms);
  // Told each position the window shows (SetPosition), after it shows it.
  virtual void OnPositionShown(int64_t ms) { (void)ms; }
  // Fits the window to a video of `width` x `height` pixels by the preview mode.
  void FitWindow(int width, int height);
  void SetFullScreen(bool on);
  void LeaveFullScreen();
  // The keys of the window's view (the arrow keys hold, Esc leaves full screen, the rest go
  // through the key table); true when taken.
  bool OnKeyDown(const LKey& key);
  bool OnKeyRepeat(const LKey& key);
  bool OnKeyUp(const LKey& key);

  void OnInit() override;
  void OnDestroy() override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  void ArrangeControls(int x, int y, int width, int height) override;

  void OnResize() override;
  void OnTimer(int32_t id) override;

  void OnPositionChanged(int64_t positionMs, int reserved) override;
  void OnPlaybackFinished(int reserved) override;

  // The position bar moved by a click or a drag.
  void OnUserPositionChange(int id) override;

  TVVideoDisplayPlayer& Player() { return player_; }
  const char* Caption() const { return caption_; }
  bool NoSeek() const { return noSeek_; }
  VideoTimeline& PositionBar() { return bar_; }
  int64_t FurthestPosition() const { return furthest_; }
  int Mode() const { return mode_; }
  bool FullScreenRequested() const { return fullScreen_; }
  // The context menu as it stands (built with the window).
  const LPopupMenu& ContextMenu() const { return menu_; }

  int64_t position = 0;
  int64_t length = 0;

 private:
  // Moves to `ms` within the length and seeks the player there.
  void MoveTo(int64_t ms);
  void PlayPause();
  // Plays on from `position`: a paused player goes on there, one whose sound player stopped (at
  // the end, or over a replaced sound) starts anew there.
  void PlayOn();
  void ShowPlayImage(bool playing);
  // One step of a back or forward command (3002, 3003, 3005, 3006).
  void Step(uint32_t command);
  void HoldStarts(int buttonId, int timerId);
  void HoldEnds(int buttonId, int timerId);
  void HoldEndTimer();
  void BuildContextMenu();
  void ShowContextMenu();
  void SetToolTips();
  void ApplyMode();
  void StoreMode(int mode);
  // The key-table key of `command`; false when it has none.
  bool KeyOf(uint32_t command, LKey* key) const;
  // The player stopped and its sources let go.
  void CloseVideo();
  void DeleteTempAudio();
  // Opens the file list's current file into video_ and sound_: 0 done, 1 cancelled, 2 unusable.
  int OpenFile(LWindow* owner, const std::string& path);
  // Adds one to "UsageStats"/`key`; records `key` as the last failure.
  static void CountUse(const char* key);
  static void MarkFailure(const char* key);
  void StepFile(int delta);

  // The small paint control that shows how far the video has played and where it is now.
  class ProgressIndicator : public LPaintControl {
   public:
    void Paint(LPaintContext& context) override;
    int64_t position = 0;
    int64_t furthest = 0;
    int64_t length = 0;
  };
  // The picture; a right click asks its window for the context menu.
  class Display : public TVVideoDisplayControl {
   public:
    explicit Display(LVideoPreview* owner) : owner_(owner) {}
    void OnRButtonUp(int32_t x, int32_t y) override;

   private:
    LVideoPreview* owner_;
  };
  class KeyPart : public LKeyHandler {
   public:
    explicit KeyPart(LVideoPreview* owner) : owner_(owner) {}
    bool OnKeyDown(const LKey& key) override { return owner_->OnKeyDown(key); }
    bool OnKeyRepeat(const LKey& key) override { return owner_->OnKeyRepeat(key); }
    bool OnKeyUp(const LKey& key) override { return owner_->OnKeyUp(key); }

   private:
    LVideoPreview* owner_;
  };

  LVideoSource video_;
  LSoundSource sound_;
  std::vector<std::string> files_;
  size_t current_ = 0;
  bool multiFile_ = false;
  bool isStillImage_ = false;
  bool swfOrWebp_ = false;
  bool isoFile_ = false;
  VideoFrameIndex frameIndex_;
  std::string tempAudioPath_;
  char caption_[260] = {};
  bool noSeek_ = false;
  bool atStart_ = false;
  // A step is on its way to the player: the next position report is stale.
  bool holding_ = false;
  bool stepFromEnd_ = false;
  bool wasPlaying_ = false;
  // The player's sound player stopped while the window stayed (the end reached, the sound
  // replaced while paused): the next play starts the player anew.
  bool startAnew_ = false;
  // The button whose release just ended a hold; the click the button sends after its release
  // command is no further step.
  int releasedButton_ = 0;
  int64_t furthest_ = 0;
  const LKeyToCommandMap* keys_ = nullptr;
  size_t keyCount_ = 0;
  VideoTimeline bar_;
  ProgressIndicator indicator_;
  LPopupMenu menu_;
  KeyPart keyPart_{this};
  bool fullScreen_ = false;
  LFullScreenState fullScreenState_;
  int mode_ = -1;
  bool programmaticResize_ = false;
  // The size of the frame FitWindow set last (points); 0 until then.
  long fittedWidth_ = 0;
  long fittedHeight_ = 0;
  int modeListWidth_ = 0;
  bool holdDown_[2] = {false, false};
  Display display_{this};
  // Declared after the display it presents to, so that it stops first.
  mutable TVVideoDisplayPlayer player_{&display_, TVVideoDisplayPlayer::Flavour::kWindow};
};
