// A typist whose language needs an input method types into the notes of the running program
// through the one the environment names: IBus with its XIM bridge, on the m17n engine of
// Vietnamese Telex, which makes "việt" of the keys v i e e j t.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/file_contents.h"
#include "tests/x11/x11_test_support.h"

// After GoogleTest's headers, which Xlib's macros (None, Bool, Status) would break.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

constexpr int kInputMethodWaitMs = 120000;  // a sanitizer build starting on a busy machine
constexpr char kEngine[] = "m17n:vi:telex";

// Whether IBus's XIM bridge is registered on the root window's XIM_SERVERS and runs (holds the
// selection it registered).
bool IbusRegistered() {
  Display* display = XOpenDisplay(nullptr);
  if (!display)
    return false;
  bool found = false;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, DefaultRootWindow(display),
                         XInternAtom(display, "XIM_SERVERS", False), 0, 1024, False, XA_ATOM, &type,
                         &format, &count, &after, &data) == Success &&
      data && format == 32) {
    const auto* servers = reinterpret_cast<const Atom*>(data);
    for (unsigned long n = 0; n < count && !found; ++n) {
      char* name = XGetAtomName(display, servers[n]);
      found = name && std::string(name) == "@server=ibus" &&
              XGetSelectionOwner(display, servers[n]) != None;
      if (name)
        XFree(name);
    }
  }
  if (data)
    XFree(data);
  XCloseDisplay(display);
  return found;
}

// Starts IBus with its XIM bridge (no panel: what is being composed is shown nowhere, which the
// test need not see) and waits until the bridge registered and the Telex engine types.
testing::AssertionResult StartIbus(tarvel::test::ProgramStopper* ibus) {
  ibus->pid = tarvel::test::StartProgram(
      {"ibus-daemon", "--xim", "--panel=disable", "--emoji-extension=disable"});
  if (ibus->pid <= 0)
    return testing::AssertionFailure() << "ibus-daemon did not start";
  if (!RunLoopUntil(IbusRegistered, kInputMethodWaitMs))
    return testing::AssertionFailure() << "IBus's XIM bridge registered on no XIM_SERVERS";
  const bool engineTaken = RunLoopUntil(
      [] {
        RunProgram({"ibus", "engine", kEngine});
        return RunProgram({"ibus", "engine"}).output == std::string(kEngine) + "\n";
      },
      kInputMethodWaitMs);
  if (!engineTaken)
    return testing::AssertionFailure() << "IBus did not take the engine " << kEngine;
  return testing::AssertionSuccess();
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;)
    words.push_back(word);
  return words;
}

// The word the input method made goes into the notes, and none of the keys it took does; a key it
// passes on acts once. The input method hands on the space that ends a word before the word (as to
// every XIM client), so the notes are compared word by word. When IBus goes away, the keys type by
// themselves; when it comes back, the program takes it up again.
TEST(X11InputMethodProgramTest, TheWordsAnInputMethodMakesGoIntoTheNotes) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  if (!tarvel::test::OnPath("ibus-daemon") || access("/usr/libexec/ibus-x11", X_OK) != 0 ||
      access("/usr/libexec/ibus-engine-m17n", X_OK) != 0)
    GTEST_SKIP() << "needs IBus with its XIM bridge and the m17n engine (scripts/deps.sh test "
                    "installs ibus and ibus-m17n)";
  tarvel::test::ProgramStopper ibus;
  ASSERT_TRUE(StartIbus(&ibus));

  setenv("XMODIFIERS", "@im=ibus", 1);
  // The program cuts the locale's name to five characters ("C.UTF"), which the C library refuses:
  // its own locale stays "C", which holds no Vietnamese letter.
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  setenv("LANG", "C.UTF-8", 1);
  std::string letter, capture;
  tarvel::test::ProgramStopper program;
  program.pid =
      tarvel::test::StartProgramOnToneDictation(tarvel::test::ProgramPath(), &letter, &capture);
  ASSERT_GT(program.pid, 0);
  tarvel::test::WindowGeometry main;
  ASSERT_TRUE(RunLoopUntil([&] { return tarvel::test::FindVisibleWindow("Tarvel", &main); },
                           kInputMethodWaitMs))
      << "the main window is on the screen";
  std::string record;
  ASSERT_TRUE(RunLoopUntil(
      [&] { return !(record = tarvel::test::LoadRecordOf(letter, "loadcomplete=")).empty(); },
      kInputMethodWaitMs))
      << "the tone dictation is loaded";
  // The list takes the keyboard when the loaded dictation is selected: the click into the notes
  // comes after that.
  ASSERT_TRUE(tarvel::test::WaitForStillPicture(main, kInputMethodWaitMs))
      << "the program drew the loaded dictation";
  ASSERT_TRUE(tarvel::test::FindVisibleWindow("Tarvel", &main));
  const std::string notesFile = record.substr(0, record.size() - 4) + ".txt";
  const auto notes = [&] { return tarvel::test::ReadFileText(notesFile); };

  // The notes pane fills the lower half of the main window, above the player's controls.
  ASSERT_TRUE(
      tarvel::test::ClickAtRootPixel(main.x + main.width / 2, main.y + main.height * 3 / 4));
  ASSERT_EQ(0, RunProgram({"xdotool", "type", "--delay", "60", "vieejt "}).exitStatus);
  ASSERT_TRUE(
      RunLoopUntil([&] { return notes().find('t') != std::string::npos; }, kInputMethodWaitMs))
      << "the notes file holds the typed word: \"" << notes() << "\"";
  EXPECT_EQ(Words(notes()), std::vector<std::string>{"việt"}) << "\"" << notes() << "\"";
  // A key the input method passes on acts once: one Backspace takes one letter.
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "BackSpace"}).exitStatus);
  EXPECT_TRUE(RunLoopUntil([&] { return Words(notes()) == std::vector<std::string>{"việ"}; },
                           kInputMethodWaitMs))
      << "\"" << notes() << "\"";

  tarvel::test::StopProgram(ibus.pid);
  ibus.pid = 0;
  ASSERT_TRUE(RunLoopUntil([] { return !IbusRegistered(); }, kInputMethodWaitMs))
      << "the XIM bridge went with IBus";
  ASSERT_EQ(0, RunProgram({"xdotool", "type", "--delay", "60", " ab"}).exitStatus);
  EXPECT_TRUE(RunLoopUntil(
      [&] {
        return Words(notes()) == std::vector<std::string>{"việ", "ab"};
      },
      kInputMethodWaitMs))
      << "the keys type without IBus: \"" << notes() << "\"";

  ASSERT_TRUE(StartIbus(&ibus));
  ASSERT_EQ(0, RunProgram({"xdotool", "type", "--delay", "60", " vieejt "}).exitStatus);
  EXPECT_TRUE(RunLoopUntil(
      [&] {
        return Words(notes()) == std::vector<std::string>{"việ", "ab", "việt"};
      },
      kInputMethodWaitMs))
      << "IBus types again once it is back: \"" << notes() << "\"";
}

}  // namespace
