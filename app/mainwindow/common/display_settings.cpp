/*
 * Range-checks whole-number display settings and stores the accepted ones in the user settings; a
 * refused value leaves the stored one as it was.
 */
#include "app/mainwindow/common/display_settings.h"

#include <cstdio>

#include "core/settings/settings_registry.h"

namespace {

// Writes `value` under "Settings"/`name` when it lies in first .. last.
bool WriteDisplaySetting(const char* name, int value, int first, int last) {
  // Both bounds are accepted: with 0 .. 7, a 7 is written, while 8 and -1 are not.
  if (value < first || value > last)
    return false;
  SettingsRegistry::SetUserInt("Settings", name, value);
  return true;
}

}  // namespace

// Drops the result, so the caller is not told that a mode such as 3 was refused.
void SetTimeModeSetting(int mode) {
  WriteDisplaySetting("timemode", mode, 0, 2);
}

bool SetTimeFormatPositionSetting(int format) {
  return WriteDisplaySetting("TimeFormatPosition", format, 0, 7);
}

bool SetTimeFormatDurationSetting(int format) {
  return WriteDisplaySetting("TimeFormatDuration", format, 0, 7);
}

void SetRangeCompressStrengthSetting(int strength) {
  WriteDisplaySetting("RangeCompressStrength", strength, 0, 3);
}
