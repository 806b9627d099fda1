#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "audio/effects/db_level.h"
#include "audio/playback/sound_player_llca.h"
#include "gui/keys/key_to_command_map.h"
#include "video/windows/video_preview.h"

class DictationPlayer;
class LMacWindow;

// The main window's preview: takes over the transport while it is open, and tells the main
// window where it was when it closes.
class TVVideoPreviewDlg : public LVideoPreview {
 public:
  TVVideoPreviewDlg() = default;
  TVVideoPreviewDlg(const LVideoSource& video, const LSoundSource& sound, const char* caption)
      : LVideoPreview(video, sound, caption) {}
  // Stops its player and tells the dictation player that made it that its video and sound are
  // no longer read here.
  ~TVVideoPreviewDlg() override;
  // The maker that the application installs: a preview over the player's opened video and
  // processed sound.
  static std::unique_ptr<TVVideoPreviewDlg> MakeWindow(DictationPlayer& player,
                                                       const char* caption);
  static constexpr char kPlacementName[] = "LVideoPreview";
  // The player keys the preview translates and shows in its tooltips and context menu: Space
  // plays and pauses, the arrows step, Home and End go to the ends, Option-Return toggles full
  // screen.
  static const LKeyToCommandMap kPlayerKeys[6];
  // Posted to the owner's event handler at close, with the position (ms) as the first value.
  static constexpr uint32_t kClosedEvent = 20;
  static constexpr uint32_t kEndCode = 0x6f6b2020;  // 'ok  '

  // Makes a preview over the player's opened video source and processed sound source, captioned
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
  bool OnCloseQuery() override;
  // Plays the dictation player's processed sound at `percent` from now on, where the window
  // stands: `build` makes that chain once this window's player has stopped reading the one before.
  // Nothing when it plays at that speed already.
  void PlayAtSpeed(int percent, const std::function<void()>& build);
  // A wind of the main window: moves by `deltaMs` (within the length) and plays the sound `build`
  // makes of the dictation player's processed sound (the wind's chain, whose positions are the
  // clip's), the picture following it by key frames, as the main window's pane shows a wind.
  void Wind(int64_t deltaMs, const std::function<void()>& build);
  // The wind's release: paused where the wind got to, with the sound `build` makes (the play
  // chain) and every frame of the picture from then on; false (and nothing done) when no wind
  // plays.
  bool EndWind(const std::function<void()>& build);
  void OnPositionShown(int64_t ms) override;

  // Told each position the window shows; the owner's window follows it. Cleared before the window
  // goes.
  std::function<void(int64_t ms)> positionListener;
  // The speed in percent the sound plays at (as built before Open).
  int speedPercent = 100;

 private:
  // Moves to `ms` (within 0..length), pausing and resuming a running preview around the move.
  void MoveTo(int64_t ms, int64_t runningMs);
  void SetLimitedPosition(int64_t ms);

  LMacWindow* owner_ = nullptr;
  // The sound is a wind's (Wind), until EndWind.
  bool winding_ = false;
  // The player whose processed sound this window plays (MakeWindow); null for one made otherwise.
  DictationPlayer* soundOwner_ = nullptr;
};
