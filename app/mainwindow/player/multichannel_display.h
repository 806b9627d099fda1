#pragma once

#include <cstdint>

#include "audio/effects/db_level.h"
#include "gui/modal/modal_helper_dialog.h"

// The "Channels" window: for a dictation recorded with several microphones, one row per channel
// (up to eight) with a check box that turns the channel on or off and a slider for its level from
// -36 to +12 dB. The main window owns one for its whole life, shows it beside itself for sound
// with two or more channels, and rebuilds its playback chain when a row changes (the window sends
// kCommandChannelsChanged to its owner); its stereo mix-down reads the rows. It shows without
// taking the keyboard, which it gets when the typist clicks it. Main thread only.
class LMCDisp : public LModalHelperDialog {
 public:
  static constexpr int kRows = 8;
  static constexpr uint32_t kCommandChannelsChanged = 2340;
  static constexpr uint32_t kFirstCheckBoxId = 100;
  static constexpr uint32_t kFirstSliderId = 200;
  static constexpr uint32_t kFirstSliderCommand = 300;
  static constexpr char kPlacementSection[] = "MultiChannelDisplay";
  static constexpr int kDefaultPosition = 80;
  static constexpr double kWidthDialogUnits = 24.5;
  // The slider runs over 0..100 for -36..+12 dB.
  static constexpr int kSliderMaximum = 100;
  static constexpr int kLowestDb = -36;
  static constexpr int kDbSpan = 48;

  struct Row {
    uint8_t on = 0;
    DbLevel level = 0;  // kLevelSilence: off
    uint32_t checkBoxId = 0;
    uint32_t sliderId = 0;
    uint32_t sliderCommand = 0;
  };

  LMCDisp();

  // Reads "ChannelCount" (its low 8 bits; 1 when missing) and, unless that is 0, the rows below
  // it, at most eight: "Channel-<n>-On" (on unless it begins with '0') and "Channel-<n>-DB"
  // (clamped to -127..127, below -126 off). Always true.
  bool Load(const char* group);
  // Writes "ChannelCount" and, for every channel below it, its on flag and level (channels from
  // the ninth on as off). Always true.
  bool Save(const char* group);
  // Shows the window for `channelCount` channels (0 counts as 1, more than 8 as 8) beside
  // `owner`, making it the first time, and updates its rows.
  void Show(LWindow* owner, uint32_t channelCount);
  // Closes the window when it is open.
  void Close() override;

  // The slider position of a level and the level of a slider position.
  static int SliderFromDb(int db);
  static int DbFromSlider(int value);

  // The rows that count: min(channel count, 8).
  int VisibleRows() const;

  uint8_t channelCount = 2;
  Row rows[kRows];

 protected:
  void OnInit() override;
  void UpdateUI() override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  void OnDestroy() override;

 private:
  // Row pitch and client height per row: 2.35 line heights.
  int RowPitch() const;
};
