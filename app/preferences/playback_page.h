#pragma once

#include <cstdint>

#include "app/preferences/preferences_page.h"
#include "gui/byid/choice_operations.h"

// The "Playback" page: the output device and volume, range compression, clarity cut-off, the
// default slow and fast speeds, the stop back-step, rewind and fast-forward (mode, steps and
// speeds) and the sound played when a dictation ends. Main thread only.
class PlaybackPage : public PreferencesPage {
 public:
  PlaybackPage() : PreferencesPage("optionsplay") {}

  // The page template's layout function.
  static void CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t unused);

  void OnInit() override;
  void UpdateUI() override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  // Checks and writes the values in order; each is written as soon as it passed.
  bool CanOK() override;

 private:
  void ChooseEndSound();

  LVolumeSliderHolder volume_;
};
