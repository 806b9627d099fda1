#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "core/settings/settings_registry.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/build_paths.h"
#include "tests/support/file_contents.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_direct_save_source.h"
#include "tests/x11/x11_test_support.h"

// A dictation dragged with the pointer from another client that saves the file itself (an
// archive manager's way: the direct-save protocol) onto the running program: the program asks
// where the file goes, names a new folder of its own to the source, waits until the file there
// is complete, moves it to a chosen folder when asked to, and loads it as a dictation.

namespace {

using tarvel::test::DirectSaveSource;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::WindowGeometry;

constexpr int kPromisedWaitMs = 120000;  // a sanitizer build starting on a busy machine

int MoveThePointerTo(int x, int y) {
  return RunProgram({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)})
      .exitStatus;
}

// The third button of a message box, left of the second: at least 82 px wide, its right edge
// 20 + 82 + 12 + 82 + 12 px from the box's right edge when the two beside it are no wider.
bool ClickThirdAlertButton(const WindowGeometry& alert) {
  return tarvel::test::ClickAtRootPixel(alert.x + 420 - 208 - 30, alert.y + alert.height - 30);
}

class X11PromisedFilesProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tarvel::test::StartX11BackEnd())
      GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
    setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
    const std::string made = tarvel::test::TempPath("made.wav");
    ASSERT_TRUE(tarvel::test::RunSox(
        {"-n", "-r", "16000", "-c", "1", "-b", "16", made, "synth", "2", "sine", "440"}));
    ASSERT_TRUE(source_.Ok());
    source_.content = tarvel::test::ReadFileText(made);
    ASSERT_FALSE(source_.content.empty());
    tarvel::test::SkipSetupWizardForTesting();
  }
  void TearDown() override {
    if (running_ > 0) {
      EXPECT_EQ(0, kill(running_, SIGTERM));
      EXPECT_TRUE(tarvel::test::WaitForProgramExit(running_, kPromisedWaitMs)) << "quit on SIGTERM";
    }
    std::error_code error;
    if (!folder_.empty())
      std::filesystem::remove_all(folder_, error);
  }

  // Starts the program and drags the source's file with the pointer from the source's window
  // onto the middle of the main window; returns once the source dropped it there.
  void StartAndDrop() {
    running_ = tarvel::test::StartProgram({tarvel::test::ProgramPath()});
    ASSERT_GT(running_, 0);
    WindowGeometry main;
    ASSERT_TRUE(RunLoopUntil(
        [&] { return tarvel::test::FindVisibleWindow("Tarvel Transcription$", &main); },
        kPromisedWaitMs))
        << "the main window did not show: " << tarvel::test::KeyboardFocusReport();
    source_.Show(1780, 940, "promised letter.wav");
    ASSERT_EQ(0, MoveThePointerTo(1830, 990));
    ASSERT_EQ(0, RunProgram({"xdotool", "mousedown", "1"}).exitStatus);
    ASSERT_TRUE(Pumped([&] { return source_.pressed; })) << "the source saw no press";
    const int x = main.x + main.width / 2, y = main.y + main.height / 2;
    ASSERT_EQ(0, MoveThePointerTo(x - 20, y - 20));
    ASSERT_EQ(0, MoveThePointerTo(x, y));
    ASSERT_TRUE(Pumped([&] {
      return source_.positions > 0 && source_.statuses == source_.positions && source_.accepted;
    })) << "the program did not accept the drag ("
        << source_.statuses << " answers to " << source_.positions << " moves)";
    ASSERT_EQ(0, RunProgram({"xdotool", "mouseup", "1"}).exitStatus);
    ASSERT_TRUE(Pumped([&] { return source_.dropped; })) << "the source did not drop";
  }
  // Answers the question where the file goes with `click`, then waits for the program to name
  // the file for the source; the folder it named goes to folder_.
  void AnswerWhereItGoes(const std::function<bool(const WindowGeometry&)>& click) {
    WindowGeometry alert;
    ASSERT_TRUE(tarvel::test::WaitForAlert(&alert, kPromisedWaitMs)) << "no destination question";
    ASSERT_TRUE(click(alert));
    ASSERT_TRUE(Pumped([&] { return !source_.destination.empty(); }))
        << "the program did not name where the source saves the file";
    ASSERT_EQ(0u, source_.destination.rfind("file://", 0)) << source_.destination;
    const std::string path = source_.destination.substr(7);  // its folder needs no escapes
    folder_ = path.substr(0, path.rfind('/'));
    EXPECT_EQ("/promised%20letter.wav", path.substr(folder_.size())) << path;
  }
  // Declines to see the files once the copy ended (running `whileAsked` first); waits for the
  // drop's end.
  void DeclineToShowThem(const std::function<void()>& whileAsked = [] {}) {
    WindowGeometry alert;
    ASSERT_TRUE(tarvel::test::WaitForAlert(&alert, kPromisedWaitMs)) << "no end of the copy";
    whileAsked();
    ASSERT_TRUE(tarvel::test::ClickAlertButton(alert, 1));
    ASSERT_TRUE(Pumped([&] { return source_.finished; })) << "the drop never ended";
    EXPECT_TRUE(source_.finishedAccepted);
  }
  // The source's whole letter is at `path` (its sizes in the failure, not its bytes).
  void ExpectTheWholeLetterIn(const std::string& path) {
    const std::string saved = tarvel::test::ReadFileText(path);
    EXPECT_TRUE(saved == source_.content)
        << path << " holds " << saved.size() << " of the letter's " << source_.content.size()
        << " bytes, or other bytes";
  }
  bool Pumped(const std::function<bool()>& done) {
    return RunLoopUntil(
        [&] {
          source_.Pump();
          return done();
        },
        kPromisedWaitMs);
  }

  DirectSaveSource source_;
  pid_t running_ = -1;
  std::string folder_;  // the program's folder for the file
};

TEST_F(X11PromisedFilesProgramTest, ADictationSavedByTheDraggingClientIsLoaded) {
  ASSERT_NO_FATAL_FAILURE(StartAndDrop());
  ASSERT_NO_FATAL_FAILURE(AnswerWhereItGoes(
      [](const WindowGeometry& alert) { return tarvel::test::ClickAlertButton(alert, 0); }));
  const std::string saved = folder_ + "/promised letter.wav";
  ASSERT_NO_FATAL_FAILURE(DeclineToShowThem([&] { ExpectTheWholeLetterIn(saved); }));
  EXPECT_TRUE(
      RunLoopUntil([&] { return !tarvel::test::LoadRecordOf(saved, "loadcomplete=true").empty(); },
                   kPromisedWaitMs))
      << "no dictation was loaded from " << saved;
  // The file in the program's own folder goes once loaded, and the folder at the program's end.
  EXPECT_TRUE(RunLoopUntil([&] { return !std::filesystem::exists(saved); }, kPromisedWaitMs))
      << saved << " stays after its load";
  ASSERT_EQ(0, kill(running_, SIGTERM));
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(running_, kPromisedWaitMs)) << "quit on SIGTERM";
  running_ = -1;
  EXPECT_FALSE(std::filesystem::exists(folder_)) << folder_ << " stays after the program's end";
}

// A source that pauses in the middle of the write, for longer than the program's look at the
// folder, is waited for until it says the file is complete: the whole dictation is loaded.
TEST_F(X11PromisedFilesProgramTest, ASourceThatPausesMidWriteGivesTheWholeDictation) {
  source_.answer = DirectSaveSource::Answer::kWritePausing;
  ASSERT_NO_FATAL_FAILURE(StartAndDrop());
  ASSERT_NO_FATAL_FAILURE(AnswerWhereItGoes(
      [](const WindowGeometry& alert) { return tarvel::test::ClickAlertButton(alert, 0); }));
  const std::string saved = folder_ + "/promised letter.wav";
  // The pause runs out while the source is pumped, as the copy's end is awaited.
  ASSERT_TRUE(Pumped([&] { return tarvel::test::AlertShows(); })) << "no end of the copy";
  ASSERT_NO_FATAL_FAILURE(DeclineToShowThem([&] { ExpectTheWholeLetterIn(saved); }));
  std::string record;
  ASSERT_TRUE(RunLoopUntil(
      [&] { return !(record = tarvel::test::LoadRecordOf(saved, "loadcomplete=true")).empty(); },
      kPromisedWaitMs))
      << "no dictation was loaded from " << saved;
  tarvel::test::SoxFileInfo loaded;
  ASSERT_TRUE(tarvel::test::SoxInfo(record.substr(0, record.size() - 4) + ".wav", &loaded));
  EXPECT_NEAR(double(loaded.frames) / loaded.rateHz, 2.0, 0.05) << "the whole letter is loaded";
}

// A source that writes part of the file and then reports an error: the program says so, loads
// nothing and leaves no folder behind.
TEST_F(X11PromisedFilesProgramTest, ASourceThatFailsMidWriteLoadsNothing) {
  source_.answer = DirectSaveSource::Answer::kWritePartThenError;
  ASSERT_NO_FATAL_FAILURE(StartAndDrop());
  ASSERT_NO_FATAL_FAILURE(AnswerWhereItGoes(
      [](const WindowGeometry& alert) { return tarvel::test::ClickAlertButton(alert, 0); }));
  WindowGeometry refusal;
  ASSERT_TRUE(tarvel::test::WaitForAlert(&refusal, kPromisedWaitMs)) << "no word of the failure";
  ASSERT_TRUE(tarvel::test::ClickAlertButton(refusal, 0));
  ASSERT_TRUE(Pumped([&] { return source_.finished; })) << "the drop never ended";
  EXPECT_FALSE(source_.finishedAccepted);
  EXPECT_TRUE(tarvel::test::KeyFilesHolding("promised letter.wav").empty())
      << "a part of the letter was taken as a dictation";
  EXPECT_FALSE(std::filesystem::exists(folder_)) << "the program's folder is left behind";
  EXPECT_FALSE(tarvel::test::AlertShows()) << "a second message followed the failure";
}

// "Move to folder...": the file the source saved is moved from the program's folder into the
// chosen one, which keeps a file of the same name there, and loaded from there.
TEST_F(X11PromisedFilesProgramTest, AMovedDictationArrivesInTheChosenFolderUnderAFreeName) {
  const std::string chosen = tarvel::test::TempPath("chosen");
  ASSERT_EQ(0, mkdir(chosen.c_str(), 0700));
  const std::string older = chosen + "/promised letter.wav";
  tarvel::test::WriteFileText(older, "older");
  // The folder chooser opens in the folder chosen last time.
  SettingsRegistry::SetString(kSettingsCurrentUser, "Settings",
                              "PasteboardPromisedFilesDestinationFolder", chosen.c_str());
  ASSERT_NO_FATAL_FAILURE(StartAndDrop());
  ASSERT_NO_FATAL_FAILURE(AnswerWhereItGoes([](const WindowGeometry& alert) {
    if (!ClickThirdAlertButton(alert))
      return false;
    // The folder chooser, in the chosen folder: choose it.
    WindowGeometry panel;
    return RunLoopUntil(
               [&] {
                 return tarvel::test::FindVisibleWindow("^Select Destination Folder$", &panel);
               },
               kPromisedWaitMs) &&
           RunProgram({"xdotool", "key", "Return"}).exitStatus == 0;
  }));
  // The name is taken there: the program says that it renames the file, and goes on.
  const std::string moved = chosen + "/promised letter_1.wav";
  WindowGeometry notice;
  ASSERT_TRUE(tarvel::test::WaitForAlert(&notice, kPromisedWaitMs)) << "no word of the new name";
  EXPECT_FALSE(std::filesystem::exists(moved)) << "moved before the notice was read";
  ASSERT_TRUE(tarvel::test::ClickAlertButton(notice, 0));
  ASSERT_TRUE(RunLoopUntil([&] { return std::filesystem::exists(moved); }, kPromisedWaitMs))
      << "nothing arrived at " << moved;
  ASSERT_NO_FATAL_FAILURE(DeclineToShowThem());
  EXPECT_EQ(source_.content, tarvel::test::ReadFileText(moved));
  EXPECT_EQ("older", tarvel::test::ReadFileText(older));
  EXPECT_FALSE(std::filesystem::exists(folder_)) << "the program's folder is left behind";
  EXPECT_TRUE(
      RunLoopUntil([&] { return !tarvel::test::LoadRecordOf(moved, "loadcomplete=true").empty(); },
                   kPromisedWaitMs))
      << "no dictation was loaded from " << moved;
}

}  // namespace
