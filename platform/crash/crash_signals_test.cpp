#include "platform/crash/crash_signals.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/crash/crash_report_reader.h"
#include "tests/support/build_paths.h"
#include "tests/support/crashing_child_for_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/folder_entries.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

namespace {

using tarvel::test::TempPath;

constexpr char kCrashedExecutable[] = "/opt/tarvel/bin/tarvel";

crash::ReportIdentity CrashedIdentity() {
  return crash::ReportIdentity{"Tarvel", kCrashedExecutable, "com.example.tarvel", "3.1"};
}

// A crash of each caught kind writes one report that the reader takes as this program's, starts
// the handler program (here `touch`, which leaves its argument behind) and still ends the process
// by the signal.
TEST(CrashSignalsTest, EachCaughtSignalWritesAReportStartsTheHandlerAndStillKills) {
  const struct {
    const char* name;
    int signal;
    std::function<void()> crash;
    const char* signalLine;
  } cases[] = {
      {"null write", SIGSEGV, [] { tarvel::test::WriteThroughNullPointer(); },
       "Signal:          SIGSEGV (11) at 0x0000000000000000\n"},
      {"bus error", SIGBUS, [] { raise(SIGBUS); }, "Signal:          SIGBUS (7) sent by process "},
      {"illegal instruction", SIGILL, [] { raise(SIGILL); },
       "Signal:          SIGILL (4) sent by process "},
      {"arithmetic", SIGFPE, [] { raise(SIGFPE); }, "Signal:          SIGFPE (8) sent by process "},
      // A library's failed assertion ends the program so.
      {"abort", SIGABRT, [] { abort(); }, "Signal:          SIGABRT (6) sent by process "},
      {"breakpoint", SIGTRAP, [] { raise(SIGTRAP); },
       "Signal:          SIGTRAP (5) sent by process "},
      {"bad system call", SIGSYS, [] { raise(SIGSYS); },
       "Signal:          SIGSYS (31) sent by process "},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = TempPath("reports" + std::to_string(index));
    const std::string started = TempPath("handler-started" + std::to_string(index++));
    const int status = tarvel::test::RunCrashingChild(
        [&] {
          crash::CrashHandlerSetup setup{};
          setup.reportFolder = folder.c_str();
          setup.reportPrefix = "Tarvel";
          setup.identity = CrashedIdentity();
          setup.handlerProgram = "/usr/bin/touch";
          setup.handlerArgument = started.c_str();
          return crash::InstallCrashHandler(setup) == 0;
        },
        c.crash);
    EXPECT_TRUE(tarvel::test::EndedBySignal(status, c.signal)) << status;

    const std::vector<std::string> reports = tarvel::test::FolderEntries(folder);
    ASSERT_EQ(1u, reports.size());
    const std::string path = folder + "/" + reports[0];
    struct stat info {};
    ASSERT_EQ(0, stat(path.c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777);
    const std::string text = tarvel::test::ReadFileText(path);
    EXPECT_NE(std::string::npos,
              text.find(std::string("Path:            ") + kCrashedExecutable + "\n"));
    EXPECT_NE(std::string::npos, text.find(c.signalLine)) << text;
    EXPECT_NE(std::string::npos, text.find("Backtrace:\n")) << text;
    time_t when = 0;
    EXPECT_TRUE(
        crash::ReadReportTime(path.c_str(), reports[0].c_str(), "Tarvel", CrashedIdentity(), &when))
        << text;
    EXPECT_LE(std::llabs(static_cast<long long>(when - time(nullptr))), 120);
    EXPECT_TRUE(tarvel::test::WaitUntil([&] { return access(started.c_str(), F_OK) == 0; }, 30000))
        << "the handler program ran";
  }
}

// Installs the handler with reports into `folder` and `handler` as the handler program (its
// argument "-crashhandler"); true when it is in place.
bool InstallWithHandlerProgram(const std::string& folder, const std::string& handler) {
  crash::CrashHandlerSetup setup{};
  setup.reportFolder = folder.c_str();
  setup.reportPrefix = "Tarvel";
  setup.identity = CrashedIdentity();
  setup.handlerProgram = handler.c_str();
  setup.handlerArgument = "-crashhandler";
  return crash::InstallCrashHandler(setup) == 0;
}

// The handler program inherits none of the crashed process's descriptors beyond the standard
// streams, not even one that was not marked close-on-exec (a pipe at descriptor 251 was seen).
TEST(CrashSignalsTest, TheHandlerInheritsOnlyTheStandardStreams) {
  const std::string folder = TempPath("reports-fds");
  const std::string handler = TempPath("list-fds.sh");
  const std::string listed = TempPath("handler-fds");
  std::ofstream(handler) << "#!/bin/sh\nls /proc/$$/fd > '" << listed << ".part'\n"
                         << "if [ -e /proc/$$/fd/251 ]; then echo inherited; else echo clean; fi"
                         << " >> '" << listed << ".part'\nmv '" << listed << ".part' '" << listed
                         << "'\n";
  ASSERT_EQ(0, chmod(handler.c_str(), 0700));
  const int status = tarvel::test::RunCrashingChild(
      [&] {
        int ends[2];
        if (pipe(ends) != 0 || dup2(ends[0], 251) != 251)
          return false;
        return InstallWithHandlerProgram(folder, handler);
      },
      [] { tarvel::test::WriteThroughNullPointer(); });
  EXPECT_TRUE(tarvel::test::EndedBySignal(status, SIGSEGV)) << status;
  ASSERT_TRUE(tarvel::test::WaitUntil([&] { return access(listed.c_str(), F_OK) == 0; }, 30000))
      << "the handler program ran";
  const std::string text = tarvel::test::ReadFileText(listed);
  EXPECT_NE(std::string::npos, text.find("clean")) << text;
}

// The handler program starts with no signal blocked, although the crash handler that starts it
// runs with the crash signal blocked: a handler program that could not hear SIGTERM was seen. (A
// Perl script notes its mask: the shell clears the mask it is given.)
TEST(CrashSignalsTest, TheHandlerProgramStartsWithNoSignalBlocked) {
  const std::string folder = TempPath("reports-mask");
  const std::string handler = TempPath("note-mask.pl");
  const std::string noted = TempPath("handler-mask");
  std::ofstream(handler) << "#!/usr/bin/perl\nopen(my $in, '<', '/proc/self/status') or die;\n"
                         << "open(my $out, '>', '" << noted << ".part') or die;\n"
                         << "print $out grep(/^SigBlk:/, <$in>);\nclose($out);\n"
                         << "rename('" << noted << ".part', '" << noted << "');\n";
  ASSERT_EQ(0, chmod(handler.c_str(), 0700));
  const int status =
      tarvel::test::RunCrashingChild([&] { return InstallWithHandlerProgram(folder, handler); },
                                     [] { tarvel::test::WriteThroughNullPointer(); });
  EXPECT_TRUE(tarvel::test::EndedBySignal(status, SIGSEGV)) << status;
  ASSERT_TRUE(tarvel::test::WaitUntil([&] { return access(noted.c_str(), F_OK) == 0; }, 30000))
      << "the handler program ran";
  EXPECT_EQ("SigBlk:\t0000000000000000\n", tarvel::test::ReadFileText(noted));
}

// Where the last work of the crashing child leaves its mark; set before the fork.
char g_lastWorkMark[1024];

void LeaveTheLastWorksMark() {
  const int fd = open(g_lastWorkMark, O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd >= 0)
    close(fd);
}

void HangForever() {
  for (;;)
    pause();
}

// The last work runs after the report is written, and the process still ends by its signal; a
// last work that hangs (on a lock the crashed thread held) is ended by the alarm.
TEST(CrashSignalsTest, TheLastWorkRunsAfterTheReportAndAHangIsEndedByTheAlarm) {
  const struct {
    const char* name;
    void (*lastWork)();
    int endingSignal;
    bool marked;
  } cases[] = {
      {"saves", LeaveTheLastWorksMark, SIGSEGV, true},
      {"hangs", HangForever, SIGALRM, false},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = TempPath("reports-last" + std::to_string(index));
    const std::string mark = TempPath("last-work" + std::to_string(index++));
    ASSERT_LT(mark.size(), sizeof g_lastWorkMark);
    memcpy(g_lastWorkMark, mark.c_str(), mark.size() + 1);
    const int status = tarvel::test::RunCrashingChild(
        [&] {
          crash::CrashHandlerSetup setup{};
          setup.reportFolder = folder.c_str();
          setup.reportPrefix = "Tarvel";
          setup.identity = CrashedIdentity();
          setup.lastWork = c.lastWork;
          return crash::InstallCrashHandler(setup) == 0;
        },
        [] { tarvel::test::WriteThroughNullPointer(); });
    EXPECT_TRUE(tarvel::test::EndedBySignal(status, c.endingSignal)) << status;
    EXPECT_EQ(1u, tarvel::test::FolderEntries(folder).size()) << "the report is written first";
    EXPECT_EQ(c.marked, access(mark.c_str(), F_OK) == 0);
  }
}

// Shared with the crashing child (set before the fork): the second thread may crash once the first
// crash's last work runs, and notes that it is about to; `g_secondCrash` is how it crashes.
std::atomic<bool> g_secondMayCrash{false};
std::atomic<bool> g_secondCrashes{false};
void (*g_secondCrash)() = nullptr;
char g_secondCrashMark[1024];

void Nap(long ms) {
  timespec step{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&step, &step) != 0 && errno == EINTR) {
  }
}

void Note(const char* text) {
  const int fd = open(g_secondCrashMark, O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0)
    return;
  (void)!write(fd, text, strlen(text));
  close(fd);
}

// The first crash's last work: lets the second thread crash and waits until it is about to (up
// to 2 s, within the last work's alarm of 3), gives that crash time to land, then notes that the
// process still lived.
void LetASecondThreadCrash() {
  g_secondMayCrash = true;
  for (int waited = 0; waited < 2000 && !g_secondCrashes; waited += 5)
    Nap(5);
  if (!g_secondCrashes) {
    Note("the second thread did not run within 2 s");
    return;
  }
  Nap(300);
  Note("lived on");
}

// A thread that crashes while another thread's crash is handled (a frame-threaded decoder's
// threads fault together) waits for that handling: the first crash's report is written whole, its
// last work runs, and the process ends by the first crash's signal. Both crashes are on threads
// other than the main one, which have no alternate stack of their own.
TEST(CrashSignalsTest, ASecondThreadsCrashWaitsForTheFirstCrashsHandling) {
  const struct {
    const char* name;
    void (*secondCrash)();
  } cases[] = {
      {"fault", [] { tarvel::test::WriteThroughNullPointer(); }},
      {"abort", [] { abort(); }},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = TempPath("reports-second" + std::to_string(index));
    const std::string mark = TempPath("second-crash" + std::to_string(index++));
    ASSERT_LT(mark.size(), sizeof g_secondCrashMark);
    memcpy(g_secondCrashMark, mark.c_str(), mark.size() + 1);
    g_secondCrash = c.secondCrash;
    const int status = tarvel::test::RunCrashingChild(
        [&] {
          crash::CrashHandlerSetup setup{};
          setup.reportFolder = folder.c_str();
          setup.reportPrefix = "Tarvel";
          setup.identity = CrashedIdentity();
          setup.lastWork = LetASecondThreadCrash;
          return crash::InstallCrashHandler(setup) == 0;
        },
        [] {
          std::thread second([] {
            while (!g_secondMayCrash)
              Nap(1);
            g_secondCrashes = true;
            g_secondCrash();
          });
          std::thread first([] { tarvel::test::WriteThroughNullPointer(); });
          first.join();
          second.join();
        });
    EXPECT_TRUE(tarvel::test::EndedBySignal(status, SIGSEGV)) << status;
    EXPECT_EQ("lived on", tarvel::test::ReadFileText(mark));
    const std::vector<std::string> reports = tarvel::test::FolderEntries(folder);
    ASSERT_EQ(1u, reports.size());
    const std::string text = tarvel::test::ReadFileText(folder + "/" + reports[0]);
    EXPECT_NE(std::string::npos, text.find("Signal:          SIGSEGV (11) at 0x0000000000000000\n"))
        << text;
    const size_t backtrace = text.find("Backtrace:\n");
    ASSERT_NE(std::string::npos, backtrace) << text;
    EXPECT_GE(std::count(text.begin() + backtrace, text.end(), '\n'), 4) << text;
  }
}

// Gives the calling (single-threaded) process a mount namespace of its own: as root directly, else
// inside a user namespace where it is root.
bool EnterAMountNamespace() {
  if (unshare(CLONE_NEWNS) == 0)
    return true;
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
    return false;
  std::ofstream("/proc/self/setgroups") << "deny";
  std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
  std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
  return getuid() == 0;
}

// A crash on a full disk (where a failing run's other writes fail too) still leaves its whole
// report, in the room set aside when the handler was installed. The report folder is a small
// file system of a mount namespace of its own, filled up after the installation; the process that
// made the namespace passes the report out. The set-aside room went to the report: the folder
// holds the report alone.
TEST(CrashSignalsTest, AFullDiskStillGetsTheWholeReport) {
  const std::string folder = TempPath("reports-full");
  const std::string passed = TempPath("passed-report");
  ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
  const pid_t child = fork();
  if (child == 0) {
    if (!EnterAMountNamespace())
      _exit(77);
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") != 0)
      _exit(77);
    const int status = tarvel::test::RunCrashingChild(
        [&] {
          crash::CrashHandlerSetup setup{};
          setup.reportFolder = folder.c_str();
          setup.reportPrefix = "Tarvel";
          setup.identity = CrashedIdentity();
          if (crash::InstallCrashHandler(setup) != 0)
            return false;
          const int filler = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
          const std::string block(4096, 'x');
          while (write(filler, block.data(), block.size()) > 0) {
          }
          close(filler);  // the folder is full now
          return true;
        },
        [] { tarvel::test::WriteThroughNullPointer(); });
    std::string listing;
    for (const std::string& name : tarvel::test::FolderEntries(folder)) {
      if (name != "filler")
        listing += "== " + name + "\n" + tarvel::test::ReadFileText(folder + "/" + name);
    }
    std::ofstream(passed) << listing;
    _exit(tarvel::test::EndedBySignal(status, SIGSEGV) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
    GTEST_SKIP() << "no mount namespace of its own here";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "ended by SIGSEGV: " << status;
  const std::string text = tarvel::test::ReadFileText(passed);
  EXPECT_EQ(0u, text.rfind("== Tarvel_", 0)) << text;
  EXPECT_EQ(std::string::npos, text.find("\n== ")) << "the report alone: " << text;
  EXPECT_NE(std::string::npos, text.find("Signal:          SIGSEGV (11) at 0x0000000000000000\n"))
      << text;
  const size_t backtrace = text.find("Backtrace:\n");
  ASSERT_NE(std::string::npos, backtrace) << text;
  EXPECT_GE(std::count(text.begin() + backtrace, text.end(), '\n'), 4) << text;
}

// A setup with reports into `folder` (which the caller keeps) and no handler program.
crash::CrashHandlerSetup ReportingInto(const std::string& folder) {
  crash::CrashHandlerSetup setup{};
  setup.reportFolder = folder.c_str();
  setup.reportPrefix = "Tarvel";
  setup.identity = CrashedIdentity();
  return setup;
}

// Waits for the child `pid` to end, up to `patienceMs`; its wait status, or -1 when it still ran
// (it is then killed, so that the test never leaves it behind).
int WaitForTheChildToEnd(pid_t pid, int patienceMs) {
  int status = 0;
  if (tarvel::test::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, patienceMs))
    return status;
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

// The thread that crashed in the child (its kernel thread id), and the last work, which notes in
// g_lastWorkMark whether it runs on that thread; set before the fork.
std::atomic<pid_t> g_crashingThread{0};

void NoteTheLastWorksThread() {
  const int fd = open(g_lastWorkMark, O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0)
    return;
  const char* text =
      pid_t(syscall(SYS_gettid)) == g_crashingThread ? "the crashed thread" : "another thread";
  (void)!write(fd, text, strlen(text));
  close(fd);
}

void CrashNoting() {
  g_crashingThread = pid_t(syscall(SYS_gettid));
  tarvel::test::WriteThroughNullPointer();
}

// A crash while another thread is inside the loader (here, in the initialisation of a library it
// loads, as a thread that opens FFmpeg on first use can be) must not hang the handling on the
// loader's lock, which naming the stack's frames takes: the report is written without the stack,
// the handler program starts and the process ends by its signal. The bound that gives the stack up
// fires on the thread that handles the crash, also when a worker thread crashed while the main
// thread waits for it: the handling, and the last work after it, go on on the crashed thread.
TEST(CrashSignalsTest, ACrashWhileAnotherThreadHoldsTheLoadersLockStillEndsWithItsReport) {
  const struct {
    const char* name;
    bool onWorker;
  } cases[] = {{"main thread", false}, {"worker thread", true}};
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = TempPath("reports-loader" + std::to_string(index));
    const std::string started = TempPath("handler-started-loader" + std::to_string(index));
    const std::string mark = TempPath("last-work-loader" + std::to_string(index++));
    ASSERT_LT(mark.size(), sizeof g_lastWorkMark);
    memcpy(g_lastWorkMark, mark.c_str(), mark.size() + 1);
    const pid_t child = fork();
    if (child == 0) {
      crash::CrashHandlerSetup setup = ReportingInto(folder);
      setup.handlerProgram = "/usr/bin/touch";
      setup.handlerArgument = started.c_str();
      setup.lastWork = NoteTheLastWorksThread;
      int ready[2];
      if (crash::InstallCrashHandler(setup) != 0 || pipe(ready) != 0)
        _exit(3);
      setenv("BLOCKING_INIT_READY_FD", std::to_string(ready[1]).c_str(), 1);
      std::thread([] { dlopen(tarvel::test::BlockingInitLibraryPath(), RTLD_NOW); }).detach();
      char byte = 0;
      if (read(ready[0], &byte, 1) != 1)
        _exit(4);
      if (c.onWorker)
        std::thread(CrashNoting).join();
      else
        CrashNoting();
      _exit(0);
    }
    ASSERT_GT(child, 0);
    const int status = WaitForTheChildToEnd(child, 60000);
    ASSERT_NE(-1, status) << "the crashed process had not ended after 60 s: its handling hung";
#if defined(__SANITIZE_THREAD__)
    // There the bound ends the handling where it hangs (the sanitizer holds the alarm's handler
    // back while the thread waits inside the C library): the report stands without its stack.
    EXPECT_TRUE(tarvel::test::EndedBySignal(status, SIGSEGV) ||
                tarvel::test::EndedBySignal(status, SIGALRM))
        << status;
    const bool handlerStarts = false;
#else
    EXPECT_TRUE(tarvel::test::EndedBySignal(status, SIGSEGV)) << status;
    const bool handlerStarts = true;
    EXPECT_EQ("the crashed thread", tarvel::test::ReadFileText(mark));
#endif
    const std::vector<std::string> reports = tarvel::test::FolderEntries(folder);
    ASSERT_EQ(1u, reports.size());
    const std::string text = tarvel::test::ReadFileText(folder + "/" + reports[0]);
    EXPECT_NE(std::string::npos, text.find("Signal:          SIGSEGV (11) at 0x0000000000000000\n"))
        << text;
    EXPECT_NE(std::string::npos, text.find("Backtrace:\n")) << text;
    if (handlerStarts) {
      EXPECT_TRUE(
          tarvel::test::WaitUntil([&] { return access(started.c_str(), F_OK) == 0; }, 30000))
          << "the handler program ran";
    }
  }
}

// Starts a child that installs the handler with reports into `folder` and then lives until its
// end of `*hold` is closed (or it is killed); its pid once installed, or -1.
pid_t StartALivingInstance(const std::string& folder, int* hold) {
  int ready[2];
  int held[2];
  if (pipe(ready) != 0 || pipe(held) != 0)
    return -1;
  const pid_t child = fork();
  if (child == 0) {
    const char installed = crash::InstallCrashHandler(ReportingInto(folder)) == 0 ? 1 : 0;
    (void)write(ready[1], &installed, 1);
    char byte = 0;
    close(held[1]);
    (void)read(held[0], &byte, 1);
    _exit(0);
  }
  close(ready[1]);
  close(held[0]);
  char installed = 0;
  const bool ok = read(ready[0], &installed, 1) == 1 && installed == 1;
  close(ready[0]);
  *hold = held[1];
  return ok ? child : -1;
}

// The room set aside for a report is each running process's own: one process's crash takes only
// its own room, and another running process keeps its own for its next crash. Room that an ended
// process left (killed, it removed nothing) goes at the next installation.
TEST(CrashSignalsTest, EachProcessSetsItsOwnRoomAsideAndRoomOfEndedProcessesGoes) {
  const std::string folder = TempPath("reports-room");
  ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
  int hold = -1;
  const pid_t living = StartALivingInstance(folder, &hold);
  ASSERT_GT(living, 0);
  const std::string livingRoom = folder + "/.next-report-" + std::to_string(living);

  const int status =
      tarvel::test::RunCrashingChild([&] { return InstallWithHandlerProgram(folder, "/bin/true"); },
                                     [] { tarvel::test::WriteThroughNullPointer(); });
  EXPECT_TRUE(tarvel::test::EndedBySignal(status, SIGSEGV)) << status;
  struct stat room {};
  ASSERT_EQ(0, stat(livingRoom.c_str(), &room)) << "the living process's room went";
  EXPECT_GE(room.st_size, 64 * 1024);

  kill(living, SIGKILL);
  waitpid(living, nullptr, 0);
  close(hold);
  const pid_t next = StartALivingInstance(folder, &hold);
  ASSERT_GT(next, 0);
  std::vector<std::string> rooms;
  for (const std::string& name : tarvel::test::FolderEntries(folder)) {
    if (name.rfind(".next-report", 0) == 0)
      rooms.push_back(name);
  }
  close(hold);
  waitpid(next, nullptr, 0);
  EXPECT_EQ(std::vector<std::string>{".next-report-" + std::to_string(next)}, rooms);
}

// The report's name carries the local date and time with fixed widths.
TEST(CrashSignalsTest, ReportNamesHaveFixedWidthDateAndTime) {
  char name[64];
  crash::FormatReportName(name, sizeof name, "Tarvel", 2024, 5, 6, 7, 8, 9);
  EXPECT_STREQ("Tarvel_2024-05-06-070809.crash", name);
}

}  // namespace
