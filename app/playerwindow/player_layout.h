#pragma once

#include <cstdint>

// Where the player window's controls go in a client area of width x height pixels, for a
// dialog unit of cw x ch pixels. The information column (time, level meter, volume, device)
// stands right of the buttons, or, in a tall window, between the slider and the buttons.
struct PlayerLayout {
  struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
  };
  // The waveform display is hidden when its height is 0.
  Box waveform;
  Box slider;
  Box time;
  Box meter;
  Box volume;
  Box device;
  Box topRow[3];     // Play, Pause, Stop
  Box bottomRow[4];  // Go to Start, Rewind, Forward, Go to End
  bool tall = false;

  static PlayerLayout Compute(int width, int height, double cw, double ch, bool withWaveform);
};

// x + 0.5 truncated toward zero.
int RoundPlayerUnits(double x);
