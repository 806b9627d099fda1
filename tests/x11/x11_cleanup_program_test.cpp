// The large toolbar's "Cleanup" in the program itself: the built `tarvel` runs on the test's X
// server on a fresh home, loads a spoken letter with steady noise under it, and a real click on
// Cleanup lowers the noise of the selected dictation, keeping the untouched audio as its backup.
// Where the button lies is measured on a main window of this process laid out by the same code at
// the program's width.
#include "app/mainwindow/chrome/main_toolbar_tables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/settings/settings_registry.h"
#include "gui/commands/message_handlers.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/build_paths.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/spoken_noise_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_program_measures.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::FindVisibleWindow;
using tarvel::test::RunLoopUntil;
using tarvel::test::SaveScreenshot;
using tarvel::test::TempPath;
using tarvel::test::WindowGeometry;

constexpr int kCleanupWaitMs = 120000;  // a sanitizer build starting on a busy machine
constexpr int kCleanupButtonId = 1150;

TEST(X11CleanupProgramTest, TheCleanupButtonLowersTheNoiseOfTheSelectedDictation) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  LCommandHandlerList::Install();
  tarvel::test::SetUpStoreFoldersForTesting();
  const std::string letter = TempPath("letter.wav");
  std::vector<int32_t> clean;
  ASSERT_TRUE(tarvel::test::MakeSpokenMix(letter, tarvel::test::SpokenNoise::kWhite, 10.0, &clean));
  // The load itself processes nothing, so the backup can only come from the button.
  SettingsRegistry::SetUserString("Settings", "autospecialproc", "3");
  SettingsRegistry::SetUserString("Settings", "VolumeBoost", "0");
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  tarvel::test::SkipSetupWizardForTesting();
  const pid_t running = tarvel::test::StartProgram({tarvel::test::ProgramPath(), letter});
  ASSERT_GT(running, 0);
  struct Stopper {
    pid_t pid;
    ~Stopper() { tarvel::test::StopProgram(pid); }
  } stopper{running};

  WindowGeometry program;
  ASSERT_TRUE(RunLoopUntil([&] { return FindVisibleWindow("Tarvel", &program); }, kCleanupWaitMs))
      << "the program's window shown";
  // Where the button lies depends on split tests the program stores a moment after its start.
  ASSERT_TRUE(RunLoopUntil(LargeToolbarSplitTestsDecided, kCleanupWaitMs))
      << "the program stored the split tests of its toolbar";
  std::string record;
  ASSERT_TRUE(RunLoopUntil(
      [&] {
        record = tarvel::test::LoadRecordOf(letter, "loadcomplete=true");
        return !record.empty();
      },
      kCleanupWaitMs))
      << "the letter loads";
  EXPECT_TRUE(RunLoopUntil(tarvel::test::ARowShowsSelected, kCleanupWaitMs))
      << "its dictation is selected";
  const std::string base = record.substr(0, record.size() - 4);
  const std::string wav = base + ".wav";
  const std::string orig = base + ".orig";
  const std::vector<uint8_t> loaded = tarvel::test::ReadFileBytes(wav);
  ASSERT_FALSE(loaded.empty());
  ASSERT_FALSE(tarvel::test::Exists(orig));
  tarvel::test::SpokenLevels before;
  ASSERT_TRUE(tarvel::test::MeasureSpokenLevels(wav, clean, &before));

  const gfx::Point cleanup = tarvel::test::ToolbarButtonOffset(program.width, kCleanupButtonId);
  tarvel::test::RunProgram({"xdotool", "mousemove", "5", "5"});
  EXPECT_TRUE(tarvel::test::WaitForStillPicture(program)) << "the program's window drawn";
  ASSERT_TRUE(FindVisibleWindow("Tarvel", &program));
  SaveScreenshot("cleanup-before.png");
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(program.x + cleanup.x, program.y + cleanup.y));

  // The processed audio replaces the WAV in one rename, after the backup is in place.
  ASSERT_TRUE(RunLoopUntil(
      [&] { return tarvel::test::Exists(orig) && tarvel::test::ReadFileBytes(wav) != loaded; },
      kCleanupWaitMs))
      << "the WAV processed and its backup kept";
  EXPECT_EQ(tarvel::test::ReadFileBytes(orig), loaded);
  tarvel::test::SpokenLevels after;
  ASSERT_TRUE(tarvel::test::MeasureSpokenLevels(wav, clean, &after));
  EXPECT_LE(after.pauseDb, before.pauseDb - 10.0) << before.pauseDb << " -> " << after.pauseDb;
  EXPECT_NEAR(after.speechBandDb, before.speechBandDb, 3.0);
  EXPECT_TRUE(tarvel::test::WaitForStillPicture(program)) << "the program's window drawn";
  SaveScreenshot("cleanup-after.png");
}

}  // namespace
