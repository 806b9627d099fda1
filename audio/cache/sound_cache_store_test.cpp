// Storing sources into cache entries.
#include <gtest/gtest.h>

#include <sys/file.h>

#include <string>
#include <vector>

#include "audio/cache/cached_aud_file_source.h"
#include "audio/cache/sound_cache.h"
#include "audio/cache/sound_cache_fixture_for_testing.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/child_lock_holder_for_testing.h"
#include "tests/support/fake_source.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/recording_wait_for_testing.h"

namespace tarvel::test {
namespace {

class StoreSourceTest : public SoundCacheTest {
 protected:
  LSoundSource Source(int64_t frames, uint8_t channels = 2) {
    return MakeSource<FakeSource>(32000, channels, frames);
  }
};

// Covers the whole round trip: rate, channel count, length and samples must all survive the store.
TEST_F(StoreSourceTest, StoredEntryReadsBackAsTheSource) {
  const uint16_t id = Cache().NewId();
  int64_t frames = 0;
  RecordingWaitForTesting wait;
  ASSERT_EQ(Cache().StoreSource(&wait, Source(20000), id, &frames), 0);
  EXPECT_EQ(frames, 20000);
  EXPECT_EQ(wait.log.rfind("status0:Process Audio;", 0), 0u) << wait.log;
  // The references taken by StoreSource and its sink are gone; the one from NewId remains.
  EXPECT_EQ(Cache().GetUseCountForTesting(id), 1);
  // 20000 frames make 78 full blocks and one of 32 frames, so 79 entries of 2 channels x 2 bytes.
  EXPECT_EQ(FileSize(EntryPath(id, kCacheGrfExtension)), 79 * 4);  // 256-frame blocks

  const std::string aud = EntryPath(id, kCacheAudExtension);
  LSoundSource back = OpenCachedAudFile(aud.c_str());
  ASSERT_EQ(back.GetStatus(), kSourceUsable);
  EXPECT_EQ(back.GetRate(), 32000);
  EXPECT_EQ(back.GetChannels(), 2);
  ASSERT_EQ(back->GetLength(), 20000);
  std::vector<float> samples(20000 * 2);
  // Two reads of 8192 frames and a last one of 3616.
  for (int64_t done = 0; done < 20000; done += 8192)
    back->Read(samples.data() + done * 2, std::min<int64_t>(8192, 20000 - done));
  // The stride checks 61 frames spread over the whole length, at changing offsets within the
  // overview blocks.
  for (int64_t f = 0; f < 20000; f += 331) {
    EXPECT_EQ(samples[f * 2], FakeSource::Value(f, 0));
    EXPECT_EQ(samples[f * 2 + 1], FakeSource::Value(f, 1));
  }
}

TEST_F(StoreSourceTest, TooLittleFreeSpaceFailsBeforeWriting) {
  const ScopedRestore freeSpace = Cache().SetFreeDiskSpaceForTesting(InjectedFreeBytes);
  const uint64_t needed = 20000 * 2 * 4 + LSoundCache::kStoreReserveBytes;
  // The store refuses only when free space is below the need, so one byte less must fail and the
  // exact amount, set further down, must pass.
  g_freeBytes = needed - 1;
  const uint16_t id = Cache().NewId();
  int64_t frames = -1;
  EXPECT_EQ(Cache().StoreSource(nullptr, Source(20000), id, &frames), 2);
  // The refusal comes before a sink exists, so nothing stores a frame count.
  EXPECT_EQ(frames, -1);
  EXPECT_EQ(FileSize(EntryPath(id, kCacheAudExtension)), 0);  // only NewId's claim
  EXPECT_FALSE(Exists(EntryPath(id, kCacheGrfExtension)));
  EXPECT_FALSE(Exists(EntryPath(id, kCacheAudInfoExtension)));

  // The same id still works: the refused store returned before it touched the claim or the count.
  g_freeBytes = needed;
  EXPECT_EQ(Cache().StoreSource(nullptr, Source(20000), id, &frames), 0);
  EXPECT_EQ(frames, 20000);
}

TEST_F(StoreSourceTest, ShortWriteFails) {
  const uint16_t id = Cache().NewId();
  // The audio needs 100000 x 2 x 4 = 800000 bytes, eight times the limit.
  FileSizeLimitForTesting limit(100000);
  EXPECT_EQ(Cache().StoreSource(nullptr, Source(100000), id, nullptr), 2);
}

TEST_F(StoreSourceTest, FailedCloseFailsAfterTheAudioWasWritten) {
  const uint16_t id = Cache().NewId();
  // Another process holds the description: the entry cannot be closed.
  ChildLockHolderForTesting holder(EntryPath(id, kCacheAudInfoExtension), LOCK_SH);
  ASSERT_TRUE(holder.holding());
  int64_t frames = 0;
  EXPECT_EQ(Cache().StoreSource(nullptr, Source(5000), id, &frames), 2);
  // The count is stored before the description is opened, so it reaches the caller although the
  // store fails.
  EXPECT_EQ(frames, 5000);
  EXPECT_EQ(FileSize(EntryPath(id, kCacheAudExtension)), 5000 * 2 * 4);
}

TEST_F(StoreSourceTest, NoIdAndFailingSourceFail) {
  EXPECT_EQ(Cache().StoreSource(nullptr, Source(100), kCacheNoId, nullptr), 2);
  EXPECT_EQ(Cache().StoreSource(nullptr, Source(100), kCacheSilenceId, nullptr), 2);
  // The raw pointer is kept only to set the status before Adopt takes the source over.
  auto* broken = new FakeSource(32000, 1, 100);
  broken->SetStatus(kSourceBadFormat);
  EXPECT_EQ(Cache().StoreSource(nullptr, LSoundSource::Adopt(broken), Cache().NewId(), nullptr), 2);
}

// Cancelling gives 1, which keeps it apart from the 2 that stands for failure.
TEST_F(StoreSourceTest, CancelledStoreReportsOne) {
  RecordingWaitForTesting wait;
  wait.cancelled = true;
  EXPECT_EQ(Cache().StoreSource(&wait, Source(100), Cache().NewId(), nullptr), 1);
}

}  // namespace
}  // namespace tarvel::test
