/*
 * Tests the block list and the sources that play it against real cache entries. Entries are filled
 * with samples that tell their own id and frame, so a wrong block or offset shows up as a wrong
 * number. Other tests watch the cache's use counts to prove that copies, sources and deleted
 * blocks take and release their references, and compare chains as text after edits.
 */
#include "audio/cache/cache_block_list.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/cache/cache_block_list_source.h"
#include "audio/cache/cache_block_reader.h"
#include "audio/cache/cache_block_source.h"
#include "audio/cache/cached_aud_file_source.h"
#include "audio/cache/render_stream_to_sink.h"
#include "audio/cache/sound_cache_fixture_for_testing.h"
#include "audio/stream/null_sink.h"

namespace tarvel::test {
namespace {

// Entry `id` holds `frames` stereo frames: left = id x 1000 + frame, right = its negative.
float Left(uint16_t id, int64_t frame) {
  // The values stay whole and small, at most 11999 for frame 3999 of entry 8, so a float holds
  // them exactly and they can be compared with ==.
  return float(id * 1000 + frame);
}

class CacheBlockListTest : public SoundCacheTest {
 protected:
  void WriteNumberedEntry(uint16_t id, int64_t frames) {
    std::vector<float> samples;
    for (int64_t f = 0; f < frames; ++f) {
      samples.push_back(Left(id, f));
      samples.push_back(-Left(id, f));
    }
    AudInfoRecordsForTesting r;
    r.rateHz = 8000;
    r.channels = 2;
    WriteEntry(id, samples, r);
  }
  static std::vector<float> ReadFrames(LSoundSource& source, int64_t frames) {
    // Filled with a value no entry contains, so a sample that Read leaves untouched fails the
    // comparison.
    std::vector<float> out(size_t(frames) * source.GetChannels(), -12345.0f);
    source->Read(out.data(), frames);
    return out;
  }
};

// Three blocks: entry 1 frames 10..109, entry 2 frames 0..49, entry 3 frames 5..44.
TEST_F(CacheBlockListTest, SeeksBackAndForthAndReadsAcrossBlocks) {
  WriteNumberedEntry(1, 200);
  WriteNumberedEntry(2, 50);
  WriteNumberedEntry(3, 60);
  CacheBlockList list;
  list.rateHz = 8000;
  list.channels = 2;
  CacheBlock* third = new CacheBlock(3, 40, 1.0f, 5);
  CacheBlock* first = new CacheBlock(1, 100, 1.0f, 10);
  // The three insertions cover an empty list, a position at the head and a position further down
  // the chain, and leave the blocks in the order 1, 2, 3.
  list.InsertBefore(third, nullptr);
  list.InsertBefore(first, third);
  list.InsertBefore(new CacheBlock(2, 50, 1.0f, 0), third);
  EXPECT_EQ(list.GetTotalLength(), 190);

  LSoundSource source = MakeSource<CacheBlockListSource>(list);
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  ASSERT_EQ(source->GetLength(), 190);

  // Block 1 covers frames 0 to 99, so 120 is frame 20 of block 2 and the first left sample is
  // 2020.
  source->Seek(120);  // inside block 2
  std::vector<float> got = ReadFrames(source, 5);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(got[i * 2], Left(2, 20 + i));
  EXPECT_EQ(source->GetPosition(), 125);

  // Block 2 begins at 100, after the target, so this seek has to rewind to the first block.
  source->Seek(30);  // back into block 1, then across both boundaries and past the end
  got = ReadFrames(source, 180);
  // Reading 180 frames from 30 ends at 210, which is 20 frames past the end of the list.
  for (int64_t p = 30; p < 210; ++p) {
    const size_t at = size_t(p - 30) * 2;
    float want = 0.0f;
    if (p < 100)
      want = Left(1, p + 10);
    else if (p < 150)
      want = Left(2, p - 100);
    else if (p < 190)
      want = Left(3, p - 150 + 5);
    ASSERT_EQ(got[at], want) << "frame " << p;
    ASSERT_EQ(got[at + 1], -want) << "frame " << p;
  }
}

TEST_F(CacheBlockListTest, BlocksHoldReferencesAndCopiesAreDeep) {
  WriteNumberedEntry(4, 10);
  CacheBlockList list;
  CacheBlock* block = new CacheBlock(4, 10, 1.0f, 0);
  const uint8_t note[3] = {1, 2, 3};
  ASSERT_TRUE(AppendPreparedChunk(block->attachments, 9, 1, note, 3, 0));
  list.InsertBefore(block, nullptr);
  // Goes in at the head, so the block of entry 4 is now second; hence Head()->next below.
  list.InsertBefore(new CacheBlock(kCacheSilenceId, 5, 1.0f, 0), nullptr);
  list.flag = 1;
  EXPECT_EQ(Cache().GetUseCountForTesting(4), 1);
  {
    CacheBlockList copy(list);
    EXPECT_EQ(Cache().GetUseCountForTesting(4), 2);
    EXPECT_EQ(copy.flag, 0);
    const CacheBlock* copied = copy.Head()->next;
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied->attachments.head, nullptr);
    EXPECT_NE(copied->attachments.head, block->attachments.head);
    EXPECT_EQ(memcmp(copied->attachments.head->data, note, 3), 0);
    LSoundSource source = MakeSource<CacheBlockListSource>(copy);
    // The original list, the copy and the source's own copy hold one reference each.
    EXPECT_EQ(Cache().GetUseCountForTesting(4), 3);
  }
  EXPECT_EQ(Cache().GetUseCountForTesting(4), 1);
  // Passes a node of the list itself, which must be copied before the chain is cleared. The count
  // stays at 1 because the new block's reference replaces the old one's.
  list.SetSingleBlock(*list.Head()->next, 16000, 1);
  EXPECT_EQ(list.GetTotalLength(), 10);
  EXPECT_EQ(Cache().GetUseCountForTesting(4), 1);
  EXPECT_TRUE(EntryExists(4));
  list.ClearBlocks();
  EXPECT_TRUE(EntryGone(4));  // the last reference went with the block
}

TEST_F(CacheBlockListTest, EmptyListAndSilenceBlocks) {
  CacheBlockList empty;
  LSoundSource none = MakeSource<CacheBlockListSource>(empty);
  EXPECT_EQ(none.GetStatus(), kSourceSilent);
  EXPECT_EQ(none->GetLength(), 0);

  CacheBlockList quiet;
  // Silence needs no entry on disk, so none is written.
  quiet.InsertBefore(new CacheBlock(kCacheSilenceId, 3000, 1.0f, 0), nullptr);
  LSoundSource source = MakeSource<CacheBlockListSource>(quiet);
  ASSERT_EQ(source->GetLength(), 3000);
  std::vector<float> got = ReadFrames(source, 3000);
  EXPECT_EQ(got, std::vector<float>(3000, 0.0f));
  EXPECT_EQ(source->GetPosition(), 3000);
}

TEST_F(CacheBlockListTest, BlockGainHalvesOrKeepsSamplesBitForBit) {
  // A signaling NaN: arithmetic on it would normally set its quiet bit, so it comes through
  // unchanged only if unity gain copies the bits.
  uint32_t signalingNan = 0x7F800001;
  float odd[4] = {0.75f, -0.0f, 1e-40f, 0.0f};
  // Copied as bytes, since passing it through float operations could change it.
  memcpy(&odd[3], &signalingNan, 4);
  WriteEntry(5, {odd[0], odd[1], odd[2], odd[3]});
  const std::string path = EntryPath(5, kCacheAudExtension);
  {
    LSoundSource unity = MakeSource<CacheBlockReader>(8000, 1, path.c_str(), 1.0f);
    std::vector<float> got = ReadFrames(unity, 4);
    // Compared as bytes, because a NaN is not equal to itself and == does not tell -0.0 from 0.0.
    EXPECT_EQ(memcmp(got.data(), odd, sizeof odd), 0);
  }
  LSoundSource half = MakeSource<CacheBlockReader>(8000, 1, path.c_str(), 0.5f);
  std::vector<float> got = ReadFrames(half, 2);
  EXPECT_EQ(got[0], 0.375f);
  // Half of -0.0 is still -0.0, which compares equal to 0.0.
  EXPECT_EQ(got[1], 0.0f);

  CacheBlock block(5, 2, 0.5f, 0);
  LSoundSource viaBlock = MakeSource<CacheBlockSource>(block, 8000, 1);
  got = ReadFrames(viaBlock, 1);
  EXPECT_EQ(got[0], 0.375f);
}

TEST_F(CacheBlockListTest, OpenCachedAudFileNeedsItsDescription) {
  WriteNumberedEntry(6, 20);
  const std::string aud = EntryPath(6, kCacheAudExtension);
  const std::string info = EntryPath(6, kCacheAudInfoExtension);

  LSoundSource ok = OpenCachedAudFile(aud.c_str());
  EXPECT_EQ(ok.GetStatus(), kSourceUsable);
  EXPECT_EQ(ok.GetRate(), 8000);

  AudInfoRecordsForTesting noChannels;
  noChannels.writeChannels = false;
  ASSERT_TRUE(WriteAudInfoForTesting(info, noChannels));
  EXPECT_EQ(OpenCachedAudFile(aud.c_str()).GetStatus(), kSourceNoCacheInfo);
  AudInfoRecordsForTesting channel256;
  // 256 is 0x100, so its low byte is 0 and the file counts as having no channels.
  channel256.channels = 256;  // only the low byte counts
  ASSERT_TRUE(WriteAudInfoForTesting(info, channel256));
  EXPECT_EQ(OpenCachedAudFile(aud.c_str()).GetStatus(), kSourceNoCacheInfo);
  unlink(info.c_str());
  EXPECT_EQ(OpenCachedAudFile(aud.c_str()).GetStatus(), kSourceNoCacheInfo);

  // With the description valid again, only the audio file is missing, and the status differs from
  // the cases above.
  ASSERT_TRUE(WriteAudInfoForTesting(info, {}));
  unlink(aud.c_str());
  LSoundSource missing = OpenCachedAudFile(aud.c_str());
  EXPECT_EQ(missing.GetStatus(), kSourceCannotOpen);
  EXPECT_EQ(ReadFrames(missing, 3), std::vector<float>(3, 0.0f));
}

TEST_F(CacheBlockListTest, CachedFileReadsSilenceAroundItsData) {
  WriteNumberedEntry(7, 10);
  const std::string aud = EntryPath(7, kCacheAudExtension);
  LSoundSource source = OpenCachedAudFile(aud.c_str());
  ASSERT_EQ(source->GetLength(), 10);
  // Positions before the data are allowed. Six frames from -3 end at 3, and with two samples per
  // frame the entry's frame 0 lands at index 6.
  source->Seek(-3);
  std::vector<float> got = ReadFrames(source, 6);  // 3 silent frames, then frames 0..2
  EXPECT_EQ(got[0], 0.0f);
  EXPECT_EQ(got[4], 0.0f);
  EXPECT_EQ(got[6], Left(7, 0));
  EXPECT_EQ(got[10], Left(7, 2));
  EXPECT_EQ(source->GetPosition(), 3);

  // Five frames from 8 move the position to 13 although the entry has only 10: it counts the
  // silence too.
  source->Seek(8);  // the last two frames, then silence
  got = ReadFrames(source, 5);
  EXPECT_EQ(got[0], Left(7, 8));
  EXPECT_EQ(got[2], Left(7, 9));
  EXPECT_EQ(got[4], 0.0f);
  EXPECT_EQ(got[9], 0.0f);
  EXPECT_EQ(source->GetPosition(), 13);
  source->Seek(12);
  EXPECT_EQ(source->GetPosition(), 12);
  EXPECT_EQ(ReadFrames(source, 1), std::vector<float>(2, 0.0f));
}

TEST_F(CacheBlockListTest, FileThatShrankReadsZerosAndFailsTheCopy) {
  WriteNumberedEntry(8, 4000);
  const std::string aud = EntryPath(8, kCacheAudExtension);
  LSoundSource source = OpenCachedAudFile(aud.c_str());
  ASSERT_EQ(source->GetLength(), 4000);
  // A stereo frame takes 8 bytes, so the 8004 bytes left hold 1000 whole frames and only the left
  // sample of the next.
  ASSERT_EQ(truncate(aud.c_str(), 1000 * 8 + 4), 0);  // half a frame after frame 999
  std::vector<float> got = ReadFrames(source, 1002);
  EXPECT_EQ(got[999 * 2], Left(8, 999));
  // The left sample of this frame is still on disk, but a frame cut in half reads as zeros.
  EXPECT_EQ(got[1000 * 2], 0.0f);
  EXPECT_EQ(got[1001 * 2], 0.0f);
  EXPECT_EQ(source.GetStatus(), kSourceBadFormat);

  LSoundSource again = OpenCachedAudFile(aud.c_str());
  // Cut after opening, so the source still expects the frames it found then and the copy runs into
  // the missing data.
  ASSERT_EQ(truncate(aud.c_str(), 0), 0);
  RenderStreamParams params;
  params.source = again;
  params.sink = MakeSink<LNullSink>(8000, 2, -1);
  EXPECT_EQ(RenderStreamToSink(nullptr, params), 2);
}

// Blocks of a list as "id:length@start" texts (silence as "-:length").
std::vector<std::string> Describe(const CacheBlockList& list) {
  std::vector<std::string> out;
  for (const CacheBlock* b = list.Head(); b; b = b->next) {
    out.push_back(b->id == kCacheSilenceId
                      ? "-:" + std::to_string(b->lengthFrames)
                      : std::to_string(b->id) + ":" + std::to_string(b->lengthFrames) + "@" +
                            std::to_string(b->startFrame));
  }
  return out;
}

TEST_F(CacheBlockListTest, InsertClipSplitsPadsAndShifts) {
  CacheBlockList clip;
  clip.Append(new CacheBlock(7, 30, 1.0f, 0));
  clip.Append(new CacheBlock(8, 5, 1.0f, 2));
  // Starts 0, 100 and 150 lie on block edges and split nothing. 40 splits the first block into 40
  // and 60 frames, 170 is 20 past the 150-frame end, and -25 puts 25 frames of silence after the
  // clip.
  struct Case {
    int64_t start;
    std::vector<std::string> blocks;
  };
  // The track holds 1:100@0 and 2:50@10.
  const Case cases[] = {
      {0, {"7:30@0", "8:5@2", "1:100@0", "2:50@10"}},
      {40, {"1:40@0", "7:30@0", "8:5@2", "1:60@40", "2:50@10"}},
      {100, {"1:100@0", "7:30@0", "8:5@2", "2:50@10"}},
      {150, {"1:100@0", "2:50@10", "7:30@0", "8:5@2"}},
      {170, {"1:100@0", "2:50@10", "-:20", "7:30@0", "8:5@2"}},
      {-25, {"7:30@0", "8:5@2", "-:25", "1:100@0", "2:50@10"}},
  };
  // InsertClip edits the track in place, so each case builds a fresh one.
  for (const Case& c : cases) {
    CacheBlockList track;
    track.Append(new CacheBlock(1, 100, 1.0f, 0));
    track.Append(new CacheBlock(2, 50, 1.0f, 10));
    track.InsertClip(c.start, clip);
    EXPECT_EQ(Describe(track), c.blocks) << c.start;
  }
  // An empty track: silence up to the start.
  CacheBlockList empty;
  // With no block to walk past, the whole start becomes the length of the silence block.
  empty.InsertClip(44100, clip);
  EXPECT_EQ(Describe(empty), (std::vector<std::string>{"-:44100", "7:30@0", "8:5@2"}));
  // Every copy holds a reference of its own: here the clip's and the empty track's.
  EXPECT_EQ(Cache().GetUseCountForTesting(7), 2);
}

}  // namespace
}  // namespace tarvel::test
