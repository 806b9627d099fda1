#include "platform/prefs/preferences.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/prefs/domain_lock.h"
#include "platform/prefs/host_id.h"
#include "platform/prefs/prefs_codec.h"
#include "platform/prefs/prefs_file.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/file_contents.h"
#include "tests/support/forked_children_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::ReadFileText;

constexpr const char* kDomain = prefs::kApplicationDomain;

std::string Value(const char* key, const char* domain = kDomain) {
  std::string value;
  return prefs::CopyValue(key, domain, prefs::User::kCurrent, &value) ? value : "<none>";
}

TEST(PrefsCodecTest, AnyTextSurvivesTheFileForm) {
  prefs::Entries entries = {
      {"Settings/Name", "plain"},     {"a=b", "c=d"}, {"percent%41", "100%"},
      {"lines", "one\r\ntwo\nthree"}, {"empty", ""},  {"utf8/\xC3\xA9", "\xE2\x82\xAC \x7F\x01"},
  };
  std::string text = prefs::EncodeEntries(entries);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(entries.size()));
  EXPECT_EQ(prefs::DecodeEntries(text), entries);
}

TEST(PrefsCodecTest, DecodingSkipsBrokenLinesAndLaterLinesWin) {
  prefs::Entries entries = prefs::DecodeEntries("no equals\n=empty key\nk=1\nk=2\nx=%zz%4\n");
  prefs::Entries expected = {{"k", "2"}, {"x", "%zz%4"}};
  EXPECT_EQ(entries, expected);
}

TEST(PreferencesTest, SynchronizeWritesAPrivateFileNamedForDomainAndHost) {
  prefs::SetValue("Settings/Width", "640", kDomain, prefs::User::kCurrent);
  const std::string path = prefs::DomainFilePath(kDomain);
  EXPECT_EQ(path, tarvel::test::TempHome() + "/.config/Tarvel/com.orvanto.tarvel." +
                      prefs::GetHostId() + ".prefs")
      << "XDG_CONFIG_HOME is expected at <home>/.config in tests";
  struct stat info;
  EXPECT_NE(stat(path.c_str(), &info), 0) << "nothing is written before Synchronize";
  EXPECT_EQ(Value("Settings/Width"), "640");

  ASSERT_TRUE(prefs::Synchronize(kDomain, prefs::User::kCurrent));
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(path.substr(0, path.rfind('/')).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(ReadFileText(path), "Settings/Width=640\n");

  prefs::SetValue("Settings/Width", nullptr, kDomain, prefs::User::kCurrent);
  ASSERT_TRUE(prefs::Synchronize(kDomain, prefs::User::kCurrent));
  EXPECT_EQ(ReadFileText(path), "");
  EXPECT_EQ(Value("Settings/Width"), "<none>");
}

TEST(PreferencesTest, DomainsThatCannotNameAFileAreRefused) {
  for (const char* domain : {"", ".hidden", "../escape", "a/b"}) {
    prefs::SetValue("k", "v", domain, prefs::User::kCurrent);
    EXPECT_FALSE(prefs::Synchronize(domain, prefs::User::kCurrent)) << domain;
    EXPECT_EQ(Value("k", domain), "<none>") << domain;
    EXPECT_EQ(prefs::DomainFilePath(domain), "") << domain;
  }
}

// Another writer replaces the file: the copy follows it, removals included, while this process's
// unsynchronised change stays on top.
TEST(PreferencesTest, ReadsFollowTheFileAndKeepPendingChanges) {
  prefs::SetValue("kept", "1", kDomain, prefs::User::kCurrent);
  prefs::SetValue("removed", "1", kDomain, prefs::User::kCurrent);
  ASSERT_TRUE(prefs::Synchronize(kDomain, prefs::User::kCurrent));
  prefs::SetValue("mine", "pending", kDomain, prefs::User::kCurrent);

  const std::string path = prefs::DomainFilePath(kDomain);
  ASSERT_TRUE(prefs::ReplaceDomainFile(path, "kept=2\nother=3\n"));
  EXPECT_EQ(Value("kept"), "2");
  EXPECT_EQ(Value("other"), "3");
  EXPECT_EQ(Value("removed"), "<none>");
  EXPECT_EQ(Value("mine"), "pending");
  std::vector<std::string> keys = prefs::CopyKeyList(kDomain, prefs::User::kCurrent);
  EXPECT_EQ(keys, (std::vector<std::string>{"kept", "mine", "other"}));

  ASSERT_TRUE(prefs::Synchronize(kDomain, prefs::User::kCurrent));
  EXPECT_EQ(ReadFileText(path), "kept=2\nmine=pending\nother=3\n");
}

TEST(PreferencesTest, ChangesWaitWhileTheLockIsHeldElsewhere) {
  const ScopedRestore noWait = prefs::SetLockTimeoutForTesting(0);
  prefs::SetValue("first", "1", kDomain, prefs::User::kCurrent);
  ASSERT_TRUE(prefs::Synchronize(kDomain, prefs::User::kCurrent));
  const std::string path = prefs::DomainFilePath(kDomain);
  const std::string lockPath = path.substr(0, path.size() - 6) + ".lck";
  int held = open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_NE(held, -1) << "the lock file stays beside the domain file";
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  prefs::SetValue("second", "2", kDomain, prefs::User::kCurrent);
  EXPECT_FALSE(prefs::Synchronize(kDomain, prefs::User::kCurrent));
  EXPECT_EQ(ReadFileText(path), "first=1\n");
  EXPECT_EQ(Value("second"), "2");

  close(held);
  EXPECT_TRUE(prefs::Synchronize(kDomain, prefs::User::kCurrent));
  EXPECT_EQ(ReadFileText(path), "first=1\nsecond=2\n");
}

// A change whose write gave up on a lock held elsewhere is written when the process ends, once the
// scripted holder lets go: the call returned, so the value must not be lost with the process.
TEST(PreferencesTest, AChangeLeftPendingIsWrittenAtExit) {
  prefs::SetValue("first", "1", kDomain, prefs::User::kCurrent);
  ASSERT_TRUE(prefs::Synchronize(kDomain, prefs::User::kCurrent));
  const std::string path = prefs::DomainFilePath(kDomain);
  const std::string lockPath = path.substr(0, path.size() - 6) + ".lck";
  const int held = open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_NE(held, -1);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  int gaveUp[2];
  ASSERT_EQ(pipe(gaveUp), 0);
  const pid_t writer = fork();
  ASSERT_NE(writer, -1);
  if (writer == 0) {
    close(gaveUp[0]);
    close(held);  // the lock stays with the parent's descriptor
    const ScopedRestore noWait = prefs::SetLockTimeoutForTesting(0);
    prefs::SetValue("late", "2", kDomain, prefs::User::kCurrent);
    const char answer = prefs::Synchronize(kDomain, prefs::User::kCurrent) ? 'w' : 'p';
    if (write(gaveUp[1], &answer, 1) != 1)
      _exit(3);
    exit(0);  // the process ends normally, with the change pending
  }
  close(gaveUp[1]);
  char answer = 0;
  EXPECT_EQ(read(gaveUp[0], &answer, 1), 1);
  close(gaveUp[0]);
  EXPECT_EQ(answer, 'p') << "the write gave up while the lock was held";
  EXPECT_EQ(ReadFileText(path), "first=1\n");
  close(held);
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  EXPECT_EQ(ReadFileText(path), "first=1\nlate=2\n");
}

// Runs `work` in a forked child (batching stays on for the rest of a process) and says whether it
// returned true and the child ended normally.
bool InBatchingChild(const std::function<bool()>& work) {
  const pid_t child = fork();
  if (child == 0) {
    prefs::BatchWrites();
    exit(work() ? 0 : 1);
  }
  int status = 0;
  return child != -1 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// A burst of changes is written once, by FlushPending; what a burst leaves pending is written at
// exit; and without a flush the writer thread writes it after the delay.
TEST(PreferencesTest, BatchedChangesAreWrittenOnceByFlushWriterOrExit) {
  const std::string path = prefs::DomainFilePath(kDomain);
  EXPECT_TRUE(InBatchingChild([&] {
    const ScopedRestore never = prefs::SetBatchDelayForTesting(3600 * 1000);
    for (int i = 0; i < 40; ++i) {
      prefs::SetValue(std::to_string(i).c_str(), "v", kDomain, prefs::User::kCurrent);
      prefs::SynchronizeSoon(kDomain, prefs::User::kCurrent);
    }
    struct stat before;
    if (stat(path.c_str(), &before) == 0)
      return false;  // nothing may be written before the flush
    if (!prefs::FlushPending())
      return false;
    struct stat written;
    return stat(path.c_str(), &written) == 0 && Value("39") == "v";
  }));
  EXPECT_NE(ReadFileText(path).find("39=v\n"), std::string::npos);

  EXPECT_TRUE(InBatchingChild([&] {
    const ScopedRestore never = prefs::SetBatchDelayForTesting(3600 * 1000);
    prefs::SetValue("atexit", "1", kDomain, prefs::User::kCurrent);
    prefs::SynchronizeSoon(kDomain, prefs::User::kCurrent);
    return ReadFileText(path).find("atexit") == std::string::npos;
  }));
  EXPECT_NE(ReadFileText(path).find("atexit=1\n"), std::string::npos);

  EXPECT_TRUE(InBatchingChild([&] {
    const ScopedRestore soon = prefs::SetBatchDelayForTesting(10);
    prefs::SetValue("writer", "1", kDomain, prefs::User::kCurrent);
    prefs::SynchronizeSoon(kDomain, prefs::User::kCurrent);
    // The writer thread's write, awaited for up to a minute.
    for (int waited = 0; waited < 60000; waited += 10) {
      if (ReadFileText(path).find("writer=1\n") != std::string::npos)
        return true;
      usleep(10000);
    }
    fprintf(stderr, "the writer thread did not write \"writer=1\" within a minute\n");
    return false;
  }));
}

// The writer thread of the test below: a flush was called while it held the preferences, waiting
// for the domain's lock, which it lets go of a while after.
std::atomic<bool> g_writerWaits{false};
std::atomic<bool> g_flushCalled{false};
std::atomic<int> g_heldLock{-1};

void PauseThenLetGoOnceFlushed(int) {
  static int pausesAfterFlush = 0;
  g_writerWaits = true;
  if (g_flushCalled && ++pausesAfterFlush == 100)
    close(g_heldLock.exchange(-1));
  usleep(1000);
}

constexpr char kOtherDomain[] = "com.orvanto.tarvel.other";

// In a batching child: a change of kOtherDomain is pending while another thread holds the
// preferences, waiting for kDomain's lock; then a flush. True when the flush wrote the change.
bool FlushWhileAnotherThreadWaitsForTheLock() {
  const ScopedRestore never = prefs::SetBatchDelayForTesting(3600 * 1000);
  const ScopedRestore patient = prefs::SetLockTimeoutForTesting(600000);
  prefs::SetValue("Thanks", "1", kOtherDomain, prefs::User::kCurrent);
  prefs::SynchronizeSoon(kOtherDomain, prefs::User::kCurrent);
  prefs::SetValue("first", "1", kDomain, prefs::User::kCurrent);
  if (!prefs::Synchronize(kDomain, prefs::User::kCurrent))
    return false;
  const std::string path = prefs::DomainFilePath(kDomain);
  g_heldLock = open((path.substr(0, path.size() - 6) + ".lck").c_str(), O_RDWR | O_CLOEXEC);
  if (g_heldLock < 0 || flock(g_heldLock, LOCK_EX) != 0)
    return false;
  prefs::DomainLock::SetPauseForTesting(PauseThenLetGoOnceFlushed);
  std::thread writer([] {
    prefs::SetValue("second", "2", kDomain, prefs::User::kCurrent);
    (void)prefs::Synchronize(kDomain, prefs::User::kCurrent);
  });
  for (int waited = 0; !g_writerWaits && waited < 60000; waited += 10)
    usleep(10000);
  if (!g_writerWaits) {
    fprintf(stderr, "the writer thread never waited for the domain's lock within a minute\n");
    close(g_heldLock.exchange(-1));
  }
  g_flushCalled = true;
  const bool flushed = prefs::FlushPending();
  // Read before the process's exit writes what is left.
  const std::string written = ReadFileText(prefs::DomainFilePath(kOtherDomain));
  writer.join();
  prefs::DomainLock::SetPauseForTesting(nullptr);
  if (!flushed || written != "Thanks=1\n") {
    fprintf(stderr, "flushed %d, the other domain's file held \"%s\"\n", flushed, written.c_str());
    return false;
  }
  return true;
}

// A crash handler's flush meets another thread inside the preferences: it waits for that thread
// and then writes what is pending, rather than give up and lose the last second's changes.
TEST(PreferencesTest, AFlushWaitsForAnotherThreadInsideThePreferences) {
  EXPECT_TRUE(InBatchingChild(FlushWhileAnotherThreadWaitsForTheLock));
  EXPECT_EQ(ReadFileText(prefs::DomainFilePath(kDomain)), "first=1\nsecond=2\n");
}

// A clock for the lock's pauses that runs faster than the real one: each pause counts in full
// but sleeps 1 ms.
void ShortPause(int) {
  usleep(1000);
}

TEST(PreferencesTest, FourBusyWritersEachGetTheLockInTime) {
  constexpr int kWriters = 4;
  constexpr int kWritesEach = 25;
  prefs::DomainLock::SetPauseForTesting(ShortPause);
  {
    ForkedChildrenForTesting children;
    for (int writer = 0; writer < kWriters; ++writer) {
      children.Fork(writer, nullptr, [](int index) {
        for (int i = 0; i < kWritesEach; ++i) {
          const std::string key = "w" + std::to_string(index) + "/" + std::to_string(i);
          prefs::SetValue(key.c_str(), "v", kDomain, prefs::User::kCurrent);
          if (!prefs::Synchronize(kDomain, prefs::User::kCurrent))
            return false;  // not had within the time-out
        }
        return true;
      });
    }
    EXPECT_TRUE(children.RunAll()) << "every write of every writer got the lock in time";
  }
  prefs::DomainLock::SetPauseForTesting(nullptr);
  for (int writer = 0; writer < kWriters; ++writer) {
    for (int i = 0; i < kWritesEach; ++i) {
      const std::string key = "w" + std::to_string(writer) + "/" + std::to_string(i);
      EXPECT_EQ(Value(key.c_str()), "v") << key;
    }
  }
}

}  // namespace
