#include "app/crash/run_marker.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/program_arguments.h"
#include "core/files/app_folders.h"
#include "platform/system/spawn.h"
#include "tests/support/build_paths.h"
#include "tests/support/child_lock_holder_for_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/recording_program_for_testing.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

namespace {

constexpr int kProgramWaitMs = 120000;  // a sanitizer build starting on a busy machine

std::string MarkerOfNow(int64_t shiftMs) {
  timeval now{};
  gettimeofday(&now, nullptr);
  uint8_t marker[kRunMarkerBytes];
  MakeRunMarker(now.tv_sec, now.tv_usec + shiftMs * 1000, marker);
  return std::string(reinterpret_cast<const char*>(marker), sizeof marker);
}

bool Exists(const char* path) {
  return access(path, F_OK) == 0;
}

TEST(RunMarkerTest, TheLockPathNamesTheUserInTheCachesFolder) {
  setenv("LOGNAME", "", 1);
  setenv("USER", "typist", 1);
  char path[kRunLockPathSize];
  ASSERT_TRUE(BuildRunLockPath(path));
  EXPECT_EQ(tarvel::test::TempHome() + "/.cache/_tarvel_rl_typist", std::string(path)) << path;
  setenv("LOGNAME", "clerk", 1);
  ASSERT_TRUE(BuildRunLockPath(path));
  EXPECT_NE(nullptr, strstr(path, "/_tarvel_rl_clerk"));
}

// A first run takes the lock file: private, locked, with the start time in it; a clean close
// removes it.
TEST(RunMarkerTest, AFreeLockFileIsTakenAndRemovedAtTheCleanClose) {
  RunLockRecord& record = ProcessRunLock();
  ASSERT_TRUE(record.path[0]);
  EXPECT_FALSE(TakeRunLockOrFindAbnormalEnd(record));
  ASSERT_GE(record.descriptor, 0);
  struct stat info {};
  ASSERT_EQ(0, stat(record.path, &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);
  EXPECT_EQ(off_t(kRunMarkerBytes), info.st_size);
  ChildLockHolderForTesting other(record.path, LOCK_SH | LOCK_NB);
  EXPECT_FALSE(other.holding()) << "locked exclusively";
  int64_t seconds = 0;
  memcpy(&seconds, tarvel::test::ReadFileText(record.path).data(), 8);
  EXPECT_LE(std::llabs(static_cast<long long>(seconds - time(nullptr))), 60);

  // The clean close also removes the two marker files of the application-data folder.
  char support[kPathSize];
  ASSERT_TRUE(GetAppSupportFolder(support));
  const std::vector<std::string> dumps = {
      std::string(support) + "/Tarvel_IP_" + ProgramVersion() + ".dmp",
      std::string(support) + "/Tarvel_HM_" + ProgramVersion() + ".dmp"};
  for (const std::string& dump : dumps)
    tarvel::test::WriteFileText(dump, "x");
  ClearRunMarkers();
  EXPECT_EQ(-1, record.descriptor);
  EXPECT_FALSE(Exists(record.path));
  for (const std::string& dump : dumps)
    EXPECT_FALSE(Exists(dump.c_str())) << dump;
}

// What a start finds when the last run left its file behind.
TEST(RunMarkerTest, ALeftLockFileAsksOnlyWhenItsMarkerFitsTheClock) {
  const struct {
    const char* name;
    std::string contents;
    bool heldByOther;
    bool asks;
    bool fileRemains;
  } cases[] = {
      {"killed run", MarkerOfNow(0), false, true, false},
      {"clock jumped", MarkerOfNow(5000), false, false, false},
      {"short file", "abc", false, false, false},
      {"another instance runs", MarkerOfNow(0), true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunLockRecord record;
    ASSERT_TRUE(BuildRunLockPath(record.path));
    tarvel::test::WriteFileText(record.path, c.contents);
    ChildLockHolderForTesting* holder =
        c.heldByOther ? new ChildLockHolderForTesting(record.path, LOCK_EX) : nullptr;
    EXPECT_EQ(c.asks, TakeRunLockOrFindAbnormalEnd(record));
    EXPECT_EQ(-1, record.descriptor) << "no new marker";
    EXPECT_EQ(c.fileRemains, Exists(record.path));
    delete holder;
    unlink(record.path);
  }
}

// A start that finds a crashed run's file while the crash handler asks about that run leaves the
// question to the handler and takes the lock file for itself; the question of a handler that ended
// without its answer, or about another run, does not keep the start from asking.
TEST(RunMarkerTest, AStartLeavesTheQuestionToTheCrashHandlerAskingAboutThatRun) {
  const std::string crashed = MarkerOfNow(0);
  const struct {
    const char* name;
    std::string questionAbout;  // empty: no question file
    bool handlerAsks;           // it holds the question file
    bool asks;
  } cases[] = {
      {"the handler asks about that run", crashed, true, false},
      {"the handler asks about another run", MarkerOfNow(-60000), true, true},
      {"a handler ended without its answer", crashed, false, true},
      {"no handler", "", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunLockRecord record;
    ASSERT_TRUE(BuildRunLockPath(record.path));
    const std::string question = std::string(record.path) + kCrashQuestionSuffix;
    tarvel::test::WriteFileText(record.path, crashed);
    std::optional<CrashQuestionClaim> claim;
    if (c.handlerAsks) {
      uint8_t about[kRunMarkerBytes];
      memcpy(about, c.questionAbout.data(), sizeof about);
      claim.emplace(record.path, about);
      ASSERT_TRUE(claim->Holds());
    } else if (!c.questionAbout.empty()) {
      tarvel::test::WriteFileText(question, c.questionAbout);
    }
    EXPECT_EQ(c.asks, TakeRunLockOrFindAbnormalEnd(record));
    EXPECT_EQ(!c.asks, record.descriptor >= 0) << "the start holds the lock file when not asking";
    CloseRunLockFile(record);
    claim.reset();
    EXPECT_EQ(!c.questionAbout.empty() && !c.handlerAsks, Exists(question.c_str()))
        << "an answered question's file goes";
    unlink(question.c_str());
    unlink(record.path);
  }
}

// Once the crash handler's question was answered, the crashed run's file goes; a file that is no
// longer that run's (a newer run's marker, or held by a running instance) stays.
TEST(RunMarkerTest, AnAnsweredCrashForgetsOnlyTheCrashedRunsFile) {
  const std::string crashed = MarkerOfNow(0);
  const struct {
    const char* name;
    std::string contents;
    bool heldByOther;
    bool fileRemains;
  } cases[] = {
      {"the crashed run's file", crashed, false, false},
      {"a newer run's file", MarkerOfNow(-3000), false, true},
      {"held by a running instance", crashed, true, true},
      {"short file", crashed.substr(0, 8), false, true},
  };
  uint8_t marker[kRunMarkerBytes];
  memcpy(marker, crashed.data(), sizeof marker);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char path[kRunLockPathSize];
    ASSERT_TRUE(BuildRunLockPath(path));
    tarvel::test::WriteFileText(path, c.contents);
    ChildLockHolderForTesting* holder =
        c.heldByOther ? new ChildLockHolderForTesting(path, LOCK_EX) : nullptr;
    ForgetAnsweredAbnormalEnd(path, marker);
    EXPECT_EQ(c.fileRemains, Exists(path));
    delete holder;
    unlink(path);
  }
  char path[kRunLockPathSize];
  ASSERT_TRUE(BuildRunLockPath(path));
  ForgetAnsweredAbnormalEnd(path, marker);
  EXPECT_FALSE(Exists(path)) << "no file: nothing made";
}

// The real program, started twice: a clean close leaves nothing to ask about; a kill leaves its
// lock file, and the next start asks (headless, the questions take their first buttons: "It
// Crashed", then "Report Bug", which opens the bug page); a second instance leaves the running
// one's lock file alone.
class RunMarkerProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    tarvel::test::SkipSetupWizardForTesting();
    ASSERT_TRUE(BuildRunLockPath(lock_));
  }

  pid_t Start() {
    const char* argv[] = {tarvel::test::ProgramPath(), nullptr};
    pid_t pid = -1;
    return sys::SpawnProcess(argv, &pid) ? pid : -1;
  }
  // Waits for the program's end; its wait status.
  int Reap(pid_t pid) {
    int status = -1;
    (void)tarvel::test::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; },
                                  kProgramWaitMs);
    return status;
  }
  // The file with its whole marker (it is made first and written next).
  bool LockFileAppears() {
    return tarvel::test::WaitUntil(
        [&] {
          struct stat info {};
          return stat(lock_, &info) == 0 && info.st_size == off_t(kRunMarkerBytes);
        },
        kProgramWaitMs);
  }

  char lock_[kRunLockPathSize] = {};
  tarvel::test::RecordingProgram opener_{"xdg-open"};
};

TEST_F(RunMarkerProgramTest, ACleanCloseAsksNothingAndAKillAsksAtTheNextStart) {
  pid_t first = Start();
  ASSERT_GT(first, 0);
  ASSERT_TRUE(LockFileAppears());
  // The first run opens its thanks page; the page the question leads to comes after it.
  EXPECT_NE(std::string::npos, opener_.WaitForArguments(kProgramWaitMs).find("thanks.html"));
  opener_.Clear();
  ASSERT_EQ(0, kill(first, SIGTERM));
  const int closed = Reap(first);
  EXPECT_TRUE(WIFEXITED(closed)) << closed;
  EXPECT_FALSE(Exists(lock_)) << "removed at the clean close";

  // Asking would remove the file without making a new one: its return shows there was no question.
  pid_t second = Start();
  ASSERT_GT(second, 0);
  ASSERT_TRUE(LockFileAppears());
  ASSERT_EQ(0, kill(second, SIGKILL));
  (void)Reap(second);
  EXPECT_TRUE(Exists(lock_)) << "a killed run leaves its file";

  pid_t third = Start();
  ASSERT_GT(third, 0);
  const std::string opened = opener_.WaitForArguments(kProgramWaitMs);
  EXPECT_NE(std::string::npos, opened.find("/software/bug.html?software=Tarvel&version="))
      << opened;
  EXPECT_NE(std::string::npos, opened.find("&xi=AbTermOrHang-Linux")) << opened;
  EXPECT_EQ(std::string::npos, opened.find("dump")) << "no crash report to upload";
  EXPECT_FALSE(Exists(lock_)) << "no new marker after the question";
  ASSERT_EQ(0, kill(third, SIGTERM));
  (void)Reap(third);
}

TEST_F(RunMarkerProgramTest, ASecondInstanceNeitherAsksNorRemovesTheLock) {
  pid_t first = Start();
  ASSERT_GT(first, 0);
  ASSERT_TRUE(LockFileAppears());
  EXPECT_NE(std::string::npos, opener_.WaitForArguments(kProgramWaitMs).find("thanks.html"));
  opener_.Clear();
  pid_t second = Start();
  ASSERT_GT(second, 0);
  // Handing the arguments over is the second instance's whole job: done, it ends with status 0.
  const int handedOver = Reap(second);
  EXPECT_TRUE(WIFEXITED(handedOver) && WEXITSTATUS(handedOver) == 0) << handedOver;
  EXPECT_TRUE(Exists(lock_)) << "the running instance's file stays";
  ChildLockHolderForTesting probe(lock_, LOCK_SH | LOCK_NB);
  EXPECT_FALSE(probe.holding()) << "still locked by the first instance";
  EXPECT_EQ("", opener_.WaitForArguments(0)) << "nothing was asked";
  ASSERT_EQ(0, kill(first, SIGTERM));
  (void)Reap(first);
  EXPECT_FALSE(Exists(lock_));
}

}  // namespace
