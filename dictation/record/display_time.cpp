// The record's shown times and its sound's length (Dictation's static time functions).

#include <ctime>

#include "audio/formats/wav_reader.h"
#include "core/files/file_system.h"
#include "core/settings/ini_file.h"
#include "core/settings/settings_registry.h"
#include "core/time/date_time.h"
#include "dictation/record/dictation.h"
#include "dictation/record/record_files.h"

namespace {

// The values are those stored in the settings, so renumbering them would change what an existing
// setting means.
constexpr int kElapsedMode = 0;
constexpr int kRecordingTimeMode = 1;
constexpr int kRemainingMode = 2;

// A stored mode outside 0 to 2, such as 3 or -1, counts as elapsed, so the callers have only three
// modes to handle.
int TimeMode() {
  int mode = SettingsRegistry::GetUserInt(Dictation::kSettingsSection, Dictation::kTimeModeName,
                                          kElapsedMode);
  return mode >= kElapsedMode && mode <= kRemainingMode ? mode : kElapsedMode;
}

// What the record adds to a position in the elapsed and recording-time modes.
int64_t ShiftMs(const Dictation* record, int mode) {
  // Without a record or a path there is nothing to add, and the shown time is the plain position.
  if (!record || !*record->path)
    return 0;
  int64_t shift =
      IniFile::GetInt64(record->path, Dictation::kTimeSection, Dictation::kOffsetKey, 0);
  if (mode == kRecordingTimeMode) {
    time_t date =
        static_cast<time_t>(IniFile::GetInt64(record->path, Dictation::kFileSection, "date", 0));
    // The local time of day at which the record is dated: 01:00:30 is 3630 s and adds 3630000 ms.
    shift += int64_t{SecondsSinceMidnight(date)} * 1000;
  }
  return shift;
}

}  // namespace

// A shown time is sign * position + offset. In remaining mode, position 10000 of 60000 shows
// -10000 + 60000 = 50000; the other modes count upwards from the shift.
Dictation::DisplayTimeLine Dictation::GetDisplayTimeLine(const Dictation* record,
                                                         int64_t durationMs) {
  int mode = TimeMode();
  if (mode == kRemainingMode)
    return {-1, durationMs};
  return {1, ShiftMs(record, mode)};
}

int64_t Dictation::ToDisplayTime(const Dictation* record, int64_t positionMs, int64_t durationMs) {
  return GetDisplayTimeLine(record, durationMs).At(positionMs);
}

int64_t Dictation::FromDisplayTime(const Dictation* record, int64_t displayMs, int64_t durationMs) {
  const DisplayTimeLine line = GetDisplayTimeLine(record, durationMs);
  return line.sign * (displayMs - line.offsetMs);  // sign is 1 or -1: its own inverse
}

// Returns 0 whenever no length can be told: no record, loading not complete, no sound file or one
// that can't be used.
int64_t Dictation::GetDurationMs(const Dictation* record) {
  if (!record || !*record->path ||
      !IniFile::GetBool(record->path, kFileSection, "loadcomplete", false))
    return 0;
  char soundPath[kPathSize];
  if (!RecordSiblingPath(record->path, kAudioSuffix, soundPath) || !FileExists(soundPath))
    return 0;
  LSoundSource sound = OpenWavFile(soundPath);
  if (sound.GetStatus() != kSourceUsable)
    return 0;
  int64_t frames = sound->GetLength();
  // The default stands in for a rate of zero or less, which the divisions below could not take.
  int64_t rateHz = sound.GetRate() > 0 ? sound.GetRate() : kDefaultSourceRateHz;
  // Whole seconds and the rest are converted apart, so that frames * 1000 can't overflow. 12007
  // frames at 8000 Hz give 1000 + 4007 * 1000 / 8000 = 1500.
  return frames / rateHz * 1000 + frames % rateHz * 1000 / rateHz;
}
