// The typist's keys in the built `tarvel` on the test's X server: what is typed into a dictation's
// notes stays there while another dictation arrives (a second start hands it over), and one press
// of Down in the list moves its selection one row. Each test reads the outcome from the notes
// files the program saves.

// The main window's headers (behind the places' measure) name members that Xlib defines as macros:
// they come first.
#include "tests/x11/x11_colour_clip.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/settings/settings_registry.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/build_paths.h"
#include "tests/support/file_contents.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::Places;
using tarvel::test::ReadFileText;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::TempPath;
using tarvel::test::WindowGeometry;

constexpr int kWaitMs = 120000;  // a sanitizer build starting on a busy machine
constexpr char kMainWindow[] = "Tarvel Transcription$";

// A short tone as a sound file in the test's folder; its path.
std::string MakeTone(const std::string& name) {
  const std::string path = TempPath(name);
  EXPECT_TRUE(tarvel::test::RunSox(
      {"-n", "-r", "16000", "-c", "1", "-b", "16", path, "synth", "2", "sine", "440"}));
  return path;
}

// The record of the program's load of `source`, once the main window has listed it (it writes
// the row's place into the record); empty when that has not come within the wait.
std::string ListedRecordOf(const std::string& source) {
  std::string record;
  RunLoopUntil(
      [&] {
        record = tarvel::test::LoadRecordOf(source, "loadcomplete=true");
        return !record.empty() && ReadFileText(record).find("status=List ") != std::string::npos;
      },
      kWaitMs);
  return record;
}

// The notes the program saved for a record; empty when it saved none.
std::string NotesOf(const std::string& record) {
  const std::string path = record.substr(0, record.size() - 4) + ".txt";
  return access(path.c_str(), F_OK) == 0 ? ReadFileText(path) : std::string();
}

bool Type(const std::string& text) {
  return RunProgram({"xdotool", "type", "--delay", "40", text}).exitStatus == 0;
}

// The program started on `sources` (each a dictation), its main window shown with the keyboard and
// the places measured; false with the test failed otherwise.
bool StartOn(const std::vector<std::string>& sources,
             tarvel::test::ProgramStopper* program,
             WindowGeometry* main,
             Places* places) {
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  tarvel::test::SkipSetupWizardForTesting();
  std::vector<std::string> argv = {tarvel::test::ProgramPath()};
  argv.insert(argv.end(), sources.begin(), sources.end());
  program->pid = tarvel::test::StartProgram(argv);
  EXPECT_GT(program->pid, 0);
  if (program->pid <= 0)
    return false;
  for (const std::string& source : sources) {
    if (ListedRecordOf(source).empty()) {
      ADD_FAILURE() << source << " was never listed";
      return false;
    }
  }
  if (!RunLoopUntil([&] { return tarvel::test::FindVisibleWindow(kMainWindow, main); }, kWaitMs) ||
      !tarvel::test::WaitForKeyboardFocus(kMainWindow, kWaitMs)) {
    ADD_FAILURE() << "the main window did not show with the keyboard";
    return false;
  }
  *places = tarvel::test::MeasurePlaces(*main);
  return !testing::Test::HasFailure();
}

// The typist types into the notes of the selected dictation; another start hands a dictation over
// (it arrives by the load worker, as the intake's do) and the typist types on. Every character
// typed is in the notes of the dictation it was typed into: the arrival neither took the selection
// nor the keyboard.
TEST(X11TypistPlaceProgramTest, TypingGoesOnIntoTheSameNotesWhileADictationArrives) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  const std::string first = MakeTone("first.wav");
  const std::string arriving = MakeTone("arriving.wav");
  tarvel::test::ProgramStopper program;
  WindowGeometry main;
  Places places;
  ASSERT_TRUE(StartOn({first}, &program, &main, &places));
  const std::string record = ListedRecordOf(first);

  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(main.x + places.notes.x, main.y + places.notes.y));
  ASSERT_TRUE(Type("abc"));
  ASSERT_TRUE(RunLoopUntil([&] { return NotesOf(record) == "abc"; }, kWaitMs))
      << "the notes saved: \"" << NotesOf(record) << "\"";

  ASSERT_EQ(0, RunProgram({tarvel::test::ProgramPath(), arriving}, kWaitMs).exitStatus);
  const std::string arrived = ListedRecordOf(arriving);
  ASSERT_FALSE(arrived.empty()) << "the handed-over dictation was listed";
  ASSERT_TRUE(Type("defghijk"));
  EXPECT_TRUE(RunLoopUntil([&] { return NotesOf(record) == "abcdefghijk"; }, kWaitMs))
      << "the notes typed into: \"" << NotesOf(record) << "\"";
  EXPECT_EQ("", NotesOf(arrived)) << "the arrival's notes";
  char current[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString("Settings", "currentfile", "", current);
  EXPECT_EQ(record, current) << "the selected dictation";
  tarvel::test::SaveScreenshot("typing-on-while-a-dictation-arrives.png");
}

// A second start's file request acts on the dictation of that very file: named through a link it
// deletes it; a name that differs only by case is another file, which no dictation was loaded
// from, and the second start says so and ends with status 1, deleting nothing. While a dialog is
// open, the request waits for it to close.
TEST(X11TypistPlaceProgramTest, AFileRequestDeletesTheDictationOfThatFileOnly) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  ASSERT_EQ(0, mkdir(TempPath("m3").c_str(), 0700));
  const std::string upper = MakeTone("m3/R3.wav");
  const std::string lower = MakeTone("m3/r3.wav");
  const std::string link = TempPath("m3/link.wav");
  ASSERT_EQ(0, symlink(lower.c_str(), link.c_str()));
  tarvel::test::ProgramStopper program;
  WindowGeometry main;
  Places places;
  ASSERT_TRUE(StartOn({upper, lower}, &program, &main, &places));
  const std::string upperRecord = ListedRecordOf(upper);
  const std::string lowerRecord = ListedRecordOf(lower);
  const auto listed = [](const std::string& record) { return access(record.c_str(), F_OK) == 0; };

  EXPECT_EQ(1,
            RunProgram({tarvel::test::ProgramPath(), "-deletefile", TempPath("m3/R3.WAV")}, kWaitMs)
                .exitStatus)
      << "no dictation of R3.WAV";
  EXPECT_TRUE(listed(upperRecord) && listed(lowerRecord)) << "nothing deleted";

  EXPECT_EQ(0, RunProgram({tarvel::test::ProgramPath(), "-deletefile", link}, kWaitMs).exitStatus);
  EXPECT_TRUE(RunLoopUntil([&] { return !listed(lowerRecord); }, kWaitMs))
      << "the dictation of r3.wav deleted";
  EXPECT_TRUE(listed(upperRecord)) << "the dictation of R3.wav kept";

  // R3 selected and Jump to Time open for it: a request to delete it waits until the dialog has
  // closed (the dialog acts on the dictation it was opened for), then deletes it and answers.
  ASSERT_EQ(0, RunProgram({tarvel::test::ProgramPath(), "-selectfile", upper}, kWaitMs).exitStatus);
  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus(kMainWindow, kWaitMs));
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "ctrl+j"}).exitStatus);
  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus("^Jump to Time$", kWaitMs));
  tarvel::test::ProgramStopper request;
  request.pid = tarvel::test::StartProgram({tarvel::test::ProgramPath(), "-deletefile", upper});
  ASSERT_GT(request.pid, 0);
  const auto heldBack = [] {
    return tarvel::test::ProgramLogText().find(
               "A request of another start waits until the open dialog or box closes") !=
           std::string::npos;
  };
  EXPECT_TRUE(RunLoopUntil([&] { return heldBack() || !listed(upperRecord); }, kWaitMs))
      << "the request reached the running program";
  EXPECT_TRUE(listed(upperRecord)) << "nothing deleted while Jump to Time is open";
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "Escape"}).exitStatus);
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(request.pid, kWaitMs))
      << "the request answered once the dialog closed";
  request.pid = 0;
  EXPECT_FALSE(listed(upperRecord)) << "the dictation of R3.wav deleted after the dialog";
}

// The selected dictation's record, as the program stores it once it has taken the selection.
std::string SelectedRecord() {
  char current[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString("Settings", "currentfile", "", current);
  return current;
}

// Whether the list's row at `index` shows the selection's colour across its middle line.
bool RowShowsSelected(const WindowGeometry& main, const Places& places, int index) {
  const double step = places.secondRow.y - places.firstRow.y;
  const int y = main.y + static_cast<int>(places.firstRow.y + index * step);
  const tarvel::test::Screenshot shot = tarvel::test::TakeScreenshotOf(main);
  int count = 0;
  for (int x = main.x; x < main.x + main.width; ++x) {
    const std::vector<int> rgb = shot.At(x, y);
    count += rgb.size() == 3 && std::abs(rgb[0] - 179) <= 2 && std::abs(rgb[1] - 214) <= 2 &&
             rgb[2] >= 253;
  }
  return count > 40;
}

// The list's keys, one move a press: Down after a click on the first row selects the second row
// (the notes typed next go to that dictation), and End the last row. While Jump to Time is open
// over the list, Ctrl+A on its button selects no rows behind it.
TEST(X11TypistPlaceProgramTest, TheListKeysMoveOneRowAPressAndMenuKeysStayOutOfADialog) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  // Named in the order the list sorts them.
  const std::vector<std::string> sources = {MakeTone("down1.wav"), MakeTone("down2.wav"),
                                            MakeTone("down3.wav")};
  tarvel::test::ProgramStopper program;
  WindowGeometry main;
  Places places;
  ASSERT_TRUE(StartOn(sources, &program, &main, &places));
  std::vector<std::string> records;
  for (const std::string& source : sources)
    records.push_back(ListedRecordOf(source));
  const auto click = [&main](gfx::Point at) {
    return tarvel::test::ClickAtRootPixel(main.x + at.x, main.y + at.y);
  };
  const auto key = [](const char* keys) {
    return RunProgram({"xdotool", "key", "--delay", "40", keys}).exitStatus == 0;
  };

  // A click on the first row, then a mark in its notes, shows the row holds the first dictation.
  ASSERT_TRUE(click(places.firstRow));
  ASSERT_TRUE(click(places.notes));
  ASSERT_TRUE(Type("1"));
  ASSERT_TRUE(RunLoopUntil([&] { return NotesOf(records[0]) == "1"; }, kWaitMs))
      << "the first row holds " << sources[0];

  ASSERT_TRUE(click(places.firstRow));
  ASSERT_TRUE(key("Down"));
  ASSERT_TRUE(click(places.notes));
  ASSERT_TRUE(Type("2"));
  EXPECT_TRUE(RunLoopUntil([&] { return NotesOf(records[1]) == "2" || NotesOf(records[2]) == "2"; },
                           kWaitMs));
  EXPECT_EQ("2", NotesOf(records[1])) << "the second row is selected";
  EXPECT_EQ("", NotesOf(records[2])) << "the third row is not";
  EXPECT_EQ("1", NotesOf(records[0]));

  // End in the list: the last row.
  ASSERT_TRUE(click(places.firstRow));
  ASSERT_TRUE(RunLoopUntil([&] { return SelectedRecord() == records[0]; }, kWaitMs));
  ASSERT_TRUE(key("End"));
  EXPECT_TRUE(RunLoopUntil([&] { return SelectedRecord() == records[2]; }, kWaitMs))
      << "End selects the last row; selected: " << SelectedRecord();

  // The second row selected, Jump to Time, Tab to its button and Ctrl+A: the list keeps its one
  // row.
  ASSERT_TRUE(click(places.secondRow));
  ASSERT_TRUE(RunLoopUntil([&] { return SelectedRecord() == records[1]; }, kWaitMs));
  ASSERT_TRUE(key("ctrl+j"));
  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus("^Jump to Time$", kWaitMs));
  ASSERT_TRUE(key("Tab"));
  ASSERT_TRUE(key("ctrl+a"));
  ASSERT_TRUE(key("Escape"));
  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus(kMainWindow, kWaitMs));
  EXPECT_TRUE(tarvel::test::WaitForStillPicture(main)) << "the main window drawn";
  tarvel::test::SaveScreenshot("list-after-ctrl-a-in-jump-to-time.png");
  EXPECT_FALSE(RowShowsSelected(main, places, 0)) << "Ctrl+A in the dialog selected the first row";
  EXPECT_TRUE(RowShowsSelected(main, places, 1)) << "the selected row";
  EXPECT_FALSE(RowShowsSelected(main, places, 2)) << "Ctrl+A in the dialog selected the last row";
}

}  // namespace
