#pragma once

// How the player dialog of a record is laid out, in dialog units.
struct PlayerDialogLayout {
  const char* name;
  int width;
  int height;
  int minWidth;
  int minHeight;
};

inline constexpr PlayerDialogLayout kPlayDlgLayout = {"PlayDlg", 80, 30, 60, 20};
inline constexpr PlayerDialogLayout kPlayDlgNowaveLayout = {"PlayDlgNowave", 80, 15, 60, 15};

// Message-box results: the button chosen, from 1.
inline constexpr int kMessageBoxFirstButton = 1;

// The window that a record operation runs under: the dictation store asks questions and opens
// player windows through it, and the window toolkit and the main window implement it (the store
// sits below them and cannot call them directly). Main thread only.
class DictationWindowOwner {
 public:
  // A modal message box over the window with up to three buttons (null: absent); the button
  // chosen, 1 to 3, or 0 when it was closed otherwise.
  virtual int AskMessageBox(const char* caption,
                            const char* text,
                            const char* button1,
                            const char* button2,
                            const char* button3) = 0;
  // Opens the video player window on a media file.
  virtual void OpenVideoPlayerWindow(const char* mediaPath, const char* title) = 0;
  // Whether the audio player window is built with its wave display.
  virtual bool PlayerWindowHasWaveDisplay() = 0;
  // Runs the audio player window over a WAV file as a resizable modal dialog.
  virtual void RunAudioPlayerDialog(const char* wavPath,
                                    const char* title,
                                    const PlayerDialogLayout& layout) = 0;

 protected:
  ~DictationWindowOwner() = default;
};
