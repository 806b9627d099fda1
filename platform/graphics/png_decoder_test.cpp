#include "platform/graphics/png_decoder.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_home.h"

namespace gfx {
namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Runs a shell command (ImageMagick makes the fixtures); true when it exits with 0.
bool Shell(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

void AppendBe32(std::vector<uint8_t>* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out->push_back(static_cast<uint8_t>(v >> shift));
}

// The peak of this process's address space, in bytes, from /proc.
int64_t PeakVirtualBytes() {
  FILE* f = std::fopen("/proc/self/status", "r");
  char line[256];
  int64_t kb = -1;
  while (f && std::fgets(line, sizeof line, f)) {
    if (std::sscanf(line, "VmPeak: %ld kB", &kb) == 1)
      break;
  }
  if (f)
    std::fclose(f);
  return kb * 1024;
}

TEST(PngDecoderTest, AFewBytesCannotAskForMoreThanTheBudget) {
  // 252 bytes: a 1 x 1 picture's header, then a tEXt chunk that claims 1,459,617,829 bytes.
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  AppendBe32(&png, 13);
  for (char c : std::string("IHDR"))
    png.push_back(static_cast<uint8_t>(c));
  AppendBe32(&png, 1);
  AppendBe32(&png, 1);
  for (uint8_t b : {8, 6, 0, 0, 0})
    png.push_back(b);
  AppendBe32(&png, 0x1f15c489);  // the header's CRC
  AppendBe32(&png, 1459617829);
  for (char c : std::string("tEXt"))
    png.push_back(static_cast<uint8_t>(c));
  png.resize(252, 'a');

  // In a child, whose address-space peak starts at its size at the fork.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int64_t before = PeakVirtualBytes();
    PngPixels pixels;
    const bool decoded = DecodePngPixels(png.data(), png.size(), &pixels);
    const int64_t grown = PeakVirtualBytes() - before;
    _exit(decoded ? 3 : grown > (int64_t{64} << 20) ? 4 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the decoder crashed";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: decoded, 4: asked for more than 64 MiB";
}

TEST(PngDecoderTest, EveryColourTypeBecomesStraightRgba) {
  struct Case {
    const char* name;
    const char* options;  // ImageMagick's output options for a 3 x 2 picture
  };
  const Case cases[] = {
      {"grey 1 bit", "-colorspace Gray -depth 1 -define png:color-type=0"},
      {"grey 8 bits", "-colorspace Gray -define png:color-type=0"},
      {"grey with alpha", "-colorspace Gray -define png:color-type=4"},
      {"palette with transparency", "-define png:color-type=3"},
      {"rgb 16 bits", "-alpha off -depth 16 -define png:color-type=2"},
      {"rgba 16 bits interlaced", "-depth 16 -interlace PNG -define png:color-type=6"},
  };
  const std::string source = tarvel::test::TempPath("source.png");
  // Red, a half-transparent green, white; black, a grey and a fully transparent pixel.
  ASSERT_TRUE(
      Shell("convert -size 3x2 xc:none -fill red -draw 'point 0,0' -fill '#00ff0080' "
            "-draw 'point 1,0' -fill white -draw 'point 2,0' -fill black -draw 'point 0,1' "
            "-fill '#808080' -draw 'point 1,1' " +
            source));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string png = tarvel::test::TempPath("case.png");
    const std::string rgba = tarvel::test::TempPath("case.rgba");
    ASSERT_TRUE(Shell(std::string("convert ") + source + " " + c.options + " " + png));
    ASSERT_TRUE(Shell("convert " + png + " -depth 8 rgba:" + rgba));
    const std::vector<uint8_t> bytes = ReadAll(png);
    PngPixels pixels;
    ASSERT_TRUE(DecodePngPixels(bytes.data(), bytes.size(), &pixels));
    EXPECT_EQ(pixels.width, 3);
    EXPECT_EQ(pixels.height, 2);
    const std::vector<uint8_t> want = ReadAll(rgba);
    ASSERT_EQ(pixels.rgba.size(), want.size());
    // A fully transparent pixel's colour is not kept alike by every writer; only its alpha counts.
    for (size_t i = 0; i < want.size(); i += 4) {
      SCOPED_TRACE(i / 4);
      EXPECT_EQ(pixels.rgba[i + 3], want[i + 3]);
      if (want[i + 3] != 0) {
        EXPECT_EQ(std::vector<uint8_t>(&pixels.rgba[i], &pixels.rgba[i + 3]),
                  std::vector<uint8_t>(&want[i], &want[i + 3]));
      }
    }
  }
}

TEST(PngDecoderTest, ResolutionTruncationAndDamage) {
  const std::string png = tarvel::test::TempPath("dpi.png");
  ASSERT_TRUE(Shell("convert -size 4x4 xc:blue -units PixelsPerInch -density 72 " + png));
  const std::vector<uint8_t> bytes = ReadAll(png);
  PngPixels pixels;
  ASSERT_TRUE(DecodePngPixels(bytes.data(), bytes.size(), &pixels));
  EXPECT_NEAR(pixels.horizontalDpi, 72, 0.05);
  EXPECT_NEAR(pixels.verticalDpi, 72, 0.05);

  // Cut inside the image data, and without its end chunk (12 bytes): both refused.
  for (size_t cut : {bytes.size() / 2, bytes.size() - 12}) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(DecodePngPixels(bytes.data(), cut, &pixels));
    EXPECT_TRUE(pixels.rgba.empty());
  }
  std::vector<uint8_t> damaged = bytes;
  const std::string text(bytes.begin(), bytes.end());
  ASSERT_NE(text.find("IDAT"), std::string::npos);
  damaged[text.find("IDAT") + 6] ^= 0xFF;  // inside the image data: its CRC no longer matches
  EXPECT_FALSE(DecodePngPixels(damaged.data(), damaged.size(), &pixels));
}

// `pixels` (rows of `channels` bytes a pixel) as a PNG of 8-bit RGB or RGBA written by libpng
// with only the row filters `filters` allowed (PNG_FILTER_SUB and the rest); empty on an error.
std::vector<uint8_t> WritePng(const std::vector<uint8_t>& pixels,
                              int width,
                              int height,
                              int channels,
                              int filters) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, pixels.data() + size_t(y) * size_t(width) * size_t(channels));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

TEST(PngDecoderTest, EveryRowFilterOfRgbAndRgbaDecodesExactly) {
  // Random pixels reach every branch of every filter; an odd width leaves no row a multiple of a
  // vector's size.
  constexpr int kWidth = 37, kHeight = 9;
  std::vector<uint8_t> rgba(size_t{kWidth} * kHeight * 4);
  uint32_t seed = 12345;
  for (uint8_t& byte : rgba) {
    seed = seed * 1103515245 + 12345;
    byte = static_cast<uint8_t>(seed >> 16);
  }
  std::vector<uint8_t> rgb, opaque = rgba;
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgb.insert(rgb.end(), &rgba[i], &rgba[i + 3]);
    opaque[i + 3] = 0xFF;
  }
  const struct {
    const char* name;
    int filters;
  } filters[] = {{"none", PNG_FILTER_NONE},   {"sub", PNG_FILTER_SUB},
                 {"up", PNG_FILTER_UP},       {"average", PNG_FILTER_AVG},
                 {"Paeth", PNG_FILTER_PAETH}, {"each row's best", PNG_ALL_FILTERS}};
  for (int channels : {3, 4}) {
    for (const auto& filter : filters) {
      SCOPED_TRACE(std::to_string(channels) + " channels, " + filter.name);
      std::vector<uint8_t> png =
          WritePng(channels == 4 ? rgba : rgb, kWidth, kHeight, channels, filter.filters);
      ASSERT_FALSE(png.empty());
      PngPixels pixels;
      ASSERT_TRUE(DecodePngPixels(png.data(), png.size(), &pixels));
      ASSERT_EQ(pixels.width, kWidth);
      ASSERT_EQ(pixels.height, kHeight);
      EXPECT_EQ(pixels.rgba, channels == 4 ? rgba : opaque);

      // One byte of the image data changed: its CRC no longer matches, and nothing is decoded.
      const std::string text(png.begin(), png.end());
      png[text.find("IDAT") + 10] ^= 0x01;
      EXPECT_FALSE(DecodePngPixels(png.data(), png.size(), &pixels));
      EXPECT_TRUE(pixels.rgba.empty());
    }
  }
}

}  // namespace
}  // namespace gfx
