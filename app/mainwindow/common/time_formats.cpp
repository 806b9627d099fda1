/*
 * Turns a count of milliseconds into display text and reads which format the user has chosen.
 * FormatTimePosition splits the time into hours, minutes, seconds and tenths, prints them by
 * format into a local buffer, and then either copies that text out or puts the stored prefix and
 * suffix around it. The format is the caller's to pass: the two setting readers supply one but are
 * not called by the formatter.
 */
#include "app/mainwindow/common/time_formats.h"

#include <cstdio>

#include "core/settings/settings_registry.h"

namespace {

constexpr char kTimeFormatSettingsKey[] = "Settings";
constexpr int kFormatCount = 8;
constexpr int kDefaultPositionFormat = 3;
constexpr int kDefaultDurationFormat = 0;

int FormatSetting(const char* name, int defaultFormat) {
  int format = SettingsRegistry::GetUserInt(kTimeFormatSettingsKey, name, defaultFormat);
  // A stored 8 or -2 gives the setting's own default instead of the nearest valid format.
  return format >= 0 && format < kFormatCount ? format : defaultFormat;
}

}  // namespace

void FormatTimePosition(char (&out)[kTimeTextSize], int format, int64_t timeMs, int mode) {
  const int32_t t = static_cast<int32_t>(timeMs);
  const int32_t tenths = t / 100;
  const int32_t h = t / 3600000;
  // Worked through for 3723450 ms: tenths is 37234, h is 1, m is 1234 / 600 = 2, rest is 34, so s
  // is 3 and d is 4. The last 50 ms were dropped by the division by 100.
  const int32_t m = (tenths - h * 36000) / 600;
  const int32_t rest = tenths - h * 36000 - m * 600;
  const int32_t s = rest / 10;
  const int32_t d = rest % 10;
  // For the formats without an hours field: 1 h 2 min is shown as 62 minutes.
  const int32_t totalMinutes = h * 60 + m;
  const bool column = mode == kTimeColumn;

  char plain[kTimeTextSize];
  switch (format) {
    // In a column the first field is padded with spaces, so 62:03 takes one leading space; from
    // 1000 minutes on the text grows wider.
    case 0:
      snprintf(plain, sizeof plain, column ? "%3d:%02d" : "%d:%02d", totalMinutes, s);
      break;
    case 1:
      snprintf(plain, sizeof plain, column ? "%3d:%02d.%01d" : "%d:%02d.%01d", totalMinutes, s, d);
      break;
    case 2:
      snprintf(plain, sizeof plain, column ? "%2d:%02d:%02d" : "%d:%02d:%02d", h, m, s);
      break;
    // Formats 4 to 7 pad with zeros in every mode, so they need no column variant.
    case 4:
      snprintf(plain, sizeof plain, "%03d:%02d", totalMinutes, s);
      break;
    case 5:
      snprintf(plain, sizeof plain, "%03d:%02d.%01d", totalMinutes, s, d);
      break;
    case 6:
      snprintf(plain, sizeof plain, "%02d:%02d:%02d", h, m, s);
      break;
    case 7:
      snprintf(plain, sizeof plain, "%02d:%02d:%02d.%01d", h, m, s, d);
      break;
    // Format 3 has no case of its own and lands here together with unknown numbers.
    default:
      snprintf(plain, sizeof plain, column ? "%2d:%02d:%02d.%01d" : "%d:%02d:%02d.%01d", h, m, s,
               d);
      break;
  }
  // Plain and column texts return here without reading the decoration settings.
  if (mode != kTimeDecorated) {
    snprintf(out, sizeof out, "%s", plain);
    return;
  }
  char prefix[kTimeTextSize];
  char suffix[kTimeTextSize];
  SettingsRegistry::GetUserString(kTimeFormatSettingsKey, "TimeFormatPositionPrefix", "", prefix);
  SettingsRegistry::GetUserString(kTimeFormatSettingsKey, "TimeFormatPositionSuffix", "", suffix);
  // A shown text only: a decoration too long for the buffer is cut.
  if (snprintf(out, sizeof out, "%s%s%s", prefix, plain, suffix) >= kTimeTextSize)
    out[kTimeTextSize - 1] = 0;
}

int PositionTimeFormat() {
  return FormatSetting("TimeFormatPosition", kDefaultPositionFormat);
}

int DurationTimeFormat() {
  return FormatSetting("TimeFormatDuration", kDefaultDurationFormat);
}
