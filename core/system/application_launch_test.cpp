/*
 * Runs real programs to check launching, waiting for an exit, finding processes and running a
 * command with administrator rights. Small shell scripts stand in for applications and for the
 * elevation tool; they write the arguments they were given to files, which the tests read back. A
 * recording wait logs status lines and messages and can be told which result its waits return, so
 * a cancel needs no second thread.
 */
#include "core/system/application_launch.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/system/command_text.h"
#include "core/system/main_bundle.h"
#include "core/system/privileged_run.h"
#include "core/threads/progress_task.h"
#include "platform/system/privileged.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/file_contents.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::ReadFileText;

using tarvel::test::TempPath;

// An application folder "<folder>/<name>" whose executable "<name>" writes its arguments, one a
// line, to "<name>.out" beside the folder.
std::string MakeApplication(const std::string& name) {
  const std::string folder = TempPath(name);
  mkdir(folder.c_str(), 0755);
  const std::string executable = folder + "/" + name;
  // The script writes to a ".tmp" file and renames it when done, so the ".out" file never appears
  // half written. The stream is a temporary, closed at the end of this statement, before anything
  // executes the script.
  std::ofstream(executable) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                            << TempPath(name + ".tmp") << "\"\nmv \"" << TempPath(name + ".tmp")
                            << "\" \"" << TempPath(name + ".out") << "\"\n";
  chmod(executable.c_str(), 0755);
  return folder;
}

TEST(ApplicationLaunchTest, LaunchesWithSplitArgumentsAndWaitsForTheExit) {
  const std::string app = MakeApplication("Editor App");
  EXPECT_TRUE(IsApplicationBundle(app.c_str()));
  char executable[260];
  ASSERT_TRUE(GetApplicationExecutable(executable, app.c_str()));
  EXPECT_EQ(app + "/Editor App", std::string(executable));

  RecordingWaitForTesting wait;
  const std::string command = "\"" + app + "\" -open \"/data/my take.wav\" plain";
  // Only the pointer is kept, so the command string must outlive this struct.
  ApplicationCommand run{command.c_str(), true};
  // Without a progress task the wait runs on a default wait.
  EXPECT_EQ(0, WaitForApplicationExit(nullptr, run));
  EXPECT_EQ("-open\n/data/my take.wav\nplain\n", ReadFileText(TempPath("Editor App.out")));

  // The script is not the running test program and a wait is given, so the result is the one the
  // recording wait returns for the start signal. It says nothing of the script's exit.
  EXPECT_EQ(0, LaunchApplication(&wait, app.c_str(), "x", false));
  EXPECT_NE(std::string::npos, wait.log.find("status0:Launching Editor App;"));
  EXPECT_EQ(2, LaunchApplication(&wait, TempPath("missing").c_str(), "", true));
  ApplicationCommand missing{"\"/no/such/app\" arg", true};
  EXPECT_EQ(2, WaitForApplicationExit(nullptr, missing));
}

// A progress task whose reports and waits go to a recording wait.
class RecordedTask : public LProgressTask {
 public:
  // The wait must outlive the task, which uses it until the destructor detaches it; the test
  // therefore declares the wait first.
  explicit RecordedTask(LWaitInterface* wait) : LProgressTask("Run") { AttachSession(wait); }
  ~RecordedTask() override { AttachSession(nullptr); }
  int Operation() override { return 0; }
};

// A program folder is waited for with the two status lines; a cancel leaves it running and gives
// 1; a missing path is reported; any other command line gives its exit status's result.
TEST(ApplicationLaunchTest, WaitForApplicationExitReportsItsRoads) {
  const std::string app = MakeApplication("Slow App");
  RecordingWaitForTesting wait;
  RecordedTask task(&wait);
  // The cancel is reported whether or not the script has already ended. The process is then handed
  // to the background reaper and not waited for here.
  wait.waitResult = kWaitCancelled;
  const std::string command = "\"" + app + "\" one";
  EXPECT_EQ(1, WaitForApplicationExit(&task, ApplicationCommand{command.c_str(), true}));
  EXPECT_NE(std::string::npos, wait.log.find("status0:Waiting for Slow App;status1:Tarvel will "
                                             "resume when Slow App has exited.;waitfd:-1;"))
      << wait.log;

  wait.log.clear();
  EXPECT_EQ(2, WaitForApplicationExit(&task, ApplicationCommand{"\"/no/such app\" x", true}));
  // The whole log is compared, after being cleared above: a missing path is noticed before the
  // launch, so no "Launching" line may precede the message.
  EXPECT_EQ("message:/no/such app doesn't exist;", wait.log);

  struct Case {
    const char* command;
    bool wait;
    int result;
  };
  // /bin/sh is a file, not a program folder, so its exit status counts: 3 gives 2. Without the
  // wait flag the same command gives 0, as its end is not looked at.
  const Case cases[] = {{"/bin/sh -c \"exit 0\"", true, 0},
                        {"/bin/sh -c \"exit 3\"", true, 2},
                        {"/bin/sh -c \"exit 3\"", false, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(c.result, WaitForApplicationExit(nullptr, ApplicationCommand{c.command, c.wait}))
        << c.command << c.wait;
}

TEST(ApplicationLaunchTest, ProcessesByNameAndBundle) {
  EXPECT_TRUE(IsProcessRunning("core_system_tes"));    // the kernel's 15 characters
  EXPECT_TRUE(IsProcessRunning("core_system_tests"));  // longer: the name it was started under
  // These are 16 characters whose first 15 match the kernel's name for this process, so the answer
  // depends on the comparison with the name it was started under.
  EXPECT_FALSE(IsProcessRunning("core_system_tesX"));
  EXPECT_FALSE(IsProcessRunning(""));

  int ready[2];
  ASSERT_EQ(0, pipe(ready));
  const pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_NAME, "SiblingEditor", 0, 0, 0);
    close(ready[0]);
    (void)!write(ready[1], "r", 1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char byte;
  // The byte arrives only after the child has renamed itself, so the search below cannot come too
  // early. With the parent's write end closed, a child that dies first makes the read return 0 and
  // not block.
  ASSERT_EQ(1, read(ready[0], &byte, 1));
  close(ready[0]);
  EXPECT_TRUE(IsProcessRunning("SiblingEditor"));
  kill(child, SIGKILL);
  // A killed child keeps its process entry until it is reaped, and could still be found by name.
  waitpid(child, nullptr, 0);
  EXPECT_FALSE(IsProcessRunning("SiblingEditor"));

  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  std::string folder = self;
  folder = folder.substr(0, folder.rfind('/'));
  pid_t pid = 0;
  // The first match need not be this process, since another program from the same folder may be
  // running. The check below therefore looks at where the found executable lies, not at its
  // process id.
  ASSERT_TRUE(FindProcessByBundlePath(&pid, folder.c_str()));
  char found[4096] = {};
  ASSERT_GT(readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), found, sizeof found - 1),
            0);
  EXPECT_EQ(0u, std::string(found).find(folder + "/"));
  EXPECT_FALSE(FindProcessByBundlePath(&pid, TempPath("nothing-runs-here").c_str()));
}

TEST(PrivilegedRunTest, CommandLineIsSplitIntoArgumentsForPkexec) {
  const std::string fake = TempPath("fake-pkexec");
  std::ofstream(fake)
      << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$HOME/args\""
         "\n[ \"$2\" = cancel ] && exit 126\nexit 0\n";
  chmod(fake.c_str(), 0700);
  const ScopedRestore tool = sys::SetElevationToolForTesting(fake.c_str());
  EXPECT_EQ(0, RunWithAdminRights(nullptr, "cp -r \"/a b/Editor\" /opt/x", false));
  char cp[260];
  ASSERT_TRUE(ResolveToolPath(cp, "cp"));
  EXPECT_EQ(std::string(cp) + "\n-r\n/a b/Editor\n/opt/x\n", ReadFileText(TempPath("args")));
  // The resolved path of sh is the first argument and "cancel" the second, which makes the script
  // exit with 126; that status is reported as 1, cancelled.
  EXPECT_EQ(1, RunWithAdminRights(nullptr, "sh cancel", false));
  // Starting from 5 shows that the -1 was written by the failed call.
  int status = 5;
  EXPECT_EQ(2, RunPrivileged("no-such-tool-anywhere-really", nullptr, false, "why", &status));
  EXPECT_EQ(-1, status);
}

}  // namespace
