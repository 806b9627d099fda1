/*
 * Checks that the playback chain is refused while no dictation is loaded, and that after a load it
 * mixes a stereo file by the channel display's rows.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/ini_file.h"
#include "core/settings/settings_registry.h"
#include "dictation/record/dictation.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/recording_main_window_shell_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

TEST(MainDialogPlaybackChain, BuildsOnTheLoadedDictationWithTheChannelDisplaysRows) {
  tarvel::test::RecordingMainWindowShell shell;
  auto dialog = std::make_unique<MainDialog>();
  // Nothing has been loaded into the player yet, so there is no sound to build on.
  EXPECT_FALSE(dialog->BuildPlaybackChain(false));

  const std::string dat = tarvel::test::TempPath("00000003.dat");
  IniFile::WriteInt(dat.c_str(), "file", "number", 3);
  // Both channels carry a tone, 300 Hz and 500 Hz, so silence on the right can only come from the
  // mix.
  ASSERT_TRUE(tarvel::test::RunSox({"-n", "-r", "8000", "-c", "2", "-b", "16",
                                    tarvel::test::TempPath("00000003.wav"), "synth", "1", "sine",
                                    "300", "sine", "500"}));
  Dictation record(dat.c_str());
  ASSERT_EQ(dialog->playerGlue.Load(nullptr, &record), 0);
  SettingsRegistry::SetUserString("Settings", "RangeCompressStrength", "0");
  // Stereo with the display on: mixed by its rows (the window is not shown, so neither is it).
  dialog->multiChannel.rows[1].on = 0;
  ASSERT_TRUE(dialog->BuildPlaybackChain(false));
  EXPECT_FALSE(dialog->multiChannel.IsAlive());
  const LSoundSource& processed = dialog->playerGlue.ProcessedSource();
  EXPECT_NE(processed.Get(), dialog->playerGlue.OpenedSource().Get());
  float frame[2];
  // At the file's 8000 Hz, 100 frames last 12.5 ms, about six periods of the 500 Hz tone.
  for (int i = 0; i < 100; ++i) {
    processed->Read(frame, 1);
    EXPECT_EQ(frame[1], 0.0f) << i;  // the right side had only channel 1, which is off
  }
}

}  // namespace
