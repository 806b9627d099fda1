#include "transfer/intake/file_settling.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

// When a file of a folder source counts as done being written, on virtual clocks: writers that
// the system tells of, writers that only the folder's events tell of (where the system cannot
// tell), writers on other computers that nothing tells of, the wall clock set forward or back,
// and the looks the wait between passes is due to make.

namespace {

constexpr char kFolder[] = "/incoming";
constexpr int64_t kStartMs = 1700000000000;  // the virtual clock's start, ms since 1970
constexpr int64_t kSettle = FileSettling::kSettleMs;

// A file as a writer grows it: its stat as a pass sees it.
struct GrowingFile {
  struct stat info = {};
  void WrittenAt(int64_t ms, int64_t bytes) {
    info.st_mode = S_IFREG | 0600;
    info.st_size += bytes;
    info.st_mtim.tv_sec = ms / 1000;
    info.st_mtim.tv_nsec = (ms % 1000) * 1000000;
  }
};

class FileSettlingTest : public ::testing::Test {
 protected:
  int64_t now = kStartMs;  // the monotonic clock
  int64_t wallAhead = 0;   // how far the wall clock was set forward since
  FileSettling settling{{[this] { return now; }, [this] { return now + wallAhead; }}};
  GrowingFile file;
  FileWriters writers = FileWriters::kUnknown;  // what the system tells at each look

  // The writer's chunk at the current time, as the folder's events and the file show it.
  void Write(bool reported = true) {
    if (reported)
      settling.Note(kFolder, "memo.wav", IN_MODIFY);
    file.WrittenAt(now, 4096);
  }
  bool Settled() { return settling.IsSettled(kFolder, "memo.wav", file.info, writers); }
};

// Where the system cannot tell, a writer on this computer that holds its file open (as the
// folder's events tell) is never done, however long it pauses between chunks and however long it
// writes, until it closes the file; a pass that looks every half second (the 30-second pass among
// them) never takes it early. From the close, the file is done once it stood unchanged for the
// settle time.
TEST_F(FileSettlingTest, AFileHeldOpenByItsWriterIsDoneOnlyAfterItsClose) {
  struct Writer {
    const char* name;
    int64_t chunkEveryMs;
    int64_t writingMs;
  };
  const Writer writers[] = {
      {"chunks with pauses of 5 s, longer than the settle time", 5000, 15000},
      {"a 40-s writer in chunks of half a second", 500, 40000},
      {"a writer silent for 9 minutes", 9 * 60000, 9 * 60000},
  };
  for (const Writer& writer : writers) {
    SCOPED_TRACE(writer.name);
    settling.KeepOnly(kFolder, {});
    file = GrowingFile();
    const int64_t start = now;
    settling.Note(kFolder, "memo.wav", IN_CREATE);
    for (; now - start <= writer.writingMs; now += 100) {
      if ((now - start) % writer.chunkEveryMs == 0)
        Write();
      if ((now - start) % 500 == 0) {
        ASSERT_FALSE(Settled()) << "taken " << now - start << " ms into the writing";
      }
    }
    settling.Note(kFolder, "memo.wav", IN_CLOSE_WRITE);
    const int64_t closed = now;
    now = closed + kSettle - 1;
    EXPECT_FALSE(Settled()) << "taken before it stood unchanged for the settle time";
    now = closed + kSettle;
    EXPECT_TRUE(Settled());
  }
}

// Where the system cannot tell, a writer whose close is never reported (the reports were lost) is
// given up after kSilentWriterMs without a change, not kept for ever.
TEST_F(FileSettlingTest, AWriterSilentLongerThanAnyCopyPausesCountsAsGone) {
  settling.Note(kFolder, "memo.wav", IN_CREATE);
  Write();
  now += FileSettling::kSilentWriterMs - 1;
  EXPECT_FALSE(Settled());
  now += 1;
  EXPECT_TRUE(Settled());
}

// A file that the system says some process holds open for writing is never done, whatever the
// folder's events told or missed: here its writer opened it before the folder was watched (no
// event tells of it, its last piece is older than the settle time) and pauses 5 s between pieces,
// then stays silent far longer than kSilentWriterMs. The wait looks at it again only after
// kHeldLookAgainMs. Once no process holds it, it is done when it stood unchanged for the settle
// time, also when the events still tell of a writer whose close report was lost.
TEST_F(FileSettlingTest, AFileSomeProcessHoldsOpenForWritingIsNeverDone) {
  writers = FileWriters::kSome;
  file.WrittenAt(now - 4000, 160044);
  for (int piece = 2; piece <= 8; ++piece) {
    EXPECT_FALSE(Settled()) << "taken before piece " << piece;
    now += 5000;
    Write(false);
  }
  now += 3 * FileSettling::kSilentWriterMs;
  EXPECT_FALSE(Settled()) << "a silent writer that still holds the file counted as gone";
  EXPECT_EQ(settling.MsUntilDue(), FileSettling::kHeldLookAgainMs);
  writers = FileWriters::kNone;
  EXPECT_TRUE(Settled()) << "closed, and unchanged for half an hour";

  settling.Note(kFolder, "memo.wav", IN_MODIFY);
  Write();
  EXPECT_FALSE(Settled());
  now += kSettle;
  EXPECT_TRUE(Settled()) << "no process holds it: its lost close keeps it no longer";
}

// Deadlines run on the monotonic clock: a wall clock set forward by 10 minutes (a time server at
// boot, a resume) ends no writer's time, and one set back delays no file.
TEST_F(FileSettlingTest, AWallClockSetForwardOrBackMovesNoDeadline) {
  settling.Note(kFolder, "memo.wav", IN_CREATE);
  Write();
  now += 1000;
  wallAhead = FileSettling::kSilentWriterMs;
  EXPECT_FALSE(Settled()) << "the clock set forward made a held file count as gone";
  settling.Note(kFolder, "memo.wav", IN_CLOSE_WRITE);
  wallAhead = -FileSettling::kSilentWriterMs;
  now += kSettle;
  EXPECT_TRUE(Settled()) << "the clock set back delayed the intake";
}

// Without events (a writer on another computer), a file is done once the looks show it unchanged
// for the settle time: it changed last at its modification time where that lies after the last
// look and not in the future, else (a writer's clock running late or early) at the look that saw
// the change.
TEST_F(FileSettlingTest, WithoutEventsAFileIsDoneOnceItStoodUnchangedForTheSettleTime) {
  // Written long ago: done at the first look.
  file.WrittenAt(now - 3600 * 1000, 100);
  EXPECT_TRUE(Settled());

  // Grows between looks, the writer's clock running late: each look waits again.
  settling.KeepOnly(kFolder, {});
  file = GrowingFile();
  file.WrittenAt(now, 100);
  EXPECT_FALSE(Settled());
  for (int chunk = 0; chunk < 5; ++chunk) {
    now += kSettle + 500;
    Write(false);
    file.WrittenAt(now - 60000, 0);  // a clock a minute late
    EXPECT_FALSE(Settled()) << "chunk " << chunk;
  }
  now += kSettle - 1;
  EXPECT_FALSE(Settled());
  now += 1;
  EXPECT_TRUE(Settled());

  // Modified "in the future" by a clock running early: the settle time counts from the look.
  settling.KeepOnly(kFolder, {});
  file = GrowingFile();
  file.WrittenAt(now + 60000, 100);
  EXPECT_FALSE(Settled());
  now += kSettle;
  EXPECT_TRUE(Settled());
}

// The wait between passes learns when to look again: once the settle time after the last
// change of a file not held open, each change reported once; never while a writer holds it, nor
// after a file went away or was taken whole.
TEST_F(FileSettlingTest, TheWaitIsDueOnceAFileCanHaveSettled) {
  EXPECT_EQ(settling.MsUntilDue(), -1);
  settling.Note(kFolder, "memo.wav", IN_CREATE);
  Write();
  EXPECT_EQ(settling.MsUntilDue(), FileSettling::kSilentWriterMs) << "held open";
  now += 3000;
  settling.Note(kFolder, "memo.wav", IN_CLOSE_WRITE);
  EXPECT_EQ(settling.MsUntilDue(), kSettle);
  now += kSettle - 1;
  EXPECT_EQ(settling.TakeDue(), std::set<std::string>{});
  now += 1;
  EXPECT_EQ(settling.TakeDue(), std::set<std::string>{kFolder});
  EXPECT_EQ(settling.TakeDue(), std::set<std::string>{}) << "reported once";
  EXPECT_EQ(settling.MsUntilDue(), -1);

  // A pass that finds a file still settling has the wait look again when it can have settled.
  file.WrittenAt(now, 10);
  EXPECT_FALSE(Settled());
  EXPECT_EQ(settling.MsUntilDue(), kSettle);
  now += kSettle;
  EXPECT_TRUE(Settled());
  EXPECT_EQ(settling.MsUntilDue(), -1) << "taken whole, nothing to look at";

  // A file moved in whole settles from the move; one deleted or moved away is forgotten.
  settling.Note(kFolder, "moved.wav", IN_MOVED_TO);
  settling.Note(kFolder, "gone.wav", IN_MODIFY);
  settling.Note(kFolder, "gone.wav", IN_DELETE);
  EXPECT_EQ(settling.MsUntilDue(), kSettle);
  settling.Note(kFolder, "moved.wav", IN_MOVED_FROM);
  EXPECT_EQ(settling.MsUntilDue(), -1);

  // Lost reports: the writers are no longer known, and their files settle from now.
  settling.Note(kFolder, "memo.wav", IN_MODIFY);
  settling.ForgetWriters(kFolder);
  EXPECT_EQ(settling.MsUntilDue(), kSettle);
}

// Where the system cannot tell and no event tells of a writer (another user's recorder, which
// held the file open from before the folder was watched), a RIFF file whose sizes its recorder has
// not written yet is held as by a silent writer: past the settle time, until the silent writer's
// time has gone by without a change.
TEST_F(FileSettlingTest, ARiffFileWhoseSizesAreUnwrittenWaitsAsForASilentWriter) {
  writers = FileWriters::kUnknown;
  file.WrittenAt(now, 4096);
  const auto settled = [&] {
    return settling.IsSettled(kFolder, "memo.wav", file.info, writers, /*headerUnwritten=*/true);
  };
  EXPECT_FALSE(settled());
  now += 2 * kSettle;
  EXPECT_FALSE(settled()) << "taken with its sizes unwritten once the settle time was over";
  now += FileSettling::kSilentWriterMs;
  EXPECT_TRUE(settled()) << "kept beyond the silent writer's time";
}

// Which RIFF headers tell of a recorder still writing: sizes that do not reach the file's end.
TEST(RiffSizesUnwritten, SizesThatDoNotMatchTheFileTellOfAWriterStillAtWork) {
  const auto le32 = [](uint32_t value) {
    return std::string{char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
  };
  const std::string format = "fmt " + le32(16) + std::string(16, '\1');
  const std::string samples(400, '\2');
  struct Case {
    const char* name;
    std::string bytes;
    bool unwritten;
  };
  const Case cases[] = {
      {"whole", "RIFF" + le32(4 + 24 + 8 + 400) + "WAVE" + format + "data" + le32(400) + samples,
       false},
      {"no sizes yet", "RIFF" + le32(0) + "WAVE" + format + "data" + le32(0) + samples, true},
      {"streaming sizes",
       "RIFF" + le32(0xFFFFFFFF) + "WAVE" + format + "data" + le32(0xFFFFFFFF) + samples, true},
      {"data size only missing",
       "RIFF" + le32(4 + 24 + 8 + 400) + "WAVE" + format + "data" + le32(0) + samples, true},
      {"not RIFF", "ID3" + samples, false},
  };
  const std::string path = ::testing::TempDir() + "/riff-sizes.wav";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FILE* out = fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(fwrite(c.bytes.data(), 1, c.bytes.size(), out), c.bytes.size());
    fclose(out);
    EXPECT_EQ(RiffSizesUnwritten(path.c_str(), int64_t(c.bytes.size())), c.unwritten);
  }
  remove(path.c_str());
}

}  // namespace
