/*
 * Loads the normalisation settings with their defaults and converts a decibel target to linear
 * gain.
 */
#include "audio/normalize/normalize_params.h"

#include <cmath>

#include "core/settings/settings_registry.h"

void NormalizeParams::Init(const char* section) {
  target = SettingsRegistry::GetUserFloat(section, "NormalizeTargetPeak", 1.0f);
  method = SettingsRegistry::GetUserInt(section, "NormalizeMethod", kPeak);
  preset = SettingsRegistry::GetUserInt(section, "NormalizePreset", 0);
  percentile = SettingsRegistry::GetUserFloat(section, "NormalizePercentile", 95.0f);
}

// Replaces the target Init read, so call it afterwards; -6 gives about 0.501.
void NormalizeParams::SetTargetDb(int8_t db) {
  target = static_cast<float>(std::pow(10.0, db / 20.0));
}
