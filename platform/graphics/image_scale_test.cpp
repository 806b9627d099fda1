#include "platform/graphics/image_scale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// One-channel plane helpers.
gfx::ConstSamplePlane In(const std::vector<uint8_t>& samples, int width, int height) {
  return {samples.data(), width, height, size_t(width)};
}
gfx::SamplePlane Out(std::vector<uint8_t>& samples, int width, int height) {
  samples.assign(size_t(width) * size_t(height), 0);
  return {samples.data(), width, height, size_t(width)};
}

TEST(ScalePlanar8, SameSizeCopiesAndFlatStaysFlat) {
  std::vector<uint8_t> ramp;
  for (int i = 0; i < 12; ++i)
    ramp.push_back(uint8_t(i * 20));
  std::vector<uint8_t> out;
  ASSERT_TRUE(gfx::ScalePlanar8(In(ramp, 4, 3), Out(out, 4, 3)));
  EXPECT_EQ(out, ramp);
  const std::vector<uint8_t> flat(30 * 20, 77);
  for (const auto& size : {std::pair{7, 5}, std::pair{61, 43}, std::pair{1, 1}}) {
    ASSERT_TRUE(gfx::ScalePlanar8(In(flat, 30, 20), Out(out, size.first, size.second)));
    for (uint8_t v : out)
      EXPECT_EQ(v, 77) << size.first << " x " << size.second;
  }
}

TEST(ScalePlanar8, RampsStayRampsBothWays) {
  // A horizontal ramp 0..255 over 256 columns, halved and doubled: the values keep rising and
  // stay close to the ramp's value at each output pixel's centre.
  std::vector<uint8_t> ramp;
  for (int x = 0; x < 256; ++x)
    ramp.push_back(uint8_t(x));
  for (const int width : {128, 100, 512}) {
    std::vector<uint8_t> out;
    ASSERT_TRUE(gfx::ScalePlanar8(In(ramp, 256, 1), Out(out, width, 1)));
    for (int x = 1; x < width; ++x)
      EXPECT_GE(out[size_t(x)], out[size_t(x - 1)]) << width << " at " << x;
    for (int x = 2; x < width - 2; ++x) {
      const double centre = (x + 0.5) * 256.0 / width - 0.5;
      EXPECT_NEAR(out[size_t(x)], centre, 1.0) << width << " at " << x;
    }
  }
}

TEST(ScalePlanar8, AWholeFactorReductionTakesEachBlocksMean) {
  // Columns 0..7 of 10, 20, ..., 80 in a 8 x 6 plane: each output sample is the mean of its own
  // block, with nothing of the blocks beside it (an edge between blocks stays sharp).
  std::vector<uint8_t> columns;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x)
      columns.push_back(uint8_t(10 * (x + 1)));
  const struct {
    int width, height;
    std::vector<uint8_t> row;
  } cases[] = {{4, 3, {15, 35, 55, 75}},
               {2, 2, {25, 65}},
               {1, 1, {45}},
               {8, 2, {10, 20, 30, 40, 50, 60, 70, 80}}};
  for (const auto& c : cases) {
    std::vector<uint8_t> out;
    ASSERT_TRUE(gfx::ScalePlanar8(In(columns, 8, 6), Out(out, c.width, c.height)));
    for (int y = 0; y < c.height; ++y)
      EXPECT_EQ(std::vector<uint8_t>(out.begin() + y * c.width, out.begin() + (y + 1) * c.width),
                c.row)
          << c.width << " x " << c.height << ", row " << y;
  }
}

TEST(ScaleArgb8888, ChannelsScaleApartAndBadPlanesAreRefused) {
  // Two pixels, each channel of its own value; halved to one pixel they average per channel.
  const std::vector<uint8_t> pair = {10, 200, 0, 255, 30, 100, 255, 255};
  std::vector<uint8_t> one(4);
  ASSERT_TRUE(gfx::ScaleArgb8888({pair.data(), 2, 1, 8}, {one.data(), 1, 1, 4}));
  EXPECT_EQ(one, (std::vector<uint8_t>{20, 150, 128, 255}));
  EXPECT_FALSE(gfx::ScaleArgb8888({pair.data(), 2, 1, 4}, {one.data(), 1, 1, 4}));  // short rows
  EXPECT_FALSE(gfx::ScaleArgb8888({nullptr, 2, 1, 8}, {one.data(), 1, 1, 4}));
  EXPECT_FALSE(gfx::ScaleArgb8888({pair.data(), 2, 1, 8}, {one.data(), 0, 1, 4}));
}

}  // namespace
