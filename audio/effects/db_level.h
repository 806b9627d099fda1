#pragma once

#include <cstdint>

// Levels in whole dB, held in a signed byte: -126 to 127 dB, and the byte 129 for silence, which
// reads as -127 when held signed. Effects keep their thresholds and limits in this form and save
// them as linear amplitudes.
using DbLevel = int8_t;

inline constexpr int32_t kLevelMinDb = -126;
inline constexpr int32_t kLevelMaxDb = 127;
// The silence value: the byte 129, which is -127 when held signed.
inline constexpr int32_t kLevelSilenceByte = 129;
inline constexpr DbLevel kLevelSilence = static_cast<DbLevel>(kLevelSilenceByte - 256);

// 10^(level / 20); 0.0 for silence. From a table built once on first use; any thread.
float LevelToAmplitude(DbLevel level);
// 10^(level / 10); 0.0 for silence.
float LevelToPower(DbLevel level);

// A whole-dB value limited to the level range: above 127 gives 127, below -126 silence.
DbLevel ClampLevel(int64_t db);

// Rounds `db` to the nearest whole dB (halves away from zero) and limits it with ClampLevel.
DbLevel RoundLevel(double db);

// The level of an amplitude: silence when it is 0 or less, else 20 x log10(amplitude) rounded.
DbLevel AmplitudeToLevel(double amplitude);
