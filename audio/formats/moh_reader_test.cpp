// Message-on-hold files built by hand: segments played back to back, the two coding modes, the
// check byte, and private temporary files under concurrent opens.

#include "audio/formats/moh_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "audio/formats/moh_decoder.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/folder_entries.h"
#include "tests/support/msb_bit_writer.h"
#include "tests/support/reader_test_support.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

// One segment: its codes (each group of eight shares `width`), the mode and whether its check
// byte is right.
struct Segment {
  std::vector<int32_t> codes;
  // Codes are signed and must fit the width: 6 bits hold -32 to 31.
  int32_t width = 6;
  bool negativeCount = false;
  bool goodCheck = true;
};

// Packs the codes the way DecodeMohSegment takes them: a 4-bit width before each group of eight,
// then the codes, then the check byte on its own. The last group may be short.
std::vector<uint8_t> EncodeSegment(const Segment& segment) {
  MsbBitWriter packer;
  for (size_t i = 0; i < segment.codes.size(); ++i) {
    if (i % 8 == 0)
      packer.Put(uint32_t(segment.width), 4);
    // Codes are stored with an offset of half the range: at width 6, -32 becomes 0 and 31 becomes
    // 63.
    packer.Put(uint32_t(segment.codes[i] + (1 << (segment.width - 1))), segment.width);
  }
  // The same start value as MohSegmentState::byteSum; the sum covers the packed bytes but not the
  // check byte.
  uint32_t sum = 125;
  for (uint8_t b : packer.Bytes())
    sum = (sum + b) & 0xFF;
  std::vector<uint8_t> bytes = packer.Bytes();
  // One more than the sum never matches, even when 255 wraps to 0.
  bytes.push_back(uint8_t(segment.goodCheck ? sum : sum + 1));
  return bytes;
}

// The header is 4 + 4 + 14 = 22 bytes. The reader has to jump over the `skipped` filler bytes
// after it, or it would take 0xEE bytes for a segment record.
std::vector<uint8_t> BuildMoh(const std::vector<Segment>& segments, uint32_t skipped = 5) {
  ByteWriter file;
  file.Text("MOH1").LE32(skipped);
  for (int i = 0; i < 14; ++i)
    file.U8(0);
  for (uint32_t i = 0; i < skipped; ++i)
    file.U8(0xEE);
  for (const Segment& s : segments) {
    const int32_t count = int32_t(s.codes.size());
    // A 12-byte record with the sample count at offset 4; a negative count selects the second
    // mode.
    file.LE32(0).LE32(uint32_t(s.negativeCount ? -count : count)).LE32(0);
    file.Bytes(EncodeSegment(s));
  }
  return file.Get();
}

// The predictor as the format defines it, in 64-bit arithmetic, for comparison.
std::vector<int16_t> Reference(const Segment& s) {
  int64_t p0 = 0, p1 = 0, p2 = 0, p3 = 0;
  std::vector<int16_t> out;
  for (int32_t c : s.codes) {
    const int64_t d = 24 * int64_t(c);
    const int64_t n1 = int16_t(p1 + d * p0 / (int64_t(c) * c + p0 * p0 + 1));
    const int64_t n3 = int16_t(p3 + d * p2 / (int64_t(c) * c + p2 * p2 + 1));
    // Uses p0 to p3 as they were before this code, so it has to come before the assignments below.
    const int64_t q = ((p0 * p1 + (p3 - p1) * p2 + 128) >> 8) + c;
    p2 = p0;
    p1 = n1;
    p3 = n3;
    if (!s.negativeCount) {
      // The first mode keeps 8 bits: 130 wraps to -126, which gives the sample -16128.
      p0 = int8_t(q);
      out.push_back(int16_t(p0 * 128));
    } else {
      p0 = int16_t(q);
      // The product wraps to 16 bits: 3000 * 16 = 48000 becomes -17536.
      out.push_back(int16_t(p0 * 16));
    }
  }
  return out;
}

// Repeatable pseudo-random codes over the full range of the width. They come from the upper half
// of x because the low bits of such a generator repeat after short periods.
std::vector<int32_t> Codes(int count, int32_t width, uint32_t seed) {
  std::vector<int32_t> codes;
  uint32_t x = seed;
  for (int i = 0; i < count; ++i) {
    x = x * 1103515245u + 12345u;
    codes.push_back(int32_t((x >> 16) % (1u << width)) - (1 << (width - 1)));
  }
  return codes;
}

std::vector<std::string> CachesFolderEntries() {
  return FolderEntries(CachesFolderPath());
}

std::vector<int16_t> ReadAll(const LSoundSource& source) {
  std::vector<float> frames = ReadFrames(source, source->GetLength(), 1000);
  std::vector<int16_t> samples;
  // Rounds because truncation would turn a value just below a whole number into the wrong sample.
  for (float f : frames)
    samples.push_back(int16_t(std::lround(f * 32767.0f)));
  return samples;
}

TEST(MohReader, SegmentsPlayBackToBackInTheirModes) {
  // 4096 samples are written during decoding and the other 904 by the final flush.
  Segment first{Codes(5000, 6, 1), 6, false, true};  // more than one output block
  Segment second{Codes(37, 9, 2), 9, true, true};    // a negative count: the second mode
  std::string path = TempPath("hold.moh");
  ASSERT_TRUE(WriteFileBytes(path, BuildMoh({first, second})));
  LSoundSource source = OpenMohFile(path.c_str());
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  EXPECT_EQ(source.GetRate(), 11025);
  EXPECT_EQ(source.GetChannels(), 1);
  EXPECT_EQ(source->GetLength(), 5037);
  std::vector<int16_t> expected = Reference(first);
  std::vector<int16_t> tail = Reference(second);
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(ReadAll(source), expected);
  // With the predictor still empty, the first samples are the codes themselves, scaled.
  EXPECT_EQ(expected[0], first.codes[0] * 128);
  // Index 5000 is the first sample of the second segment, so this also shows that the predictor
  // starts anew there: with p0 to p3 at 0, (0 + 128) >> 8 adds nothing to the code.
  EXPECT_EQ(expected[5000], second.codes[0] * 16);
}

TEST(MohReader, BadCheckByteEndsTheWalkAfterItsSegment) {
  Segment good{Codes(100, 5, 3), 5, false, true};
  Segment bad{Codes(60, 4, 4), 4, false, false};
  std::string path = TempPath("hold.moh");
  // The third segment is intact but must not be heard: 100 + 60 = 160 samples.
  ASSERT_TRUE(WriteFileBytes(path, BuildMoh({good, bad, good})));
  LSoundSource source = OpenMohFile(path.c_str());
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  EXPECT_EQ(source->GetLength(), 160);

  // A file cut inside a segment keeps what was decoded; an empty walk gives an empty source.
  std::vector<uint8_t> bytes = BuildMoh({good});
  // The segment takes 552 bits, so 69 bytes and the check byte. The 50 bytes left hold nine groups
  // of 44 bits and one more width, which makes 72 samples.
  bytes.resize(bytes.size() - 20);
  ASSERT_TRUE(WriteFileBytes(path, bytes));
  source = OpenMohFile(path.c_str());
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  EXPECT_GT(source->GetLength(), 50);
  EXPECT_LT(source->GetLength(), 100);
  // With no segments the first record read comes up short, and the walk ends before a segment file
  // is made.
  ASSERT_TRUE(WriteFileBytes(path, BuildMoh({})));
  source = OpenMohFile(path.c_str());
  EXPECT_EQ(source.GetStatus(), kSourceUsable);
  EXPECT_EQ(source->GetLength(), 0);

  // A short header is corrupt; a missing file cannot be opened.
  ASSERT_TRUE(WriteFileBytes(path, std::vector<uint8_t>(21, 0)));
  EXPECT_EQ(OpenMohFile(path.c_str()).GetStatus(), kSourceBadFormat);
  EXPECT_EQ(OpenMohFile(TempPath("none.moh").c_str()).GetStatus(), kSourceCannotOpen);
  // Lets go of the last source, whose folder would otherwise still be there; the failed opens must
  // have left none either.
  source.Reset();
  EXPECT_TRUE(CachesFolderEntries().empty());
}

TEST(MohReader, DecoderTakesBytesAsTheyCome) {
  // Fed one byte at a time, the decoder gives what it gives on the whole segment.
  Segment s{Codes(300, 7, 5), 7, true, true};
  std::vector<uint8_t> bytes = EncodeSegment(s);
  std::string whole = TempPath("whole.raw");
  std::string pieces = TempPath("pieces.raw");
  int fd = open(whole.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The decoder is fed without a segment record, so the count goes straight to the constructor; it
  // has to agree with the 300 codes in the second mode.
  MohSegmentState a(-300);
  EXPECT_EQ(DecodeMohSegment(&a, bytes.data(), int64_t(bytes.size()), fd), int64_t(bytes.size()));
  FlushMohSegment(&a, fd);
  close(fd);
  EXPECT_TRUE(a.done);
  EXPECT_FALSE(a.checkFailed);
  fd = open(pieces.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  MohSegmentState b(-300);
  // Each call has to use its byte even when that completes no 7-bit code; the bits wait in the
  // state for the next call.
  for (size_t i = 0; i < bytes.size(); ++i)
    EXPECT_EQ(DecodeMohSegment(&b, bytes.data() + i, 1, fd), 1);
  FlushMohSegment(&b, fd);
  close(fd);
  EXPECT_TRUE(b.done);
  EXPECT_EQ(ReadFileBytes(whole), ReadFileBytes(pieces));
  // 300 samples of two bytes. They are fewer than the 4096 buffered, so nothing reaches the file
  // before FlushMohSegment.
  EXPECT_EQ(ReadFileBytes(whole).size(), 600u);

  // The largest negative count is taken whole; width 0 gives code 0.
  MohSegmentState huge(INT32_MIN);
  // 2147483648 does not fit in 32 bits, so the count has to be widened before it is negated.
  EXPECT_EQ(huge.samplesLeft, int64_t(1) << 31);
  EXPECT_EQ(huge.mode, kMohSecondMode);
}

TEST(MohReader, ConcurrentOpensKeepTheirSegmentsApart) {
  Segment a{Codes(3000, 6, 7), 6, false, true};
  Segment b{Codes(2000, 8, 8), 8, true, true};
  std::string pathA = TempPath("a.moh");
  std::string pathB = TempPath("b.moh");
  ASSERT_TRUE(WriteFileBytes(pathA, BuildMoh({a, b})));
  // The same segments in reverse order. Both files number their segments 0 and 1, so a shared
  // folder would show up as wrong samples.
  ASSERT_TRUE(WriteFileBytes(pathB, BuildMoh({b, a})));
  std::vector<int16_t> expectA = Reference(a);
  std::vector<int16_t> refB = Reference(b);
  std::vector<int16_t> expectB = refB;
  expectA.insert(expectA.end(), refB.begin(), refB.end());
  std::vector<int16_t> refA = Reference(a);
  expectB.insert(expectB.end(), refA.begin(), refA.end());

  // Sized before the threads start: each thread then assigns only its own elements, and the vector
  // never reallocates under them.
  std::vector<LSoundSource> sources(20);
  // One thread takes the even and one the odd places. With i % 4 < 2 choosing the file, each
  // thread opens both files in turn, so the same file can be open in both at once.
  auto open = [&](int first) {
    for (int i = first; i < 20; i += 2)
      sources[i] = OpenMohFile((i % 4 < 2 ? pathA : pathB).c_str());
  };
  std::thread t1(open, 0);
  std::thread t2(open, 1);
  t1.join();
  t2.join();
  // One private folder for each open source, none shared.
  EXPECT_EQ(CachesFolderEntries().size(), 20u);
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(ReadAll(sources[i]), i % 4 < 2 ? expectA : expectB) << i;
  // Destroying the sources has to remove their folders.
  sources.clear();
  EXPECT_TRUE(CachesFolderEntries().empty());
}

}  // namespace
}  // namespace tarvel::test
