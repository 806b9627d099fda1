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

// A short tone as a sound file in the test's folder, of one channel or more; its path.
std::string MakeTone(const std::string& name, int channels = 1) {
  const std::string path = TempPath(name);
  EXPECT_TRUE(tarvel::test::RunSox({"-n", "-r", "16000", "-c", std::to_string(channels), "-b", "16",
                                    path, "synth", "2", "sine", "440"}));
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

bool Keys(const std::string& keys) {
  return RunProgram({"xdotool", "key", "--delay", "40", keys}).exitStatus == 0;
}

// The root row at the middle of the list row that shows selected (the selection's light blue) in
// the column `x` of the main window; -1 when none does.
int SelectedRowY(const WindowGeometry& main, int x) {
  const tarvel::test::Screenshot shot = tarvel::test::TakeScreenshot();
  int first = -1, last = -1;
  for (int y = main.y; y < main.y + main.height; ++y) {
    const std::vector<int> rgb = shot.At(x, y);
    if (rgb.size() == 3 && std::abs(rgb[0] - 179) <= 2 && std::abs(rgb[1] - 214) <= 2 &&
        rgb[2] >= 253) {
      if (first < 0)
        first = y;
      last = y;
    }
  }
  return first < 0 ? -1 : (first + last) / 2;
}

// The key file of the dictation the program has selected (it stores the selection's path).
std::string SelectedRecord() {
  char current[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString("Settings", "currentfile", "", current);
  return current;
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
// over the list, Ctrl+A on its button selects no rows behind it. Shift+Down and Shift+Up then
// extend the selection and give the row back.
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

  // Shift+Down takes the next row into the selection, and Shift+Up gives it back, as the
  // desktop's lists do.
  ASSERT_TRUE(key("shift+Down"));
  EXPECT_TRUE(RunLoopUntil([&] { return RowShowsSelected(main, places, 2); }, kWaitMs))
      << "Shift+Down did not extend the selection to the last row";
  ASSERT_TRUE(key("shift+Up"));
  EXPECT_TRUE(RunLoopUntil([&] { return !RowShowsSelected(main, places, 2); }, kWaitMs))
      << "Shift+Up did not give the last row back";
  EXPECT_TRUE(RowShowsSelected(main, places, 1)) << "the row the extending began on";
  EXPECT_FALSE(RowShowsSelected(main, places, 0));
}

// The built program without a window manager and under openbox: what the program shows by itself
// (the Channels window of a stereo dictation, a worker's report, the recover window's return)
// never takes the keys the typist types into a dictation's notes. One start serves every case.
class X11TypistKeyboardProgramTest : public ::testing::TestWithParam<bool> {};

TEST_P(X11TypistKeyboardProgramTest, NothingTheProgramShowsByItselfTakesTheTypistsKeys) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  tarvel::test::ProgramStopper windowManager;
  if (GetParam()) {
    if (!tarvel::test::OnPath("openbox"))
      GTEST_SKIP() << "openbox is not installed (scripts/deps.sh test installs it)";
    ASSERT_TRUE(tarvel::test::StartOpenbox(&windowManager, kWaitMs));
  }
  constexpr char kChannels[] = "^Channels$";
  const std::string a1 = MakeTone("a1.wav");
  const std::string d2 = MakeTone("d2.wav");
  tarvel::test::ProgramStopper program;
  WindowGeometry main;
  Places places;
  ASSERT_TRUE(StartOn({a1, d2}, &program, &main, &places));
  const std::string a1Record = ListedRecordOf(a1);
  const std::string d2Record = ListedRecordOf(d2);
  auto click = [&](gfx::Point at) {
    return tarvel::test::ClickAtRootPixel(main.x + at.x, main.y + at.y);
  };
  auto request = [&](const char* name, const std::string& file) {
    return RunProgram({tarvel::test::ProgramPath(), name, file}, kWaitMs).exitStatus == 0;
  };

  // Recover brings d2 back while the typist types into a1's notes: the keys go on into them.
  ASSERT_TRUE(request("-donefile", d2));
  ASSERT_TRUE(RunLoopUntil([&] { return access(d2Record.c_str(), F_OK) != 0; }, kWaitMs))
      << "d2 was not done";
  ASSERT_TRUE(request("-selectfile", a1));
  ASSERT_TRUE(RunLoopUntil([&] { return SelectedRecord() == a1Record; }, kWaitMs));
  ASSERT_TRUE(click(places.notes));
  ASSERT_TRUE(Type("abc "));
  ASSERT_TRUE(Keys("ctrl+r"));
  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus("^Recover Old Dictation", kWaitMs));
  ASSERT_TRUE(Keys("Return"));
  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus(kMainWindow, kWaitMs));
  ASSERT_TRUE(Type("xyz"));
  EXPECT_TRUE(RunLoopUntil([&] { return NotesOf(a1Record) == "abc xyz"; }, kWaitMs))
      << "a1's notes: \"" << NotesOf(a1Record) << "\"; " << tarvel::test::KeyboardFocusReport();
  EXPECT_EQ(a1Record, SelectedRecord());
  EXPECT_EQ(1u, tarvel::test::KeyFilesHolding(d2).size()) << "d2 came back once";

  // Two files the program cannot load arrive while the typist types on: the first report takes
  // the info bar, the second replaces it there; no box comes up and every key reaches the notes.
  auto handOver = [&](const std::string& file) {
    return RunProgram({tarvel::test::ProgramPath(), file}, kWaitMs).exitStatus == 0;
  };
  std::string expected = "abc xyz";
  std::vector<std::string> failedRecords;
  for (const char* name : {"broken one.wav", "broken two.wav"}) {
    const std::string report = TempPath(name);
    tarvel::test::WriteFileText(report, "not a sound");
    ASSERT_TRUE(handOver(report));
    ASSERT_TRUE(Type(" and"));
    expected += " and";
    // The report reaches the window before the failed dictation is listed.
    std::string record;
    ASSERT_TRUE(RunLoopUntil(
        [&] {
          record = tarvel::test::LoadRecordOf(report, "loaderror=");
          return !record.empty() && ReadFileText(record).find("status=List ") != std::string::npos;
        },
        kWaitMs))
        << report << " was never listed";
    failedRecords.push_back(record);
  }
  EXPECT_FALSE(tarvel::test::AlertShows()) << tarvel::test::KeyboardFocusReport();
  ASSERT_TRUE(Type(" on"));
  expected += " on";
  EXPECT_TRUE(RunLoopUntil([&] { return NotesOf(a1Record) == expected; }, kWaitMs))
      << "a1's notes: \"" << NotesOf(a1Record) << "\"; " << tarvel::test::KeyboardFocusReport();

  // A stereo dictation arrives while the typist types (it is listed, not selected). Selected by a
  // request, its Channels window shows beside the main window, which keeps the keyboard.
  const std::string b2 = MakeTone("b2.wav", 2);
  ASSERT_TRUE(handOver(b2));
  ASSERT_TRUE(Type("."));
  const std::string b2Record = ListedRecordOf(b2);
  ASSERT_FALSE(b2Record.empty()) << "b2 was never listed";
  EXPECT_EQ(a1Record, SelectedRecord()) << "the arrival took the selection";
  ASSERT_TRUE(request("-selectfile", b2));
  WindowGeometry channels;
  ASSERT_TRUE(
      RunLoopUntil([&] { return tarvel::test::FindVisibleWindow(kChannels, &channels); }, kWaitMs))
      << "the Channels window of b2 did not show; selected: " << SelectedRecord();
  ASSERT_TRUE(tarvel::test::WaitForStillPicture(channels));
  EXPECT_TRUE(tarvel::test::HasKeyboardFocus(kMainWindow))
      << "the Channels window took the keyboard; " << tarvel::test::KeyboardFocusReport();

  // A click on b2's row (choosing it) gives the list the keyboard: Down then selects the next row,
  // not channel 1's slider. The list runs a1, b2, broken one, ...
  const int rowX = main.x + static_cast<int>(places.firstRow.x);
  int rowY = -1;
  ASSERT_TRUE(RunLoopUntil([&] { return (rowY = SelectedRowY(main, rowX)) >= 0; }, kWaitMs))
      << "b2's row does not show selected";
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(rowX, rowY));
  ASSERT_TRUE(tarvel::test::WaitForStillPicture(channels));
  EXPECT_TRUE(tarvel::test::HasKeyboardFocus(kMainWindow))
      << "the Channels window took the keyboard; " << tarvel::test::KeyboardFocusReport();
  ASSERT_TRUE(Keys("Down"));
  EXPECT_TRUE(RunLoopUntil([&] { return SelectedRecord() == failedRecords[0]; }, kWaitMs))
      << "Down did not move the list from b2 to the next row; selected: " << SelectedRecord();

  // Back on b2, the typist moves to its Channels window with a click and closes it by Escape.
  ASSERT_TRUE(request("-selectfile", b2));
  ASSERT_TRUE(
      RunLoopUntil([&] { return tarvel::test::FindVisibleWindow(kChannels, &channels); }, kWaitMs));
  ASSERT_TRUE(tarvel::test::WaitForStillPicture(channels));
  // Below the last row's check box and slider: a click there changes no channel.
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(channels.x + channels.width / 2,
                                             channels.y + channels.height - 3));
  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus(kChannels, kWaitMs))
      << "a click gives it the keys";
  ASSERT_TRUE(Keys("Escape"));
  ASSERT_TRUE(
      RunLoopUntil([&] { return !tarvel::test::FindVisibleWindow(kChannels, &channels); }, kWaitMs))
      << "Escape closed it";

  // 62 characters typed into b2's notes while a dictation arrives (a second start): all of them
  // stay in the notes, whatever the program shows meanwhile.
  ASSERT_TRUE(click(places.notes));
  const std::string typed[] = {"the channels stay beside ", "the notes while one more ",
                               "arrives here"};
  ASSERT_TRUE(Type(typed[0]));
  const std::string arriving = MakeTone("e5.wav");
  ASSERT_TRUE(handOver(arriving));
  ASSERT_TRUE(Type(typed[1]));
  ASSERT_FALSE(ListedRecordOf(arriving).empty()) << "the handed-over dictation was listed";
  ASSERT_TRUE(Type(typed[2]));
  const std::string all = typed[0] + typed[1] + typed[2];
  ASSERT_EQ(62u, all.size());
  EXPECT_TRUE(RunLoopUntil([&] { return NotesOf(b2Record) == all; }, kWaitMs))
      << "b2's notes: \"" << NotesOf(b2Record) << "\"; " << tarvel::test::KeyboardFocusReport();
  EXPECT_TRUE(tarvel::test::HasKeyboardFocus(kMainWindow)) << tarvel::test::KeyboardFocusReport();
  EXPECT_EQ(b2Record, SelectedRecord());

  // What the program tells by itself while the typist types on into b2's notes takes no key:
  // another start's argument that names no file and one too long to be handed over (requests of
  // another start), and the saves of the notes that fail while the notes file is read-only (the
  // window's timer and an arriving dictation save them).
  std::string notes = all;
  auto typeOn = [&](const std::string& text) {
    notes += text;
    return Type(text);
  };
  auto notesHoldAll = [&] {
    return RunLoopUntil([&] { return NotesOf(b2Record) == notes; }, kWaitMs);
  };
  RunProgram({tarvel::test::ProgramPath(), TempPath("no such dictation.wav")}, kWaitMs);
  ASSERT_TRUE(typeOn(", told"));
  RunProgram({tarvel::test::ProgramPath(), TempPath(std::string(300, 'n') + ".wav")}, kWaitMs);
  ASSERT_TRUE(typeOn(" twice"));
  EXPECT_FALSE(tarvel::test::AlertShows()) << tarvel::test::KeyboardFocusReport();
  EXPECT_TRUE(notesHoldAll()) << "b2's notes: \"" << NotesOf(b2Record) << "\"; "
                              << tarvel::test::KeyboardFocusReport();

  const std::string notesFile = b2Record.substr(0, b2Record.size() - 4) + ".txt";
  ASSERT_EQ(0, chmod(notesFile.c_str(), 0400));
  auto failedSaves = [] {
    const std::string log = tarvel::test::ProgramLogText();
    size_t count = 0;
    for (size_t at = log.find("could not be saved"); at != std::string::npos;
         at = log.find("could not be saved", at + 1))
      ++count;
    return count;
  };
  ASSERT_TRUE(typeOn(", unsaved"));
  ASSERT_TRUE(RunLoopUntil([&] { return failedSaves() >= 1; }, kWaitMs))
      << "the notes were saved read-only; " << tarvel::test::KeyboardFocusReport();
  ASSERT_TRUE(typeOn(" for now"));
  ASSERT_TRUE(handOver(MakeTone("f6.wav")));
  ASSERT_TRUE(RunLoopUntil([&] { return failedSaves() >= 2; }, kWaitMs))
      << "the arrival saved no notes; " << tarvel::test::KeyboardFocusReport();
  ASSERT_TRUE(typeOn(" and kept"));
  EXPECT_FALSE(tarvel::test::AlertShows()) << tarvel::test::KeyboardFocusReport();
  ASSERT_EQ(0, chmod(notesFile.c_str(), 0600));
  ASSERT_TRUE(typeOn("."));
  EXPECT_TRUE(notesHoldAll()) << "b2's notes: \"" << NotesOf(b2Record) << "\"; "
                              << tarvel::test::KeyboardFocusReport();
  EXPECT_TRUE(tarvel::test::HasKeyboardFocus(kMainWindow)) << tarvel::test::KeyboardFocusReport();
  EXPECT_EQ(b2Record, SelectedRecord());
  tarvel::test::SaveScreenshot("nothing-takes-the-typists-keys.png");
}

INSTANTIATE_TEST_SUITE_P(WindowManagers,
                         X11TypistKeyboardProgramTest,
                         ::testing::Values(false, true),
                         tarvel::test::WindowManagerName);

}  // namespace
