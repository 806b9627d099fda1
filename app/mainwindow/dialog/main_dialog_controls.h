#pragma once

#include <cstdint>

// Control ids and commands of the main window that its layout, panes and views share.
namespace main_controls {

inline constexpr int kList = 1000;
inline constexpr int kSmallToolbarStrip = 1001;
inline constexpr int kTimeText = 1003;
inline constexpr int kPositionSlider = 1005;
inline constexpr int kLevelMeter = 1006;
inline constexpr int kVolumeLabel = 1007;
inline constexpr int kVolume = 1008;
inline constexpr int kSpeedLabel = 1009;
inline constexpr int kSpeedSlider = 1013;
inline constexpr int kNotes = 1015;
inline constexpr int kVideo = 1016;
inline constexpr int kNotesDivider = 1053;
inline constexpr int kPlay = 1054;
inline constexpr int kStop = 1059;
inline constexpr int kToStart = 1060;
inline constexpr int kRewind = 1061;
inline constexpr int kFastForward = 1062;
inline constexpr int kToEnd = 1063;
inline constexpr int kMiniControl = 1066;
inline constexpr int kPlayerSeparator = 2001;
inline constexpr int kStatusBar = 800;

// The six player buttons in the order of their image table.
inline constexpr int kPlayerButtons[6] = {kPlay, kStop, kToStart, kRewind, kFastForward, kToEnd};
// Their pictures in the standard and the mini view, in the same order.
inline constexpr int kStandardButtonImages[6] = {407, 408, 409, 410, 411, 412};
inline constexpr int kMiniButtonImages[6] = {401, 402, 403, 404, 405, 406};
// The picture of the mini-view button (1066).
inline constexpr int kMiniControlImage = 425;

}  // namespace main_controls
