/*
 * Checks the setting writers against the registry they write to, and the extension test for sound
 * files. Both tests run through tables, and the writer test depends on the order of its steps,
 * since each step looks at what the one before left stored.
 */
#include "app/mainwindow/common/display_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "app/mainwindow/common/file_types.h"
#include "core/settings/settings_registry.h"

namespace {

// Gives "unset" when nothing is stored, so that a refused write can be told from a stored 0.
std::string StoredDisplaySetting(const char* name) {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString("Settings", name, "unset", value);
  return value;
}

TEST(DisplaySettingsTest, WritersStoreDecimalTextOnlyInRange) {
  const struct {
    const char* name;
    // The lambdas give the void and the bool writers one signature; those of the bool writers
    // check the result as well.
    void (*write)(int);
    int last;
  } writers[] = {
      {"timemode", [](int v) { SetTimeModeSetting(v); }, 2},
      {"TimeFormatPosition", [](int v) { EXPECT_EQ(SetTimeFormatPositionSetting(v), v <= 7); }, 7},
      {"TimeFormatDuration", [](int v) { EXPECT_EQ(SetTimeFormatDurationSetting(v), v <= 7); }, 7},
      {"RangeCompressStrength", [](int v) { SetRangeCompressStrengthSetting(v); }, 3},
  };
  for (const auto& w : writers) {
    // This must come before any accepted write: only then does "unset" show that nothing was
    // stored.
    w.write(w.last + 1);
    EXPECT_EQ(StoredDisplaySetting(w.name), "unset") << w.name;
    w.write(w.last);
    EXPECT_EQ(StoredDisplaySetting(w.name), std::to_string(w.last)) << w.name;
    w.write(0);
    EXPECT_EQ(StoredDisplaySetting(w.name), "0") << w.name;
    // Now a value is stored, and the refused write must leave that 0 in place.
    w.write(w.last + 1);
    EXPECT_EQ(StoredDisplaySetting(w.name), "0") << w.name;
  }
  EXPECT_FALSE(SetTimeFormatPositionSetting(-1));
  EXPECT_FALSE(SetTimeFormatDurationSetting(8));
}

TEST(DisplaySettingsTest, AiffOrWavByExtension) {
  // "/a.wav/b" shows that a dot in a folder name does not count, and "/a/b.wav.gz" that only the
  // last extension does.
  const struct {
    const char* path;
    bool own;
  } cases[] = {{"/a/b.wav", true},   {"/a/b.AIFF", true}, {"x.Aif", true},
               {"/a/b.aifc", false}, {"/a.wav/b", false}, {"/a/b.mp3", false},
               {"/a/wav", false},    {"", false},         {"/a/b.wav.gz", false}};
  for (const auto& c : cases)
    EXPECT_EQ(IsAiffOrWavFile(c.path), c.own) << c.path;
}

}  // namespace
