/*
 * Converts between whole-dB levels and linear values. Towards linear it looks up tables filled on
 * first use; back from an amplitude it takes a logarithm, which RoundLevel and ClampLevel bring
 * into the level range.
 */
#include "audio/effects/db_level.h"

#include <cmath>

namespace {

constexpr int32_t kTableSize = kLevelMaxDb - kLevelMinDb + 1;  // 254 levels

// Entry 0 is the silence value just below -126 dB; entries 1..254 are -126..127 dB.
struct LevelTables {
  float amplitude[kTableSize + 1];
  float power[kTableSize + 1];

  LevelTables() {
    amplitude[0] = 0.0f;
    power[0] = 0.0f;
    for (int32_t i = 0; i < kTableSize; ++i) {
      double db = kLevelMinDb + i;
      // Entries are shifted by one to leave room for silence: -20 dB is i = 106 and lands in entry
      // 107, where TableIndex looks for it.
      amplitude[i + 1] = static_cast<float>(std::pow(10.0, db / 20.0));
      power[i + 1] = static_cast<float>(std::pow(10.0, db / 10.0));
    }
  }
};

const LevelTables& Tables() {
  static const LevelTables tables;  // built once, race-free
  return tables;
}

int32_t TableIndex(DbLevel level) {
  // -127 (the silence byte 129 held signed) and anything below the range fall on entry 0.
  return level < kLevelMinDb ? 0 : level - kLevelMinDb + 1;
}

}  // namespace

float LevelToAmplitude(DbLevel level) {
  return Tables().amplitude[TableIndex(level)];
}

float LevelToPower(DbLevel level) {
  return Tables().power[TableIndex(level)];
}

DbLevel ClampLevel(int64_t db) {
  if (db > kLevelMaxDb)
    return static_cast<DbLevel>(kLevelMaxDb);
  if (db < kLevelMinDb)
    return kLevelSilence;
  return static_cast<DbLevel>(db);
}

DbLevel RoundLevel(double db) {
  if (std::isnan(db))
    return kLevelSilence;
  // Both limits are tested before the cast, since converting an infinite or huge double to an
  // integer is undefined. The lower test leaves 1 dB of room so that -126.4 can still round to
  // -126.
  if (db > kLevelMaxDb)
    return static_cast<DbLevel>(kLevelMaxDb);
  if (db < kLevelMinDb - 1)
    return kLevelSilence;
  return ClampLevel(static_cast<int64_t>(std::round(db)));
}

DbLevel AmplitudeToLevel(double amplitude) {
  // Written as a negation so that NaN gives silence too.
  if (!(amplitude > 0.0))
    return kLevelSilence;
  return RoundLevel(20.0 * std::log10(amplitude));
}
