#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image/buffer/image_buffer.h"
#include "image/format/pixel_formats.h"
#include "tests/support/image_buffers_for_testing.h"

namespace {

using tarvel::test::AllocateForTesting;
using tarvel::test::PlaneRowBytes;
using tarvel::test::SetPlaneRowBytes;

// Three pixels a row, two rows, rows padded to 8 bytes: each source pixel becomes B, G, R, A.
TEST(UninterpretedToBgraTest, PixelsBecomeOpaqueBgra) {
  const struct {
    int32_t format;
    uint64_t rowBytes;
    std::vector<uint8_t> rows;
    std::vector<uint8_t> bgra;
  } cases[] = {
      {kImageFormat8Bit,
       3,
       {0x00, 0x80, 0xFF, 0x10, 0x20, 0x30},
       {0x00, 0x00, 0x00, 0xFF, 0x80, 0x80, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0x10, 0x10, 0x10, 0xFF, 0x20, 0x20, 0x20, 0xFF, 0x30, 0x30, 0x30, 0xFF}},
      // Two pixels a byte, the first in the high nibble; the odd last pixel's low nibble unused.
      {kImageFormat4Bit, 2, {0xF0, 0x5E, 0x12, 0x3F}, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00,
                                                       0x00, 0xFF, 0x55, 0x55, 0x55, 0xFF,
                                                       0x11, 0x11, 0x11, 0xFF, 0x22, 0x22,
                                                       0x22, 0xFF, 0x33, 0x33, 0x33, 0xFF}},
      // The words' first three bytes are taken as blue, green and red; the fourth means nothing.
      {kImageFormatOpaque32,
       12,
       {1, 2, 3, 0, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23},
       {1,  2,  3,  0xFF, 4,  5,  6,  0xFF, 8,  9,  10, 0xFF,
        12, 13, 14, 0xFF, 16, 17, 18, 0xFF, 20, 21, 22, 0xFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    LImageBuffer source;
    LImageBuffer bgra;
    ASSERT_TRUE(AllocateForTesting(source, c.format, 3, 2, 8));
    ASSERT_TRUE(AllocateForTesting(bgra, kImageFormatBgra32, 3, 2));
    SetPlaneRowBytes(source, ImagePlane::kMain, c.rowBytes, c.rows);
    ASSERT_TRUE(bgra.ConvertFrom(source));
    EXPECT_EQ(PlaneRowBytes(bgra, ImagePlane::kMain, 12), c.bgra);
  }
}

}  // namespace
