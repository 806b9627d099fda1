#pragma once

#include <cstdint>

#include "audio/stream/sound_source.h"

// What the opener of a player window hands it: options, the title and the sound file. Owned by
// the opener; it outlives the window.
struct PlayerWindowRequest {
  // Set by the dictation opener; no behaviour of its own.
  static constexpr uint16_t kDictation = 0x0001;
  // No waveform display (placement "PlayDlgNowave").
  static constexpr uint16_t kNoWaveform = 0x0004;
  // Volume from 0 down to -127 dB in 127 steps.
  static constexpr uint16_t kWideVolume = 0x0008;
  // "Go to Start" and Page Up near the start end the window with the previous track.
  static constexpr uint16_t kPreviousTrack = 0x0020;
  // "Go to End" and Page Down end the window with the next track.
  static constexpr uint16_t kNextTrack = 0x0040;
  // With kNextTrack: "Go to End" first moves to the end, and only there ends the window.
  static constexpr uint16_t kNextTrackAtEnd = 0x0080;
  // A number that GetSoundAndNumber hands out with the sound.
  static constexpr int kSoundNumber = 100;

  uint16_t options = 0;
  char title[260] = {};
  char soundPath[260] = {};

  // The sound at the path opened as a WAV file. A sound of three or more channels is folded
  // down to stereo with every channel at full level on both sides; an unusable one is handed on
  // as it is. Main thread.
  LSoundSource GetSound() const;
  // The same sound, with kSoundNumber.
  LSoundSource GetSoundAndNumber(int* number) const;
};
