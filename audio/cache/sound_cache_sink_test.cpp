#include "audio/cache/sound_cache_sink.h"

#include <gtest/gtest.h>

#include <sys/file.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "audio/cache/sound_cache_fixture_for_testing.h"
#include "audio/stream/sound_sink.h"
#include "core/chunks/chunk_iterator.h"
#include "core/chunks/tagged_chunk_reader.h"
#include "tests/support/child_lock_holder_for_testing.h"
#include "tests/support/file_size_limit.h"

namespace tarvel::test {
namespace {

using CacheSinkTest = SoundCacheTest;

TEST_F(CacheSinkTest, ThreeHundredStereoFramesMakeTheThreeFiles) {
  const uint16_t id = Cache().NewId();
  std::vector<float> samples(600);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = (i % 2 ? -1.0f : 1.0f) * float(i) / 1024.0f;
  int64_t frames = -1;
  {
    LSoundSink sink = MakeSink<LSoundCacheSink>(22050, 2, id, &frames);
    ASSERT_FALSE(sink->HasError());
    // Across the overview block boundary at 256 frames.
    sink->Write(samples.data(), 200);
    sink->Write(samples.data() + 400, 100);
    EXPECT_EQ(frames, -1);  // stored at close
    EXPECT_TRUE(FinishSink(sink));
  }
  EXPECT_EQ(frames, 300);
  EXPECT_EQ(Cache().GetUseCountForTesting(id), 1);  // the sink's reference is gone again

  std::vector<uint8_t> aud = ReadFileBytes(EntryPath(id, kCacheAudExtension));
  ASSERT_EQ(aud.size(), 2400u);
  EXPECT_EQ(memcmp(aud.data(), samples.data(), aud.size()), 0);

  // Block 1 holds frames 0..255, block 2 frames 256..299; left samples are positive, right ones
  // negative: 510/1024 and 511/1024 x 255 truncate to 127, 598/1024 to 148, 599/1024 to 149.
  EXPECT_EQ(ReadFileBytes(EntryPath(id, kCacheGrfExtension)),
            (std::vector<uint8_t>{127, 0, 0, 127, 148, 0, 0, 149}));

  // The description: type 43, flags 1, exactly the records 16 and 17.
  int fd = open(EntryPath(id, kCacheAudInfoExtension).c_str(), O_RDONLY);
  ASSERT_NE(fd, -1);
  LTaggedChunkReader reader;
  ASSERT_TRUE(reader.Open(fd, kAudInfoFileType));
  EXPECT_EQ(reader.FileFlags(), 1);
  std::vector<std::pair<uint16_t, uint32_t>> records;
  for (ChunkIterator it(reader); it.Valid(); it.Advance())
    records.emplace_back(it.Current().tag, it.ReadU32());
  close(fd);
  EXPECT_EQ(records, (std::vector<std::pair<uint16_t, uint32_t>>{{16, 22050}, {17, 2}}));
}

TEST(CacheSinkPeakBytes, EncodeBlockExtremes) {
  struct Case {
    float value;
    uint8_t peak;
    uint8_t negative;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {0.0f, 0, 0},    {0.001f, 1, 1},    {-0.001f, 1, 1},
      {1.5f, 255, 0},  {-1.5f, 1, 255},   {1.0f, 255, 0},
      {-1.0f, 1, 255}, {0.5f, 127, 1},    {-0.5f, 1, 127},
      {nan, 1, 1},     {0.9999f, 254, 1}, {-std::numeric_limits<float>::infinity(), 1, 255},
  };
  for (const Case& c : cases) {
    // The peak byte encodes a maximum (>= 0 in use), the negative byte a minimum (<= 0 in use);
    // values of the other sign still give a defined byte.
    if (!(c.value < 0.0f)) {
      EXPECT_EQ(LSoundCacheSink::PeakByte(c.value), c.peak) << c.value;
    }
    if (!(c.value > 0.0f)) {
      EXPECT_EQ(LSoundCacheSink::NegativePeakByte(c.value), c.negative) << c.value;
    }
  }
}

TEST_F(CacheSinkTest, OverviewOfQuietLoudAndSilentBlocks) {
  const uint16_t id = Cache().NewId();
  std::vector<float> mono(3 * 256, 0.0f);
  mono[10] = 0.001f;     // block 1: peak 1, no negative part
  mono[256 + 3] = 1.5f;  // block 2: clipped both ways
  mono[256 + 4] = -1.5f;
  {
    LSoundSink sink = MakeSink<LSoundCacheSink>(8000, 1, id, nullptr);
    sink->Write(mono.data(), int64_t(mono.size()));
    EXPECT_TRUE(FinishSink(sink));
  }
  EXPECT_EQ(ReadFileBytes(EntryPath(id, kCacheGrfExtension)),
            (std::vector<uint8_t>{1, 0, 255, 255, 0, 0}));
}

TEST_F(CacheSinkTest, EntryLockedByAnotherProcessIsRefusedAndItsDescriptionKept) {
  const uint16_t id = 7;
  AudInfoRecordsForTesting records;
  records.rateHz = 16000;
  WriteEntry(id, {0.25f}, records);
  const std::vector<uint8_t> description = ReadFileBytes(EntryPath(id, kCacheAudInfoExtension));
  ChildLockHolderForTesting holder(EntryPath(id, kCacheAudExtension), LOCK_SH);
  ASSERT_TRUE(holder.holding());
  {
    LSoundSink sink = MakeSink<LSoundCacheSink>(44100, 2, id, nullptr);
    EXPECT_TRUE(sink->HasError());
    const float frame[2] = {0.5f, 0.5f};
    sink->Write(frame, 1);
    EXPECT_FALSE(FinishSink(sink));
  }
  // The other process's files are untouched: not emptied before the lock, not redescribed.
  EXPECT_EQ(FileSize(EntryPath(id, kCacheAudExtension)), 4);
  EXPECT_EQ(ReadFileBytes(EntryPath(id, kCacheAudInfoExtension)), description);
}

TEST_F(CacheSinkTest, ShortWriteSetsTheErrorFlag) {
  const uint16_t id = Cache().NewId();
  std::vector<float> block(8192 * 2, 0.125f);
  LSoundSink sink = MakeSink<LSoundCacheSink>(44100, 2, id, nullptr);
  {
    FileSizeLimitForTesting limit(10000);
    sink->Write(block.data(), 8192);
  }
  EXPECT_TRUE(sink->HasError());
  EXPECT_FALSE(FinishSink(sink));
}

}  // namespace
}  // namespace tarvel::test
