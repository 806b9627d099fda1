/*
 * Checks the choice of command-line mode at three levels: RunCommandLineModes called in this
 * process, the stored argument list it is fed from, and the built program run as a child process.
 * The installer flag, the related-programs mask and the stored arguments outlive a single call, so
 * the tests reset or restore them. The hex mask parser is also tested alone, because the mode
 * table shows its result only through the stored mask.
 */
#include "app/shell/command_line_modes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "app/crash/crash_handler_process.h"
#include "app/shell/program_arguments.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/system/workspace.h"
#include "tests/support/argv_pointers_for_testing.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/build_paths.h"
#include "tests/support/file_contents.h"
#include "tests/support/program_start_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::ArgvPointers;
using tarvel::test::RunTool;
using tarvel::test::TempPath;

TEST(CommandLineModesTest, TheFirstModeThatMatchesDecidesInTheirOrder) {
  struct Case {
    std::vector<std::string> args;
    bool ends;
    // Stays 0 in rows that do not end the process, as the default CommandLineMode is returned
    // there.
    int status;
    bool installer;
    uint32_t mask;
  };
  // The crash handler's mode looks for a report without waiting and is answered "No".
  ScopedRestore pause = SetCrashHandlingPauseForTesting([](int) {});
  ScopedRestore opener = sys::SetUrlOpenerForTesting([](const char*) { return true; });
  // The modes that end the process start its platform services first.
  const ScopedRestore services = tarvel::test::UndoPlatformServicesForTesting();
  // One answer is queued for the one row that reaches the crash handler: "-crashhandler" needs
  // argc to be exactly 2, so the row with "extra" falls through.
  appkit::ScriptedAnswers::Get().QueueAlertAnswer(appkit::AlertAnswer{1, {}, nullptr});
  // Only argv[1] names the mode, so "-elevated" after "-installer" is ignored. The
  // related-programs mode compares the first 15 characters: "-installrelatedXY" matches, while
  // "-installrelate" has 14 and does not. The mask "1fz9" stops at z, giving 1 * 16 + 15 = 0x1f.
  const Case cases[] = {
      {{"tarvel"}, false, 0, false, 0},
      {{"tarvel", "-exe"}, false, 0, false, 0},  // argc 2: not a tool run
      {{"tarvel", "-call_launchctl_script"}, false, 0, false, 0},
      {{"tarvel", "-elevated"}, false, 0, false, 0},
      {{"tarvel", "-elevated", "x"}, true, 1, false, 0},
      {{"tarvel", "-installer"}, false, 0, true, 0},
      {{"tarvel", "-installer", "-elevated"}, false, 0, true, 0},
      {{"tarvel", "-installrelated"}, true, 0, false, 0},
      {{"tarvel", "-installrelated", "0"}, true, 0, false, 0},
      {{"tarvel", "-installrelated", "1fz9"}, true, 0, false, 0x1f},
      {{"tarvel", "-installrelatedXY", "A"}, true, 0, false, 0xa},
      {{"tarvel", "-installrelate", "1"}, false, 0, false, 0},
      {{"tarvel", "-crashhandler"}, true, 0, false, 0},
      {{"tarvel", "-crashhandler", "extra"}, false, 0, false, 0},
      {{"tarvel", "-scheduled_launch"}, false, 0, false, 0},
  };
  for (const Case& c : cases) {
    // Both values are process-wide and a run sets them only when its mode matches. Without the
    // reset, the flag from the "-installer" rows and the mask 0x1f would show up in later rows.
    SetInstallerFlag(false);
    SetRelatedProgramsMask(0);
    const std::vector<const char*> argv = ArgvPointers(c.args);
    const CommandLineMode mode = RunCommandLineModes(static_cast<int>(c.args.size()), argv.data());
    // The argument count tells rows with the same mode apart, as in "-elevated/2" and
    // "-elevated/3".
    const std::string name =
        c.args.size() > 1 ? c.args[1] + "/" + std::to_string(c.args.size()) : "none";
    EXPECT_EQ(c.ends, mode.ends) << name;
    EXPECT_EQ(c.status, mode.status) << name;
    EXPECT_EQ(c.installer, InstallerFlag()) << name;
    EXPECT_EQ(c.mask, RelatedProgramsMask()) << name;
  }
}

TEST(CommandLineModesTest, AFinderSerialArgumentIsDroppedOnlyInFirstPosition) {
  const ScopedRestore arguments = tarvel::test::KeepProgramArgumentsForTesting();
  const std::vector<std::string> first = {"/opt/tarvel", "-psn_0_1", "a.wav"};
  StoreArguments(3, ArgvPointers(first).data());
  // Three arguments went in and two remain: the path keeps its place, "a.wav" moves up to index 1,
  // and a null pointer still closes the list.
  ASSERT_EQ(2, ArgumentCount());
  EXPECT_STREQ("/opt/tarvel", ArgumentList()[0]);
  EXPECT_STREQ("a.wav", ArgumentList()[1]);
  EXPECT_EQ(nullptr, ArgumentList()[2]);

  const std::vector<std::string> later = {"/opt/tarvel", "a.wav", "-psn_0_1"};
  StoreArguments(3, ArgvPointers(later).data());
  ASSERT_EQ(3, ArgumentCount());
  EXPECT_STREQ("-psn_0_1", ArgumentList()[2]);
  EXPECT_FALSE(IsScheduledPromptLaunch());

  // Dropping the serial argument puts "-surveysched" directly after the path, so a launch that
  // carries both is still recognised as scheduled.
  const std::vector<std::string> survey = {"/opt/tarvel", "-psn_0_1", "-surveysched"};
  StoreArguments(3, ArgvPointers(survey).data());
  EXPECT_TRUE(IsScheduledPromptLaunch());
}

// The program itself: a mode ends the process before any window, with the mode's status. (The
// crash handler's mode waits for a crash report; the crash program test runs it.)
TEST(CommandLineModesTest, TheProgramEndsWithEachModesStatus) {
  // A script whose path holds a blank and a quote writes a mark beside it.
  const std::string folder = TempPath("it's here");
  ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
  // The path must travel as one argv element; a shell command line built from it would break at
  // the blank or the quote.
  const std::string script = folder + "/make mark.sh";
  const std::string mark = folder + "/mark";
  tarvel::test::WriteFileText(script, "echo ran > \"$(dirname \"$0\")/mark\"\n");
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  // A missing script still gives 0, because the mode's status does not depend on the script. An
  // unknown tool's non-zero result is reported as 1.
  const Case cases[] = {
      {{"-exe", "x"}, 1},
      {{"-elevated", "x"}, 1},
      {{"-installrelated", "0"}, 0},
      {{"-call_launchctl_script", folder + "/missing.sh"}, 0},
      {{"-call_launchctl_script", script}, 0},
  };
  for (const Case& c : cases) {
    // The program's path fills argv[0], so {"-exe", "x"} arrives with argc 3, the least that mode
    // accepts.
    std::vector<std::string> argv = {tarvel::test::ProgramPath()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string out;
    EXPECT_EQ(c.status, RunTool(argv, &out)) << c.args[0];
    EXPECT_EQ("", out) << c.args[0];
  }
  // Status 0 alone cannot tell a script that ran from a missing one; the mark can. It is complete
  // here because the mode waits for bash before the process ends.
  EXPECT_EQ("ran\n", tarvel::test::ReadFileText(mark));
}

TEST(CommandLineModesTest, TheHexMaskStopsAtTheFirstOtherCharacter) {
  struct Case {
    const char* text;
    unsigned mask;
  };
  // "12g4" gives 1 * 16 + 2 = 0x12 and stops at g. A sign is no hex digit, so "-1" stops at once
  // and gives 0, as null and empty text do.
  const Case cases[] = {{nullptr, 0}, {"", 0},        {"0", 0},   {"ff", 0xff},
                        {"A1", 0xa1}, {"12g4", 0x12}, {"g12", 0}, {"-1", 0}};
  for (const Case& c : cases)
    EXPECT_EQ(c.mask, ParseHexMask(c.text)) << (c.text ? c.text : "null");
}

}  // namespace
