#pragma once

#include <cstdint>

#include "app/playerwindow/player_window.h"
#include "dictation/record/dictation_window_owner.h"

// The player window as it is opened: the layout of its controls, the start on opening, the keys
// for the previous and next track and the result that tells the opener which one was asked for.
// Main thread only.
class DictationPlayWindow : public PlayerWindow {
 public:
  // `result` (owned by the opener) becomes kPreviousTrackResult or kNextTrackResult when the
  // window ends with that track.
  DictationPlayWindow(PlayerWindowRequest* request, int32_t* result)
      : PlayerWindow(request), result(result) {}

  // The base's set-up, then the length, the layout, the waveform's sound and the start timer.
  void OnInit() override;
  void Layout(int width, int height) override;
  // F5 is swallowed; Page Down / Page Up end with the next / previous track when the request
  // allows it; then the window's key table.
  bool OnKey(const LKey& key) override;
  // The arrow keys' key-up releases Forward (Right) or Rewind (Left).
  void OnKeyUp(const LKey& key) override;
  void EndWithTrack(int trackResult) override;

  int32_t* result;
};

// Runs a player window over a WAV file modally over `parent` (may be null): the dictation
// opener's request (the waveform unless the layout is "PlayDlgNowave") under the layout's
// placement name and sizes. Returns the window's result (0, or the previous / next track).
int32_t RunDictationPlayWindow(LWindow* parent,
                               const char* wavPath,
                               const char* title,
                               const PlayerDialogLayout& layout);

// Opens the record player windows of the dictation store (PlayDictationInWindow) over a window:
// sound records in the player window, video records in the video player window.
class DictationPlayerOpener : public DictationWindowOwner {
 public:
  explicit DictationPlayerOpener(LWindow* parent) : parent_(parent) {}
  int AskMessageBox(const char* caption,
                    const char* text,
                    const char* button1,
                    const char* button2,
                    const char* button3) override;
  // Opens the file's picture and sound and runs the video player window on them modally.
  void OpenVideoPlayerWindow(const char* mediaPath, const char* title) override;
  bool PlayerWindowHasWaveDisplay() override { return true; }
  void RunAudioPlayerDialog(const char* wavPath,
                            const char* title,
                            const PlayerDialogLayout& layout) override;

 private:
  LWindow* parent_;
};
