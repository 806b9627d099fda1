#include "platform/graphics/image_scale.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/graphics/image.h"
#include "tests/support/temp_home.h"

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

TEST(ScalePlanar8, EachAxisTakesItsOwnFactor) {
  // A 6 x 4 plane rising by 10 a column and 60 a row, reduced to 2 x 2: blocks of 3 columns by 2
  // rows, each output sample the mean of its own block.
  std::vector<uint8_t> plane;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      plane.push_back(uint8_t(10 * x + 60 * y));
  std::vector<uint8_t> out;
  ASSERT_TRUE(gfx::ScalePlanar8(In(plane, 6, 4), Out(out, 2, 2)));
  EXPECT_EQ(out, (std::vector<uint8_t>{40, 70, 160, 190}));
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

// The words of an image's pixels, row by row.
std::vector<uint32_t> Words(const gfx::Image& image) {
  std::vector<uint32_t> words;
  cairo_surface_t* surface = image.CairoSurface();
  cairo_surface_flush(surface);
  const uint8_t* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < image.Height(); ++y) {
    const size_t first = words.size();
    words.resize(first + size_t(image.Width()));
    std::memcpy(words.data() + first, data + size_t(y) * size_t(stride), 4 * size_t(image.Width()));
  }
  return words;
}

// A PNG file drawn at another size is the picture that scaling the whole file's image gives,
// word for word (translucent pixels included), and one of the size asked is the file's image.
TEST(LoadPngScaled, DrawsWhatScalingTheLoadedImageDraws) {
  std::vector<uint8_t> rgba(40 * 30 * 4);
  srand(7);
  for (uint8_t& sample : rgba)
    sample = uint8_t(rand());
  const gfx::Image picture =
      gfx::Image::FromPixels(rgba.data(), 40, 30, 40 * 4, gfx::Image::PixelFormat::kRgba8);
  const std::string path = tarvel::test::TempPath("picture.png");
  ASSERT_TRUE(picture.WritePng(path));
  const gfx::Image loaded = gfx::Image::LoadPng(path);
  ASSERT_EQ(40, loaded.Width());
  for (const auto& size : {std::pair{8, 6}, std::pair{13, 29}, std::pair{64, 48}}) {
    SCOPED_TRACE(std::to_string(size.first) + " x " + std::to_string(size.second));
    const gfx::Image scaled = gfx::LoadPngScaled(path, size.first, size.second);
    ASSERT_EQ(size.first, scaled.Width());
    ASSERT_EQ(size.second, scaled.Height());
    EXPECT_EQ(Words(gfx::ScaleImage(loaded, size.first, size.second)), Words(scaled));
  }
  EXPECT_EQ(Words(loaded), Words(gfx::LoadPngScaled(path, 40, 30)));
  EXPECT_TRUE(gfx::LoadPngScaled(path, 0, 30).IsEmpty());
  EXPECT_TRUE(gfx::LoadPngScaled(tarvel::test::TempPath("missing.png"), 8, 6).IsEmpty());
}

}  // namespace
