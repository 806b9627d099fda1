/*
 * Tests single-pixel access and the order in which a cursor visits pixels. The first tests push
 * one pixel through a reader or writer per format and compare it with byte tables, then check the
 * widening of 5- and 6-bit channels arithmetically. The OrientationTest cases number the pixels of
 * a tiny picture, so the values read spell out the path taken. The last test runs random pixels
 * through FFmpeg and compares both directions with its files; it needs an FFmpeg that can be run
 * and a writable temporary directory.
 */
#include "image/pixels/pixel_cursor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image/buffer/image_buffer.h"
#include "image/pixels/channel_expand.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::ReadFileBytes;
using tarvel::test::RunFfmpeg;
using tarvel::test::TempPath;
using tarvel::test::WriteFileBytes;

// Puts the bytes at the start of a 1 x 1 buffer and reads them as one pixel of format `id`. The
// caller must not pass more bytes than the buffer holds.
uint32_t ReadOne(int32_t id, std::vector<uint8_t> bytes) {
  LImageBuffer buffer;
  buffer.AllocateLikeDefault(LImageFormat::Make(id, 1, 1));
  memcpy(buffer.GetWritablePlane(), bytes.data(), bytes.size());
  return PixelReader(buffer, 0).Read();
}

std::vector<uint8_t> WriteOne(int32_t id, uint32_t colour, size_t n) {
  LImageBuffer buffer;
  buffer.AllocateLikeDefault(LImageFormat::Make(id, 1, 1));
  // The fill makes a byte that the writer misses come back as 0xEE instead of as leftover memory
  // that might match by chance.
  memset(buffer.GetWritablePlane(), 0xEE, buffer.GetByteSize());
  PixelWriter(buffer, 0).Write(colour);
  return std::vector<uint8_t>(buffer.GetPlane(), buffer.GetPlane() + n);
}

TEST(PixelAccessTest, ReadersAndWritersByFormat) {
  struct Case {
    int32_t id;
    std::vector<uint8_t> bytes;  // in memory
    uint32_t read;               // what the reader gives
    // Kept apart from `read` because narrow formats lose bits. For 5-6-5, 0xFF1C2FFF stores R 0x1C
    // >> 3 = 3 and G 0x2F >> 2 = 11, which read back as 25 and 45, not as 28 and 47.
    uint32_t written;            // colour that the writer turns into `bytes`
  };
  // The two 1555 rows pin the alpha bit: alpha 0x7F stores 0 and alpha 0x80 stores 1, which read
  // back as 0 and 255. The 24-bit rows show that the writer drops alpha and the reader supplies
  // 0xFF.
  const Case cases[] = {
      {kImageFormatBgra32, {0x11, 0x22, 0x33, 0x44}, 0x44332211, 0x44332211},
      {kImageFormatBgr24, {0x11, 0x22, 0x33}, 0xFF332211, 0x00332211},
      {kImageFormatRgba32, {0x33, 0x22, 0x11, 0x44}, 0x44332211, 0x44332211},
      {kImageFormatRgb24, {0x33, 0x22, 0x11}, 0xFF332211, 0x12332211},
      // 5-6-5: R 3 -> 25, G 11 -> 45, B 31 -> 255.
      {kImageFormatRgb565, {0x7F, 0x19}, 0xFF192DFF, 0xFF1C2FFF},
      {kImageFormatArgb1555, {0xFF, 0x7F}, 0x00FFFFFF, 0x7FFFFFFF},
      {kImageFormatArgb1555, {0x00, 0x80}, 0xFF000000, 0x80000000},
      {kImageFormatRgb555, {0xFF, 0x7F}, 0xFFFFFFFF, 0x00FFFFFF},
      {kImageFormat8Bit, {0x9C}, 0x0000009C, 0xFFFFFF9C},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.id << " colour " << std::hex << c.written);
    EXPECT_EQ(ReadOne(c.id, c.bytes), c.read);
    EXPECT_EQ(WriteOne(c.id, c.written, c.bytes.size()), c.bytes);
  }
  // Formats without a colour meaning read as magenta and are not written.
  for (int32_t id : {7, 8, 9, 10, 11, 12}) {
    // The null address shows that these readers return the colour without touching memory.
    EXPECT_EQ(GetPixelReadFunction(id)(nullptr), kMissingPixelColour) << id;
    uint8_t byte = 0xEE;
    GetPixelWriteFunction(id)(&byte, 0x12345678);
    EXPECT_EQ(byte, 0xEE) << id;
  }
  EXPECT_EQ(GetPixelReadFunction(14)(nullptr), kMissingPixelColour);
}

TEST(PixelAccessTest, RoundedAndReplicatedExpansionDifferOnlyWhereExpected) {
  const std::vector<uint32_t> fiveBit = {3, 7, 24, 28};
  const std::vector<uint32_t> sixBit = {11, 12, 13, 14, 15, 48, 49, 50, 51, 52};
  for (uint32_t bits : {5u, 6u}) {
    const std::vector<uint32_t>& differing = bits == 5 ? fiveBit : sixBit;
    std::vector<uint32_t> found;
    for (uint32_t v = 0; v < (1u << bits); ++v) {
      const uint32_t rounded = ExpandChannelRounded(v, bits);
      EXPECT_EQ(rounded, uint32_t(v * 255.0 / ((1 << bits) - 1) + 0.5)) << v;
      if (rounded != ExpandChannelReplicated(v, bits))
        found.push_back(v);
    }
    // Values are collected in rising order, so the expected lists have to be sorted too.
    EXPECT_EQ(found, differing) << bits << " bits";
  }
  EXPECT_EQ(ExpandChannelRounded(3, 5), 25u);
  EXPECT_EQ(ExpandChannelRounded(11, 6), 45u);
  EXPECT_EQ(ExpandChannelReplicated(31, 5), 255u);
}

// A 3 x 2 picture whose pixels are numbered 0-5 row by row (format 13, one byte each).
class OrientationTest : public testing::Test {
 protected:
  void SetUp() override {
    buffer_.AllocateLikeDefault(LImageFormat::Make(kImageFormat8Bit, 3, 2));
    LRowIterator rows = buffer_.GetMainPlaneRows(0);
    // The iterator steps by the buffer's own stride, so the numbering holds even when rows are
    // padded. `first` is 0 for the top row and 3 for the bottom one.
    for (uint8_t first = 0; rows.HasRow(); rows.Next(), first += 3) {
      for (uint8_t x = 0; x < 3; ++x)
        rows.current[x] = first + x;
    }
  }
  std::vector<uint32_t> Walk(uint32_t orientation) {
    PixelReader reader(buffer_, orientation);
    // Asks for 8 pixels although there are 6. Cutting the vector to the returned count makes a
    // walk that runs too long or stops early differ from the expected list in length.
    std::vector<uint32_t> out(8, 0xAA);
    out.resize(size_t(ReadPixels(reader, out.data(), 8)));
    return out;
  }
  LImageBuffer buffer_;
};

TEST_F(OrientationTest, AllEightWalks) {
  const std::vector<uint32_t> expected[8] = {
      {0, 1, 2, 3, 4, 5},  // 0: rows down, pixels right
      {2, 5, 1, 4, 0, 3},  // 1: columns from the right, top to bottom
      {5, 4, 3, 2, 1, 0},  // 2: rows up, pixels left
      {3, 0, 4, 1, 5, 2},  // 3: columns from the left, bottom to top
      {0, 3, 1, 4, 2, 5},  // 4: columns from the left, top to bottom
      {3, 4, 5, 0, 1, 2},  // 5: rows up, pixels right
      {5, 2, 4, 1, 3, 0},  // 6: columns from the right, bottom to top
      {2, 1, 0, 5, 4, 3},  // 7: rows down, pixels left
  };
  for (uint32_t orientation = 0; orientation < 8; ++orientation)
    EXPECT_EQ(Walk(orientation), expected[orientation]) << "orientation " << orientation;
}

TEST_F(OrientationTest, RectanglesAndWritersWalkTheSameWay) {
  // The arguments are x, y, width, height and orientation. Columns 1-2 hold 1, 2 over 4, 5, so
  // starting at the right gives 2, 5 and then 1, 4.
  PixelReader inner(buffer_, 1, 0, 2, 2, 1);  // columns 1-2, from the right
  std::vector<uint32_t> out(4);
  EXPECT_EQ(ReadPixels(inner, out.data(), 4), 4);
  EXPECT_EQ(out, (std::vector<uint32_t>{2, 5, 1, 4}));
  EXPECT_EQ(ReadPixels(inner, out.data(), 4), 0);  // finished
  EXPECT_EQ(inner.Read(), kMissingPixelColour);

  // Orientation 7 starts at the right end, so 10 lands at x = 2, 11 at x = 1 and 12 at x = 0. The
  // fourth write must be refused and leave the picture alone.
  PixelWriter writer(buffer_, 0, 1, 3, 1, 7);  // bottom row, right to left
  for (uint32_t colour : {10u, 11u, 12u})
    EXPECT_TRUE(writer.Write(colour));
  EXPECT_FALSE(writer.Write(13));
  EXPECT_EQ(Walk(0), (std::vector<uint32_t>{0, 1, 2, 12, 11, 10}));

  // A request for no pixels must not move the cursor; after two reads, 4 of the 6 pixels remain.
  PixelReader partial(buffer_, 0);
  EXPECT_EQ(ReadPixels(partial, out.data(), 0), 0);
  EXPECT_EQ(ReadPixels(partial, out.data(), 2), 2);
  EXPECT_EQ(partial.GetRemaining(), 4);
}

TEST_F(OrientationTest, InvalidRectanglesHaveNothingToVisit) {
  struct Rect {
    int32_t x, y, width, height;
  };
  // A rectangle that sticks out is refused whole, not clipped: {1, 0, 3, 1} covers two real
  // pixels, but 1 + 3 exceeds the width of 3, so its count is 0.
  const Rect rects[] = {{-1, 0, 1, 1}, {0, -1, 1, 1}, {0, 0, 0, 1}, {0, 0, 1, 0},
                        {1, 0, 3, 1},  {0, 1, 1, 2},  {3, 0, 1, 1}};
  for (const Rect& r : rects) {
    PixelReader reader(buffer_, r.x, r.y, r.width, r.height, 0);
    EXPECT_EQ(reader.GetCount(), 0) << r.x << "," << r.y << " " << r.width << "x" << r.height;
    EXPECT_EQ(reader.Read(), kMissingPixelColour);
  }
  LImageBuffer empty;
  PixelReader overEmpty(empty, 0);
  EXPECT_EQ(overEmpty.GetCount(), 0);
  EXPECT_EQ(overEmpty.Read(), kMissingPixelColour);
}

// FFmpeg (nearest-neighbour flags, so its packed conversions are the plain bit moves) is the
// oracle: our writers must give the bytes of its conversion from BGRA, and our readers its
// conversion back to BGRA, with 5- and 6-bit channels rounded where FFmpeg replicates bits.
TEST(PixelAccessOracleTest, MatchesFfmpegPackedConversions) {
  constexpr int kWidth = 64;
  constexpr int kHeight = 32;
  std::vector<uint8_t> bgra(kWidth * kHeight * 4);
  uint32_t seed = 12345;
  for (uint8_t& byte : bgra) {
    // A fixed seed gives the same pixels on each run. Unsigned arithmetic wraps without harm, and
    // the byte comes from bits 16-23 because the low bits of such a generator repeat after short
    // periods.
    seed = seed * 1103515245 + 12345;
    byte = uint8_t(seed >> 16);
  }
  const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
  const std::string source = TempPath("source.bgra");
  ASSERT_TRUE(WriteFileBytes(source, bgra));

  struct Case {
    int32_t id;
    const char* ffmpegName;
    uint32_t bytesPerPixel;
    uint32_t channelBits[3];  // B, G, R; 8 for exact formats
  };
  const Case cases[] = {
      {kImageFormatBgra32, "bgra", 4, {8, 8, 8}},
      {kImageFormatBgr24, "bgr24", 3, {8, 8, 8}},
      {kImageFormatRgba32, "rgba", 4, {8, 8, 8}},
      {kImageFormatRgb24, "rgb24", 3, {8, 8, 8}},
      {kImageFormatRgb565, "rgb565le", 2, {5, 6, 5}},
      {kImageFormatRgb555, "rgb555le", 2, {5, 5, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ffmpegName);
    const std::string converted = TempPath(std::string("converted.") + c.ffmpegName);
    const std::string back = TempPath(std::string("back.") + c.ffmpegName);
    ASSERT_TRUE(
        RunFfmpeg({"-f", "rawvideo", "-pix_fmt", "bgra", "-s", size, "-i", source, "-sws_flags",
                   "neighbor", "-f", "rawvideo", "-pix_fmt", c.ffmpegName, converted}));
    ASSERT_TRUE(RunFfmpeg({"-f", "rawvideo", "-pix_fmt", c.ffmpegName, "-s", size, "-i", converted,
                           "-sws_flags", "neighbor", "-f", "rawvideo", "-pix_fmt", "bgra", back}));
    const std::vector<uint8_t> expectedBytes = ReadFileBytes(converted);
    const std::vector<uint8_t> expectedBack = ReadFileBytes(back);
    // The sizes are asserted before the loops index into these vectors. FFmpeg's raw files have no
    // row padding, so 24-bit output must be 64 x 32 x 3 = 6144 bytes.
    ASSERT_EQ(expectedBytes.size(), size_t(kWidth * kHeight) * c.bytesPerPixel);
    ASSERT_EQ(expectedBack.size(), bgra.size());

    LImageBuffer buffer;
    buffer.AllocateLikeDefault(LImageFormat::Make(c.id, kWidth, kHeight));
    PixelWriter writer(buffer, 0);
    // Packs B, G, R, A bytes into a colour with B lowest. The cast on the alpha byte keeps a shift
    // by 24 from reaching the sign bit of int.
    for (size_t i = 0; i < bgra.size(); i += 4)
      writer.Write(uint32_t(bgra[i]) | bgra[i + 1] << 8 | bgra[i + 2] << 16 |
                   uint32_t(bgra[i + 3]) << 24);
    const size_t rowBytes = size_t(kWidth) * c.bytesPerPixel;
    int writerMismatches = 0;
    LRowIterator rows = buffer.GetMainPlaneRows(0);
    for (size_t y = 0; rows.HasRow(); rows.Next(), ++y) {
      for (size_t i = 0; i < rowBytes; ++i) {
        uint8_t ours = rows.current[i];
        uint8_t theirs = expectedBytes[y * rowBytes + i];
        if (c.id == kImageFormatRgb555 && i % 2 == 1) {  // FFmpeg leaves the unused bit 0
          ours &= 0x7F;
          theirs &= 0x7F;
        }
        writerMismatches += ours != theirs;
      }
    }
    EXPECT_EQ(writerMismatches, 0);

    // Read FFmpeg's own bytes back.
    rows = buffer.GetMainPlaneRows(0);
    // Replacing the writer's output keeps the two checks independent: a reader and a writer that
    // swapped channels in the same way would otherwise agree with each other.
    for (size_t y = 0; rows.HasRow(); rows.Next(), ++y)
      memcpy(rows.current, &expectedBytes[y * rowBytes], rowBytes);
    PixelReader reader(buffer, 0);
    int readerMismatches = 0;
    for (size_t i = 0; i < expectedBack.size(); i += 4) {
      const uint32_t colour = reader.Read();
      for (int ch = 0; ch < 3; ++ch) {
        const uint32_t bits = c.channelBits[ch];
        const uint32_t theirs = expectedBack[i + ch];
        // The top bits of a replicated channel are the stored value, so the shift recovers it
        // before it is rounded. FFmpeg's 24 gives 24 >> 3 = 3, for which our reader should return
        // 25.
        const uint32_t wanted =
            bits == 8 ? theirs : ExpandChannelRounded(theirs >> (8 - bits), bits);
        readerMismatches += ((colour >> (8 * ch)) & 0xFF) != wanted;
      }
      // Alpha is compared as it is, since none of the formats in the table stores it in fewer than
      // 8 bits.
      readerMismatches += (colour >> 24) != expectedBack[i + 3];
    }
    EXPECT_EQ(readerMismatches, 0);
  }
}

}  // namespace
