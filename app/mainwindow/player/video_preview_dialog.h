#pragma once

#include <cstdint>
#include <memory>

#include "audio/effects/db_level.h"
#include "audio/playback/sound_player_llca.h"

class DictationPlayer;
class LMacWindow;

// The separate video preview window: a resizable window of its own with a timeline and an
// embedded display player that plays the video with its sound. The window itself is made by the
// video subsystem; this is what the main window's glue asks of it. Positions are milliseconds on
// the preview's timeline. Main thread only.
class LVideoPreview {
 public:
  // Toggles the preview between playing and paused.
  static constexpr uint32_t kPlayPauseCommand = 3004;

  virtual ~LVideoPreview() = default;

  // The embedded display player's output device and volume.
  virtual void SetOutput(const LSoundPlayDevice& device, LdB<signed char> volume) = 0;
  // Hands the video and the sound source to the embedded display player; the video's length.
  virtual int64_t AttachSources() = 0;
  // Makes the window over `parent`, resizable, its placement kept under `placementName`, with
  // a default and a least size in dialog units.
  virtual void CreatePreviewWindow(LMacWindow* parent,
                                   const char* placementName,
                                   int width,
                                   int height,
                                   int minimumWidth,
                                   int minimumHeight) = 0;
  // Ends the window with `code`.
  virtual void EndPreviewWindow(uint32_t code) = 0;
  virtual bool IsRunning() const = 0;
  // Sends a command to the window; returns once it was handled.
  virtual void SendPreviewCommand(uint32_t command) = 0;
  // Moves the display player and the timeline to `position`.
  virtual void UpdatePlayer() = 0;

  int64_t position = 0;
  int64_t length = 0;
};

// The main window's preview: takes over the transport while it is open, and tells the main
// window where it was when it closes.
class TVVideoPreviewDlg : public LVideoPreview {
 public:
  static constexpr char kPlacementName[] = "LVideoPreview";
  // Posted to the owner's event handler at close, with the position (ms) as the first value.
  static constexpr uint32_t kClosedEvent = 20;
  static constexpr uint32_t kEndCode = 0x6f6b2020;  // 'ok  '

  // Makes a preview over the player's speed video source and processed sound source, captioned
  // `caption`; installed by the video subsystem. Without one no preview opens.
  using Maker = std::unique_ptr<TVVideoPreviewDlg> (*)(DictationPlayer& player,
                                                       const char* caption);
  static void InstallMaker(Maker maker);
  static std::unique_ptr<TVVideoPreviewDlg> Make(DictationPlayer& player, const char* caption);

  // Output from the settings as the dictation player's, sources, length, the window over
  // `parent`, then the position.
  void Open(LMacWindow* parent, int64_t positionMs);
  // Pauses when running, then moves by `deltaMs` (within the length); it stays paused.
  void PauseAndMoveBy(int64_t deltaMs);
  // Moves to the start, to `ms`, by `deltaMs` or to the end; a running preview is paused for the
  // move and resumed after it (the end then 1 s before the length).
  void JumpToStart();
  void JumpTo(int64_t ms);
  void MoveBy(int64_t deltaMs);
  void JumpToEnd();
  // The window is about to close: the owner gets event 20 with the position; always allowed.
  bool OnCloseQuery();

 private:
  // Moves to `ms` (within 0..length), pausing and resuming a running preview around the move.
  void MoveTo(int64_t ms, int64_t runningMs);
  void SetLimitedPosition(int64_t ms);

  LMacWindow* owner_ = nullptr;
};
