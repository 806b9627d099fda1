#pragma once

// The writers through which the preferences store the display settings the main window reads
// (time formats and time mode, range compression). Each writes the value as decimal text into
// section "Settings"; a value out of its range is not written.

// "timemode": 0 .. 2.
void SetTimeModeSetting(int mode);
// "TimeFormatPosition" and "TimeFormatDuration": 0 .. 7; false (nothing written) otherwise.
[[nodiscard]] bool SetTimeFormatPositionSetting(int format);
[[nodiscard]] bool SetTimeFormatDurationSetting(int format);
// "RangeCompressStrength": 0 .. 3.
void SetRangeCompressStrengthSetting(int strength);
