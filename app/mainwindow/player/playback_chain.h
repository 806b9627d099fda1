#pragma once

class DictationPlayer;
class LMCDisp;
class LWindow;

// What the chain builder needs of the main window.
class PlaybackChainWindow {
 public:
  // Whether the main window is shown (the channel display shows only beside a shown window).
  virtual bool IsPlaybackWindowShown() = 0;
  // The owner of the channel display.
  virtual LWindow* ChannelDisplayOwner() = 0;
  // Applies the main window's window level again after the channel display came up.
  virtual void ReapplyWindowLevel() = 0;

 protected:
  ~PlaybackChainWindow() = default;
};

// Rebuilds the player's chain before a play, a wind or a jump to the end: from the opened source,
// the channel mix (and the channel display for sound of two or more channels), the high-pass of
// Settings "highpass" and, unless winding, the range compression. False when nothing is opened.
// Main thread.
bool BuildPlaybackChain(DictationPlayer& player,
                        LMCDisp& channels,
                        PlaybackChainWindow& window,
                        bool winding);
