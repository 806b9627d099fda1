#include "app/shell/single_instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/application_shell.h"
#include "app/shell/program_arguments.h"
#include "core/process/local_socket.h"
#include "core/settings/settings_registry.h"
#include "platform/appkit/application.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/os_version.h"
#include "platform/system/spawn.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/argv_pointers_for_testing.h"
#include "tests/support/build_paths.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/shell_main_dialog_for_testing.h"

namespace {

using tarvel::test::ArgvPointers;
using tarvel::test::ShellMainDialog;

// The shell of the running instance, recording each argument list that reaches the main window.
class RecordingShell : public ApplicationShell {
 public:
  std::string OnInstanceArguments(int count, const char* const* arguments) override {
    received.emplace_back(arguments, arguments + count);
    return ApplicationShell::OnInstanceArguments(count, arguments);
  }
  std::vector<std::vector<std::string>> received;
};

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// This process as the running instance: its shell with a main window that records the requests,
// shown, the listener not started yet (StartupChecks starts it).
struct RunningInstance {
  RunningInstance() {
    unsetenv("DISPLAY");
    LMainWindowShell::Install(&shell);
    window = std::make_unique<ShellMainDialog>();
    shell.SetWindow(window.get());
    window->CreateNativeWindow();
    runloop::Main().RunUntilIdle();
    shell.received.clear();
  }
  ~RunningInstance() {
    shell.pipeListener.StopAll();
    window.reset();
    LMainWindowShell::Install(nullptr);
    runloop::Main().RunUntilIdle();
  }

  RecordingShell shell;
  std::unique_ptr<ShellMainDialog> window;
};

// Runs the main loop until `done` or a generous bound.
bool RunLoopUntil(const std::function<bool()>& done) {
  const int64_t deadline = SteadyMs() + 60000;
  while (!done() && SteadyMs() < deadline)
    runloop::Main().RunFor(20, /*returnAfterSource=*/false);
  return done();
}

TEST(SingleInstanceTest, TheBlockHoldsAtMost128ArgumentsAndRefusesOneThatDoesNotFit) {
  std::vector<std::string> args;
  for (int i = 0; i < 200; ++i)
    args.push_back("a" + std::to_string(i));
  auto block = std::make_unique<ArgumentBlock>();
  BuildArgumentBlock(200, ArgvPointers(args).data(), block.get());
  EXPECT_EQ(128u, block->count);
  EXPECT_STREQ("a127", block->arguments[127]);
  uint32_t unfit = 0;
  EXPECT_FALSE(FindUnfitArgument(*block, &unfit));

  // 259 bytes fit; 260 and more are never cut into a path that names another file: the slot
  // holds the argument's start and its end, for the message that refuses it.
  struct Case {
    size_t length;
    bool fits;
  };
  for (const Case c : {Case{259, true}, Case{260, false}, Case{371, false}}) {
    SCOPED_TRACE(c.length);
    args[5] = "/";
    while (args[5].size() < c.length)
      args[5] += std::to_string(args[5].size() % 10);
    BuildArgumentBlock(200, ArgvPointers(args).data(), block.get());
    EXPECT_EQ(FindUnfitArgument(*block, &unfit), !c.fits);
    if (c.fits) {
      EXPECT_EQ(args[5], block->arguments[5]);
      continue;
    }
    EXPECT_EQ(5u, unfit);
    const size_t head = kArgumentSlotBytes - kUnfitArgumentEndBytes;
    EXPECT_EQ(std::string(block->arguments[5], head), args[5].substr(0, head));
    EXPECT_EQ(std::string(block->arguments[5] + head, kUnfitArgumentEndBytes),
              args[5].substr(c.length - kUnfitArgumentEndBytes));
  }

  // A block from elsewhere may end its slots anywhere: it is refused, and once refused each slot
  // reads as ending in a NUL.
  block->count = 100000;
  for (char* slot : block->arguments)
    memset(slot, 'y', kArgumentSlotBytes);
  EXPECT_TRUE(FindUnfitArgument(*block, &unfit));
  EXPECT_EQ(0u, unfit);
  TerminateArgumentSlots(block.get());
  EXPECT_EQ(128u, block->count);
  EXPECT_EQ(std::string(259, 'y'), block->arguments[127]);
}

// The running instance has a working folder of its own: the sender makes its relative paths
// absolute, and leaves options, absolute paths and the data of a test request alone.
TEST(SingleInstanceTest, RelativePathArgumentsAreMadeAbsoluteAgainstTheSendersFolder) {
  const std::string home = getenv("HOME");
  const std::string folder = home + "/sender";
  ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
  ASSERT_EQ(0, mkdir((folder + "/sub").c_str(), 0700));
  const int made = open((folder + "/memo.wav").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
  ASSERT_GE(made, 0);
  close(made);
  const std::vector<std::string> argv = {"tarvel",          "memo.wav",
                                         "sub/../memo.wav", "-selectfile",
                                         "missing.wav",     "/abs/letter.wav",
                                         "-testapi",        "data",
                                         "-back",           ""};
  const std::vector<std::string> expected = {"tarvel",
                                             folder + "/memo.wav",
                                             folder + "/memo.wav",
                                             "-selectfile",
                                             folder + "/missing.wav",
                                             "/abs/letter.wav",
                                             "-testapi",
                                             "data",
                                             "-back",
                                             ""};
  EXPECT_EQ(expected, ArgumentsWithAbsolutePaths(static_cast<int>(argv.size()),
                                                 ArgvPointers(argv).data(), folder.c_str()));
}

TEST(SingleInstanceTest, TheShellAnswersTestAndVersionRequestsAndPassesOthersOn) {
  ShellMainDialog window;
  struct Case {
    std::vector<std::string> request;
    int result;
    std::string reply;
    bool passedOn;
  };
  const Case cases[] = {
      {{}, -2, "Command Not Specified.", false},
      {{"-testapi", "hello"}, 0, "API Test OK [hello].", false},
      {{"-testapi"}, -1, "API Test Fail (No data).", false},
      {{"-version"}, 0, ProgramVersion(), false},
      {{"-VERSION"}, 0, ProgramVersion(), false},
      {{"-done"}, 7, "handled", true},
      {{"/tmp/a.wav", "-testapi"}, 7, "handled", true},
  };
  for (const Case& c : cases) {
    window.requests.clear();
    char reply[kApiReplyBytes] = {};
    const int result = HandleApiCommand(window, static_cast<int>(c.request.size()),
                                        ArgvPointers(c.request).data(), reply);
    const std::string name = c.request.empty() ? "none" : c.request[0];
    EXPECT_EQ(c.result, result) << name;
    EXPECT_EQ(c.reply, reply) << name;
    EXPECT_EQ(c.passedOn ? 1u : 0u, window.requests.size()) << name;
  }
  // A long "-testapi" answer is cut to the reply's size.
  const std::vector<std::string> longRequest = {"-testapi", std::string(9000, 'd')};
  char reply[kApiReplyBytes] = {};
  EXPECT_EQ(0, HandleApiCommand(window, 2, ArgvPointers(longRequest).data(), reply));
  EXPECT_EQ(kApiReplyBytes - 1, strlen(reply));
}

TEST(SingleInstanceTest, AnArgumentBlockBringsFrontOrBecomesARequest) {
  ShellMainDialog window;
  appkit::Application& app = appkit::Application::Shared();
  struct Case {
    std::vector<std::string> block;
    std::vector<std::vector<std::string>> requests;
    std::string reply;
    bool unhides;
  };
  const Case cases[] = {
      {{}, {}, "", false},
      {{"/opt/tarvel"}, {}, "", true},
      {{"/opt/tarvel", "-surveysched"}, {}, "", false},
      {{"/opt/tarvel", "-testapi", "hello"}, {}, "API Test OK [hello].", false},
      {{"/opt/tarvel", "-testapi"}, {}, "API Test Fail (No data).", false},
      {{"/opt/tarvel", "-version"}, {}, ProgramVersion(), false},
      {{"/opt/tarvel", "-Version"}, {}, ProgramVersion(), false},
      {{"/opt/tarvel", "/tmp/a.wav"}, {{"/tmp/a.wav"}}, "handled", false},
      {{"/opt/tarvel", "-surveysched", "x"}, {{"-surveysched", "x"}}, "handled", false},
  };
  for (const Case& c : cases) {
    window.requests.clear();
    app.Hide();
    char reply[kApiReplyBytes] = {};
    (void)OnInstanceArguments(window, static_cast<int>(c.block.size()),
                              ArgvPointers(c.block).data(), reply);
    const std::string name = c.block.size() > 1 ? c.block[1] : std::to_string(c.block.size());
    EXPECT_EQ(c.requests, window.requests) << name;
    EXPECT_EQ(c.reply, reply) << name;
    EXPECT_EQ(c.unhides, !app.IsHidden()) << name;
  }
  app.Unhide();
}

// "-surveysched" alone schedules the survey again (two minutes from now) instead of asking the
// main window anything.
TEST(SingleInstanceTest, AForwardedSurveyLaunchIsRescheduled) {
  ShellMainDialog window;
  const char* block[] = {"/opt/tarvel", "-surveysched"};
  char reply[kApiReplyBytes] = {};
  (void)OnInstanceArguments(window, 2, block, reply);
  const char* config = getenv("XDG_CONFIG_HOME");
  ASSERT_NE(nullptr, config);
  const std::string plist =
      std::string(config) + "/Tarvel/LaunchAgents/com.orvanto.tarvel.schedule.LikeSurvey.plist";
  struct stat info {};
  EXPECT_EQ(0, stat(plist.c_str(), &info));
  EXPECT_TRUE(window.requests.empty());
}

TEST(SingleInstanceTest, TheSystemVersionMustBe10Point9OrLater) {
  struct Case {
    uint8_t major, minor, patch;
    bool passes;
  };
  const Case cases[] = {{10, 8, 5, false}, {9, 9, 0, false}, {10, 9, 0, true}, {11, 0, 0, true}};
  for (const Case& c : cases) {
    ShellMainDialog window;
    LMainWindowPipeListener listener;
    appkit::ScriptedAnswers& answers = appkit::ScriptedAnswers::Get();
    const size_t alertsBefore = answers.Alerts().size();
    ScopedRestore version = sys::SetOsVersionForTesting(c.major, c.minor, c.patch);
    SettingsRegistry::SetUserString("Settings", "OSCheckRequired", "1");
    const std::string name = std::to_string(c.major) + "." + std::to_string(c.minor);
    EXPECT_EQ(c.passes, StartupChecks(window, listener)) << name;
    listener.StopAll();
    if (c.passes) {
      EXPECT_EQ(alertsBefore, answers.Alerts().size()) << name;
      EXPECT_FALSE(SettingsRegistry::UserValueExists("Settings", "OSCheckRequired")) << name;
      continue;
    }
    ASSERT_EQ(alertsBefore + 1, answers.Alerts().size()) << name;
    const appkit::AlertRecord& alert = answers.Alerts().back();
    EXPECT_EQ("Unsupported system version", alert.messageText);
    EXPECT_EQ("Tarvel requires system version 10.9 or later.", alert.informativeText);
    EXPECT_EQ(std::vector<std::string>{"Quit"}, alert.buttons);
    EXPECT_TRUE(SettingsRegistry::UserValueExists("Settings", "OSCheckRequired")) << name;
  }
}

// A second launch of the program (process B) hands its 200 arguments to this process (A), which
// replaced a stale socket file when it started listening; B ends and nothing comes back to it.
TEST(SingleInstanceTest, ASecondLaunchHandsItsArgumentsToTheRunningInstanceAndEnds) {
  char socketPath[kPathSize];
  ASSERT_TRUE(BuildLocalSocketPath(socketPath, kInstanceChannelName));
  {
    // The socket file of an instance that did not end cleanly.
    sockaddr_un address;
    ASSERT_TRUE(MakeLocalSocketAddress(socketPath, &address));
    const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(0, bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address));
    close(stale);
  }
  RunningInstance instance;
  RecordingShell& shell = instance.shell;
  ShellMainDialog* window = instance.window.get();
  ASSERT_TRUE(StartupChecks(*window, shell.pipeListener)) << "no running instance";
  // Once the listener accepts, a connection that ends without a whole block changes nothing.
  ASSERT_TRUE(RunLoopUntil([] {
    int probe = -1;
    LocalSocket::Connect(&probe, kInstanceChannelName);
    if (probe >= 0)
      close(probe);
    return probe >= 0;
  }));

  tarvel::test::SkipSetupWizardForTesting();
  // Options, so that none is taken for a path and made absolute.
  std::vector<std::string> argv = {tarvel::test::ProgramPath()};
  for (int i = 1; i < 200; ++i)
    argv.push_back("-a" + std::to_string(i));
  argv[5] = "-" + std::string(258, 'x');  // the longest that fits its slot
  std::vector<const char*> pointers = ArgvPointers(argv);
  int output[2];
  ASSERT_EQ(0, pipe2(output, O_CLOEXEC));
  pid_t pid = -1;
  ASSERT_TRUE(sys::SpawnProcessWithOutput(pointers.data(), output[1], &pid));
  close(output[1]);
  ASSERT_TRUE(RunLoopUntil([&] { return !shell.received.empty(); }));
  EXPECT_EQ(0, sys::WaitForProcessExit(pid));
  char byte;
  EXPECT_EQ(0, read(output[0], &byte, 1)) << "B wrote nothing";
  close(output[0]);

  ASSERT_EQ(1u, shell.received.size());
  const std::vector<std::string>& got = shell.received[0];
  ASSERT_EQ(128u, got.size());
  EXPECT_EQ(tarvel::test::ProgramPath(), got[0]);
  EXPECT_EQ("-" + std::string(258, 'x'), got[5]);
  EXPECT_EQ("-a127", got[127]);
  ASSERT_EQ(1u, window->requests.size());
  EXPECT_EQ(127u, window->requests[0].size());
  EXPECT_EQ("-a1", window->requests[0][0]);

  // One byte more does not fit: the block is refused, never cut and used, and a message says so,
  // showing where the argument begins and where it ends, so that the user can find the file.
  appkit::ScriptedAnswers& answers = appkit::ScriptedAnswers::Get();
  const size_t alertsBefore = answers.Alerts().size();
  const std::string start = "-/home/typist/Dictations";
  const std::string end = "/Smith letter (final).wav";
  argv[5] = start + std::string(260 - start.size() - end.size(), 'x') + end;
  pointers = ArgvPointers(argv);
  ASSERT_TRUE(sys::SpawnProcess(pointers.data(), &pid));
  ASSERT_TRUE(RunLoopUntil([&] { return answers.Alerts().size() > alertsBefore; }));
  EXPECT_EQ(0, sys::WaitForProcessExit(pid));
  const std::string told = answers.Alerts().back().informativeText;
  EXPECT_NE(told.find("longer than 259 bytes (argument 5, \"" + start), std::string::npos) << told;
  EXPECT_NE(told.find(end + "\"); nothing was opened."), std::string::npos) << told;
  EXPECT_EQ(1u, shell.received.size());
  EXPECT_EQ(1u, window->requests.size());
}

// A second launch with a file request waits for the running instance's answer: a "FAILURE" (no
// dictation of that file) is named on its error output and ends it with status 1; any other
// answer, and a launch without a file request, which does not wait, print nothing and end with 0.
TEST(SingleInstanceTest, ASecondLaunchWhoseFileRequestFailsSaysSoAndEndsWithOne) {
  RunningInstance instance;
  RecordingShell& shell = instance.shell;
  ShellMainDialog* window = instance.window.get();
  ASSERT_TRUE(StartupChecks(*window, shell.pipeListener)) << "no running instance";
  tarvel::test::SkipSetupWizardForTesting();
  struct Case {
    std::vector<std::string> arguments;
    const char* answer;
    int status;
    std::string error;
  };
  const Case cases[] = {
      {{"-deletefile", "/in/R3.WAV"},
       "FAILURE",
       1,
       "tarvel: -deletefile /in/R3.WAV: FAILURE: the running Tarvel lists no dictation loaded "
       "from this file; nothing was done\n"},
      {{"-selectfile", "/in/a.wav", "-back"}, "SUCCESS", 0, ""},
      {{"-front", "-selectfile", "/in/a.wav"}, "OK", 0, ""},
      {{"-dispatchfile", "/in/a.wav"},
       "FAILURE: the dispatch was cancelled",
       1,
       "tarvel: -dispatchfile /in/a.wav: FAILURE: the dispatch was cancelled\n"},
      {{"-getduration"}, "FAILURE", 0, ""},  // not a file request: no answer is waited for
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    window->answer = c.answer;
    const size_t before = shell.received.size();
    std::vector<std::string> argv = {tarvel::test::ProgramPath()};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const std::vector<const char*> pointers = ArgvPointers(argv);
    int error[2];
    ASSERT_EQ(0, pipe2(error, O_CLOEXEC));
    pid_t pid = -1;
    sys::SpawnStdio stdio;
    stdio.err = error[1];
    ASSERT_TRUE(sys::SpawnProcessWithStdio(pointers.data(), stdio, &pid));
    close(error[1]);
    EXPECT_TRUE(RunLoopUntil([&] { return shell.received.size() > before; }))
        << "the running instance got the request";
    EXPECT_EQ(c.status, sys::WaitForProcessExit(pid));
    std::string told;
    char buffer[512];
    for (ssize_t got; (got = read(error[0], buffer, sizeof buffer)) > 0;)
      told.append(buffer, static_cast<size_t>(got));
    close(error[0]);
    EXPECT_EQ(c.error, told);
  }
}

// A second launch whose running instance took the block but does not answer (a dialog of it stays
// open, or it hangs) stops waiting when the wait runs out: it says that the running Tarvel will act
// on the request when it can, and ends with its own status.
TEST(SingleInstanceTest, ASecondLaunchWhoseAnswerDoesNotComeEndsWhenTheWaitRunsOut) {
  // The running instance: a socket that takes connections and never reads from them.
  char socketPath[kPathSize];
  ASSERT_TRUE(BuildLocalSocketPath(socketPath, kInstanceChannelName));
  sockaddr_un address;
  ASSERT_TRUE(MakeLocalSocketAddress(socketPath, &address));
  unlink(socketPath);
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  ASSERT_EQ(0, bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address));
  ASSERT_EQ(0, listen(listener, 4));

  const std::vector<std::string> argv = {tarvel::test::ProgramPath(), "-deletefile", "/in/r3.wav"};
  const std::vector<const char*> pointers = ArgvPointers(argv);
  StoreArguments(static_cast<int>(argv.size()), pointers.data());
  const ScopedRestore shortWait = SetReplyWaitMsForTesting(500);
  InstanceReply reply;
  EXPECT_TRUE(ForwardToRunningInstance(&reply)) << "the running instance took the connection";
  EXPECT_TRUE(reply.late);
  EXPECT_EQ("", reply.text);

  char* told = nullptr;
  size_t toldSize = 0;
  FILE* err = open_memstream(&told, &toldSize);
  ASSERT_NE(nullptr, err);
  EXPECT_EQ(kNoAnswerYetStatus, ReportInstanceReply(reply, ArgumentCount(), ArgumentList(), err));
  fclose(err);
  EXPECT_STREQ(
      "tarvel: the running Tarvel has not answered yet (a dialog of it may be open); it will act "
      "on the request when it can\n",
      told);
  free(told);
  StoreArguments(1, pointers.data());
  close(listener);
  unlink(socketPath);
}

}  // namespace
