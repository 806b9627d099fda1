#include "gui/paint/fill_outside_rect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gui/paint/bitmap_renderer.h"
#include "image/buffer/image_buffer.h"
#include "image/format/pixel_formats.h"
#include "tests/support/image_buffers_for_testing.h"

namespace {

// The area's pixels as a picture of '#' (filled) and '.' rows.
std::vector<std::string> Filled(const LImageBuffer& buffer) {
  std::vector<std::string> rows;
  const LImageFormat& format = buffer.GetFormat();
  for (int y = 0; y < format.height; ++y) {
    std::string row;
    for (int x = 0; x < format.width; ++x)
      row += buffer.GetPlane()[y * format.rowStride + 4 * x + 3] ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// A 6 x 4 area: which pixels the bands fill for an inner and a clip rectangle.
TEST(FillOutsideRectTest, BandsFillTheClippedMarginsOnly) {
  const struct {
    int32_t inner[4];
    int32_t clip[4];
    std::vector<std::string> filled;
  } cases[] = {
      // The inner rectangle is the whole area: no margins.
      {{0, 0, 6, 4}, {0, 0, 6, 4}, {"......", "......", "......", "......"}},
      // The clip lies inside the inner rectangle.
      {{1, 1, 5, 3}, {2, 1, 4, 3}, {"......", "......", "......", "......"}},
      // A picture with margins on every side, all painted.
      {{1, 1, 5, 3}, {0, 0, 6, 4}, {"######", "#....#", "#....#", "######"}},
      // Letterbox bands cut to a clip on the right half.
      {{0, 1, 6, 3}, {3, 0, 6, 4}, {"...###", "......", "......", "...###"}},
      // Pillarbox, with a clip reaching beyond the area.
      {{2, 0, 4, 4}, {-5, 1, 60, 3}, {"......", "##..##", "##..##", "......"}},
      // The clip crosses only the bottom-left corner.
      {{1, 1, 5, 3}, {0, 2, 2, 9}, {"......", "......", "#.....", "##...."}},
  };
  for (const auto& c : cases) {
    LImageBuffer buffer;
    ASSERT_TRUE(tarvel::test::AllocateForTesting(buffer, kImageFormatBgra32, 6, 4));
    buffer.Clear();
    {
      BitmapRenderer renderer(&buffer);
      FillOutsideRect(6, 4, renderer.Context(), c.inner, c.clip, LGuiColor{0x1000, 0, 0});
    }
    EXPECT_EQ(Filled(buffer), c.filled)
        << c.inner[0] << "," << c.inner[1] << " clip " << c.clip[0] << "," << c.clip[1];
  }
}

}  // namespace
