/*
 * Checks the YUV conversions, run through LImageBuffer::ConvertFrom, byte for byte against plain
 * scalar versions of the same integer formulas. Random pictures with fixed seeds are converted,
 * their planes are read back without row padding, and the Reference functions or loops inside the
 * tests build the expected bytes. Expected results in RGB formats other than 0, and RGB sources
 * other than format 0, also go through the packed converters, so a fault there can show up here.
 * The last test pins black, white and the range limits to literal values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "image/buffer/image_buffer.h"
#include "tests/support/image_buffers_for_testing.h"

namespace {

using tarvel::test::AllocateForTesting;
using tarvel::test::FillStoreRandom;
using tarvel::test::PlaneRowBytes;
using tarvel::test::SetPlaneRowBytes;
using tarvel::test::StoreBytes;

struct Size {
  int32_t width;
  int32_t height;
};
// The sizes bring out the edge blocks: 3x3 has chroma blocks of four, two and one pixels, 6x1 has
// only blocks of two side by side, and 17 is one pixel more than a multiple of 16.
constexpr Size kSizes[] = {{1, 1}, {3, 3}, {17, 9}, {2, 2}, {6, 1}};

std::string Trace(int32_t from, int32_t to, Size size) {
  return std::to_string(from) + " -> " + std::to_string(to) + " at " + std::to_string(size.width) +
         "x" + std::to_string(size.height);
}

// Rounds up, so that an odd last column or row still gets a chroma sample of its own: 17 pixels
// need 9 samples.
int64_t Half(int64_t n) {
  return (n + 1) / 2;
}

// A 4:2:0 picture as three tightly packed planes.
struct Planar {
  // For a w x h picture y holds w * h bytes, while u and v hold Half(w) * Half(h) bytes each, row
  // after row.
  std::vector<uint8_t> y, u, v;
};

Planar ReadPlanar(const LImageBuffer& buffer) {
  const uint64_t width = uint64_t(buffer.GetFormat().width);
  return {PlaneRowBytes(buffer, ImagePlane::kMain, width),
          PlaneRowBytes(buffer, ImagePlane::kU, Half(int64_t(width))),
          PlaneRowBytes(buffer, ImagePlane::kV, Half(int64_t(width)))};
}

// The formulas, written out per pixel and per block.
int32_t Luma(bool full, int32_t r, int32_t g, int32_t b) {
  // Ten fraction bits. The full-range weights add up to 1024, so white stays 255. The video
  // weights add up to 879, and 16896 is 16 * 1024 plus the rounding half: white gives (879 * 255 +
  // 16896) >> 10 = 235, black gives 16.
  return full ? (306 * r + 601 * g + 117 * b + 512) >> 10
              : (263 * r + 516 * g + 100 * b + 16896) >> 10;
}
void Chroma(bool full, int n, int32_t sr, int32_t sg, int32_t sb, uint8_t* u, uint8_t* v) {
  // The colour arguments are sums over n pixels, so the shift grows by log2(n) in place of a
  // division; n must be 1, 2 or 4. The rounding term is one less than half. Pure blue in full
  // range gives (512 * 255 + 511) >> 10 = 127, hence 255 after adding 128, while a true half would
  // give 256 and wrap to 0. Each row of weights adds up to zero, so greys land on exactly 128.
  const int32_t add = n == 4 ? 2047 : n == 2 ? 1023 : 511;
  const int32_t shift = n == 4 ? 12 : n == 2 ? 11 : 10;
  if (full) {
    *u = uint8_t(((-173 * sr - 339 * sg + 512 * sb + add) >> shift) + 128);
    *v = uint8_t(((512 * sr - 429 * sg - 83 * sb + add) >> shift) + 128);
  } else {
    *u = uint8_t(((-152 * sr - 298 * sg + 450 * sb + add) >> shift) + 128);
    *v = uint8_t(((450 * sr - 377 * sg - 73 * sb + add) >> shift) + 128);
  }
}
// The inverse formulas leave the byte range for many YUV triples, and a plain cast would wrap.
// Video luma 5 with neutral chroma gives -13, which must become 0.
uint8_t Clamp(int32_t v) {
  return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}
// B, G, R, 255 of one YUV sample.
void Rgb(bool full, int32_t y, int32_t u8, int32_t v8, uint8_t* bgra) {
  // Chroma is stored with an offset of 128, so 128 means no colour and drops out of the sums
  // below.
  const int32_t u = u8 - 128;
  const int32_t v = v8 - 128;
  if (full) {
    // The 512 is the rounding half of the shift by 10, shared by the three channels.
    const int32_t k = 1024 * y + 512;
    bgra[2] = Clamp((k + 1436 * v) >> 10);
    bgra[1] = Clamp((k - 352 * u - 731 * v) >> 10);
    bgra[0] = Clamp((k + 1815 * u) >> 10);
  } else {
    // 18560 is 1192 * 16 less the rounding half of 512, so luma 16 gives 512 >> 10 = 0 and luma
    // 235 gives 261560 >> 10 = 255.
    const int32_t k = 1192 * y - 18560;
    bgra[2] = Clamp((k + 1634 * v) >> 10);
    bgra[1] = Clamp((k - 401 * u - 832 * v) >> 10);
    bgra[0] = Clamp((k + 2066 * u) >> 10);
  }
  bgra[3] = 255;
}

// RGB to 4:2:0 from tightly packed B, G, R, A pixels.
Planar ReferenceToPlanar(const std::vector<uint8_t>& bgra, int64_t w, int64_t h, bool full) {
  Planar out;
  // The planes are sized up front because Chroma writes through pointers into them.
  out.y.resize(size_t(w * h));
  out.u.resize(size_t(Half(w) * Half(h)));
  out.v.resize(out.u.size());
  for (int64_t y = 0; y < h; ++y) {
    for (int64_t x = 0; x < w; ++x) {
      const uint8_t* p = &bgra[size_t(4 * (y * w + x))];
      out.y[size_t(y * w + x)] = uint8_t(Luma(full, p[2], p[1], p[0]));
    }
  }
  for (int64_t j = 0; j < Half(h); ++j) {
    for (int64_t i = 0; i < Half(w); ++i) {
      int32_t sr = 0, sg = 0, sb = 0, n = 0;
      // The limits cut a block off at the picture's edge instead of repeating pixels. In a 3x3
      // picture the block at i = 1, j = 1 covers only pixel (2, 2), so n is 1; Chroma then divides
      // by the pixels really present.
      for (int64_t y = 2 * j; y < std::min(h, 2 * j + 2); ++y) {
        for (int64_t x = 2 * i; x < std::min(w, 2 * i + 2); ++x) {
          const uint8_t* p = &bgra[size_t(4 * (y * w + x))];
          sr += p[2], sg += p[1], sb += p[0], ++n;
        }
      }
      Chroma(full, n, sr, sg, sb, &out.u[size_t(j * Half(w) + i)], &out.v[size_t(j * Half(w) + i)]);
    }
  }
  return out;
}

// RGB to YUYV rows of whole pairs; an odd last pixel gives Y, U, Y, V from itself alone.
std::vector<uint8_t> ReferenceToYuyv(const std::vector<uint8_t>& bgra, int64_t w, int64_t h) {
  std::vector<uint8_t> out;
  for (int64_t y = 0; y < h; ++y) {
    for (int64_t x = 0; x < w; x += 2) {
      const uint8_t* a = &bgra[size_t(4 * (y * w + x))];
      // At an odd last pixel b is a again, so the second luma byte repeats the first. The sums
      // below must then leave b out, since n is 1 and counting the pixel twice would double its
      // chroma.
      const uint8_t* b = x + 1 < w ? a + 4 : a;
      const int n = x + 1 < w ? 2 : 1;
      uint8_t u = 0, v = 0;
      // Format 8 is checked with the video-range formulas only, hence the fixed false.
      Chroma(false, n, a[2] + (n == 2 ? b[2] : 0), a[1] + (n == 2 ? b[1] : 0),
             a[0] + (n == 2 ? b[0] : 0), &u, &v);
      out.insert(out.end(), {uint8_t(Luma(false, a[2], a[1], a[0])), u,
                             uint8_t(Luma(false, b[2], b[1], b[0])), v});
    }
  }
  return out;
}

// 4:2:0 to tightly packed B, G, R, 255.
std::vector<uint8_t> ReferenceFromPlanar(const Planar& in, int64_t w, int64_t h, bool full) {
  std::vector<uint8_t> out(size_t(4 * w * h));
  for (int64_t y = 0; y < h; ++y) {
    for (int64_t x = 0; x < w; ++x) {
      // Each pixel takes the sample of its own 2x2 block with no blending between neighbours:
      // pixels (2, 2) to (3, 3) all read sample (1, 1).
      const size_t c = size_t((y / 2) * Half(w) + x / 2);
      Rgb(full, in.y[size_t(y * w + x)], in.u[c], in.v[c], &out[size_t(4 * (y * w + x))]);
    }
  }
  return out;
}

// A random picture of `id` at `size` with strides padded to 16 bytes.
void RandomPicture(LImageBuffer& buffer, int32_t id, Size size, std::mt19937& random) {
  // A failed ASSERT returns from this helper only. The calling test goes on with the buffer as it
  // is, though the failure is recorded.
  ASSERT_TRUE(AllocateForTesting(buffer, id, size.width, size.height, 16));
  FillStoreRandom(buffer, random);
}

// Tightly packed B, G, R, A of a buffer of formats 0-6, by way of its (separately tested)
// conversion to format 0: the YUV kernels widen 16-bit fields the same way.
std::vector<uint8_t> AsBgra(const LImageBuffer& buffer) {
  LImageBuffer bgra;
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and would not
  // compile in a function that returns one. ConvertFlat and YuvOfColour do the same for that
  // reason.
  EXPECT_TRUE(AllocateForTesting(bgra, kImageFormatBgra32, buffer.GetFormat().width,
                                 buffer.GetFormat().height));
  EXPECT_TRUE(bgra.ConvertFrom(buffer));
  return PlaneRowBytes(bgra, ImagePlane::kMain, 4 * uint64_t(buffer.GetFormat().width));
}

TEST(YuvConvertersTest, RgbToYuvIsBitExactWithTheFormulas) {
  // A fixed seed gives the same pictures on each run, so a failure can be repeated. Adding a size
  // or format shifts the random bytes of the cases after it.
  std::mt19937 random(1);
  for (int32_t from = 0; from <= 6; ++from) {
    for (int32_t to : {kImageFormatYuyv422, kImageFormatYuv420, kImageFormatYuvj420}) {
      for (Size size : kSizes) {
        SCOPED_TRACE(Trace(from, to, size));
        LImageBuffer source;
        LImageBuffer destination;
        RandomPicture(source, from, size, random);
        // The destination starts out as noise too, so a sample the conversion fails to write is
        // unlikely to match the expected one by chance.
        RandomPicture(destination, to, size, random);
        ASSERT_TRUE(destination.ConvertFrom(source));
        const std::vector<uint8_t> bgra = AsBgra(source);
        if (to == kImageFormatYuyv422) {
          // Rows hold whole pairs of four bytes: width 3 means 8 bytes a row, with the second pair
          // made from the last pixel alone.
          EXPECT_EQ(PlaneRowBytes(destination, ImagePlane::kMain, 4 * uint64_t(Half(size.width))),
                    ReferenceToYuyv(bgra, size.width, size.height));
          continue;
        }
        const Planar expected =
            ReferenceToPlanar(bgra, size.width, size.height, to == kImageFormatYuvj420);
        const Planar got = ReadPlanar(destination);
        EXPECT_EQ(got.y, expected.y);
        EXPECT_EQ(got.u, expected.u);
        EXPECT_EQ(got.v, expected.v);
      }
    }
  }
}

TEST(YuvConvertersTest, YuvToRgbIsBitExactWithTheFormulas) {
  std::mt19937 random(2);
  for (int32_t from : {kImageFormatYuv420, kImageFormatYuvj420, kImageFormatYuyv422}) {
    for (int32_t to = 0; to <= 4; ++to) {
      for (Size size : kSizes) {
        SCOPED_TRACE(Trace(from, to, size));
        LImageBuffer source;
        LImageBuffer destination;
        RandomPicture(source, from, size, random);
        RandomPicture(destination, to, size, random);
        // The expected picture: the formulas into format 0, narrowed by the packed converter into
        // a copy of the destination as it was (format 4 keeps each word's bit 15).
        LImageBuffer expected;
        // The copy has to be taken before the destination is converted, so that both buffers start
        // from the same bytes and bits left alone by the conversion compare equal.
        ASSERT_TRUE(expected.CopyFrom(destination));
        std::vector<uint8_t> bgra;
        if (from == kImageFormatYuyv422) {
          // YUYV as 4:2:2: each pair's chroma for both pixels, the luma of an odd last pixel at
          // byte 2 of its pair.
          const std::vector<uint8_t> rows =
              PlaneRowBytes(source, ImagePlane::kMain, 4 * uint64_t(Half(size.width)));
          bgra.resize(size_t(4 * size.width * size.height));
          for (int64_t y = 0; y < size.height; ++y) {
            for (int64_t x = 0; x < size.width; ++x) {
              const uint8_t* pair = &rows[size_t(y * 4 * Half(size.width) + 4 * (x / 2))];
              // With width 3, x = 2 is even but reads byte 2 of the second pair, not byte 0. The
              // conversion from 8 to 9 in the next test reads byte 0 for the same pixel, so the
              // two rules must stay apart.
              const bool lastOdd = x == size.width - 1 && size.width % 2 == 1;
              Rgb(false, pair[x % 2 == 1 || lastOdd ? 2 : 0], pair[1], pair[3],
                  &bgra[size_t(4 * (y * size.width + x))]);
            }
          }
        } else {
          bgra = ReferenceFromPlanar(ReadPlanar(source), size.width, size.height,
                                     from == kImageFormatYuvj420);
        }
        LImageBuffer reference;
        ASSERT_TRUE(AllocateForTesting(reference, kImageFormatBgra32, size.width, size.height));
        SetPlaneRowBytes(reference, ImagePlane::kMain, 4 * uint64_t(size.width), bgra);
        ASSERT_TRUE(expected.ConvertFrom(reference));
        ASSERT_TRUE(destination.ConvertFrom(source));
        // Compares the two stores rather than just the pixel bytes of each row.
        EXPECT_EQ(StoreBytes(destination), StoreBytes(expected));
      }
    }
  }
}

TEST(YuvConvertersTest, RepackingAndRangeChangesFollowTheirRules) {
  std::mt19937 random(3);
  for (Size size : kSizes) {
    const int64_t w = size.width;
    const int64_t h = size.height;
    const int64_t pairs = Half(w);
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));

    // 8 -> 9: luma as it stands (an odd last pixel from byte 0), chroma of even rows.
    LImageBuffer yuyv;
    LImageBuffer planar;
    RandomPicture(yuyv, kImageFormatYuyv422, size, random);
    RandomPicture(planar, kImageFormatYuv420, size, random);
    ASSERT_TRUE(planar.ConvertFrom(yuyv));
    const std::vector<uint8_t> packed = PlaneRowBytes(yuyv, ImagePlane::kMain, 4 * uint64_t(pairs));
    Planar expected;
    for (int64_t y = 0; y < h; ++y) {
      // Luma sits at bytes 0 and 2 of each pair, so x = 3 reads byte 6 of its row. With width 3,
      // the last pixel x = 2 reads byte 4, the first luma of the second pair.
      for (int64_t x = 0; x < w; ++x)
        expected.y.push_back(packed[size_t(y * 4 * pairs + 4 * (x / 2) + 2 * (x % 2))]);
      // The row test in the loop condition drops the chroma of odd rows instead of averaging it. A
      // height of 3 keeps rows 0 and 2, which makes the Half(3) = 2 chroma rows of the planar
      // picture.
      for (int64_t k = 0; y % 2 == 0 && k < pairs; ++k) {
        expected.u.push_back(packed[size_t(y * 4 * pairs + 4 * k + 1)]);
        expected.v.push_back(packed[size_t(y * 4 * pairs + 4 * k + 3)]);
      }
    }
    Planar got = ReadPlanar(planar);
    EXPECT_EQ(got.y, expected.y);
    EXPECT_EQ(got.u, expected.u);
    EXPECT_EQ(got.v, expected.v);

    // 9 -> 8: rows share their chroma row; an odd last pixel's luma fills both luma bytes.
    RandomPicture(planar, kImageFormatYuv420, size, random);
    RandomPicture(yuyv, kImageFormatYuyv422, size, random);
    ASSERT_TRUE(yuyv.ConvertFrom(planar));
    const Planar in = ReadPlanar(planar);
    std::vector<uint8_t> expectedPacked;
    for (int64_t y = 0; y < h; ++y) {
      for (int64_t k = 0; k < pairs; ++k) {
        const uint8_t y0 = in.y[size_t(y * w + 2 * k)];
        const uint8_t y1 = 2 * k + 1 < w ? in.y[size_t(y * w + 2 * k + 1)] : y0;
        // The planar chroma row is y / 2, so this direction repeats samples: rows 2 and 3 both
        // read chroma row 1.
        const size_t c = size_t((y / 2) * pairs + k);
        expectedPacked.insert(expectedPacked.end(), {y0, in.u[c], y1, in.v[c]});
      }
    }
    EXPECT_EQ(PlaneRowBytes(yuyv, ImagePlane::kMain, 4 * uint64_t(pairs)), expectedPacked);

    // 9 -> 10 and 10 -> 9: each byte through its formula.
    for (const bool expand : {true, false}) {
      LImageBuffer source;
      LImageBuffer destination;
      RandomPicture(source, expand ? kImageFormatYuv420 : kImageFormatYuvj420, size, random);
      RandomPicture(destination, expand ? kImageFormatYuvj420 : kImageFormatYuv420, size, random);
      ASSERT_TRUE(destination.ConvertFrom(source));
      Planar mapped = ReadPlanar(source);
      // Expanding reuses the luma term of Rgb and must clamp, as luma below 16 turns negative.
      // Narrowing needs no clamp, since 0 gives 16 and 255 gives 235.
      auto mapLuma = [expand](uint8_t& b) {
        b = expand ? Clamp((1192 * b - 18560) >> 10) : uint8_t((879 * b + 16896) >> 10);
      };
      auto mapChroma = [expand](uint8_t& b) {
        // Both directions keep the neutral value: 128 gives 131584 >> 10 = 128 either way.
        // Expanding maps 16 to 1 and 240 to 255, and clamps what falls outside. Narrowing 0 gives
        // 16000 >> 10 = 15, one below the video range, so the next line raises it to 16; the top
        // needs no limit, as 255 gives 240.
        const int32_t c = expand ? (1161 * b - 17024) >> 10 : (903 * b + 16000) >> 10;
        b = expand ? Clamp(c) : uint8_t(c <= 16 ? 16 : c);
      };
      std::for_each(mapped.y.begin(), mapped.y.end(), mapLuma);
      std::for_each(mapped.u.begin(), mapped.u.end(), mapChroma);
      std::for_each(mapped.v.begin(), mapped.v.end(), mapChroma);
      got = ReadPlanar(destination);
      EXPECT_EQ(got.y, mapped.y);
      EXPECT_EQ(got.u, mapped.u);
      EXPECT_EQ(got.v, mapped.v);
    }

    // 11 -> 9: luma copied, the interleaved pairs split; the destination's strides become
    // multiples of 16.
    LImageBuffer nv12;
    ASSERT_TRUE(AllocateForTesting(nv12, kImageFormatNv12, size.width, size.height));
    FillStoreRandom(nv12, random);
    ASSERT_TRUE(AllocateForTesting(planar, kImageFormatYuv420, size.width, size.height));
    ASSERT_TRUE(planar.ConvertFrom(nv12));
    // ReadPlanar below asks for width bytes a row, so these wider strides do not affect the
    // comparisons.
    EXPECT_EQ(planar.GetFormat().rowStride % 16, 0u);
    EXPECT_EQ(planar.GetFormat().uStride % 16, 0u);
    got = ReadPlanar(planar);
    EXPECT_EQ(got.y, PlaneRowBytes(nv12, ImagePlane::kMain, uint64_t(w)));
    // Here the kU plane carries both chroma channels, U first in each pair, so a row is 2 * pairs
    // bytes long.
    const std::vector<uint8_t> uv = PlaneRowBytes(nv12, ImagePlane::kU, 2 * uint64_t(pairs));
    // Must be a fatal check, because the loop indexes uv by the size of got.u and could run past
    // its end.
    ASSERT_EQ(uv.size(), got.u.size() * 2);
    for (size_t i = 0; i < got.u.size(); ++i) {
      EXPECT_EQ(got.u[i], uv[2 * i]);
      EXPECT_EQ(got.v[i], uv[2 * i + 1]);
    }
  }
}

// One 2 x 2 picture of a single colour: Y, U, V in `from`, read back as Y, U, V of `to`.
std::vector<uint8_t> ConvertFlat(int32_t from, int32_t to, uint8_t y, uint8_t u, uint8_t v) {
  LImageBuffer source;
  LImageBuffer destination;
  EXPECT_TRUE(AllocateForTesting(source, from, 2, 2));
  EXPECT_TRUE(AllocateForTesting(destination, to, 2, 2));
  // A 2x2 picture has four luma bytes but a single sample in each chroma plane. `from` therefore
  // has to be a format with separate U and V planes.
  SetPlaneRowBytes(source, ImagePlane::kMain, 2, {y, y, y, y});
  SetPlaneRowBytes(source, ImagePlane::kU, 1, {u});
  SetPlaneRowBytes(source, ImagePlane::kV, 1, {v});
  EXPECT_TRUE(destination.ConvertFrom(source));
  // Format 0 has no planes to split, so the first pixel's B, G, R, A bytes are returned: four
  // values instead of three.
  if (to == kImageFormatBgra32)
    return std::vector<uint8_t>(destination.GetPlane(), destination.GetPlane() + 4);
  const Planar out = ReadPlanar(destination);
  return {out.y[0], out.u[0], out.v[0]};
}

// One 1 x 1 picture of format 0 with the given B, G, R converted to Y, U, V of `to`.
std::vector<uint8_t> YuvOfColour(int32_t to, uint8_t b, uint8_t g, uint8_t r) {
  // A single pixel makes a chroma block of one, which takes the n = 1 case of the formulas.
  LImageBuffer source;
  LImageBuffer destination;
  EXPECT_TRUE(AllocateForTesting(source, kImageFormatBgra32, 1, 1));
  EXPECT_TRUE(AllocateForTesting(destination, to, 1, 1));
  SetPlaneRowBytes(source, ImagePlane::kMain, 4, {b, g, r, 255});
  EXPECT_TRUE(destination.ConvertFrom(source));
  const Planar out = ReadPlanar(destination);
  return {out.y[0], out.u[0], out.v[0]};
}

TEST(YuvConvertersTest, BlackWhiteAndRangeLimits) {
  // Black leaves only the offsets: luma is 16896 >> 10 = 16 in video range and 512 >> 10 = 0 in
  // full range, with chroma at 128 in both.
  EXPECT_EQ(YuvOfColour(kImageFormatYuv420, 0, 0, 0), (std::vector<uint8_t>{16, 128, 128}));
  EXPECT_EQ(YuvOfColour(kImageFormatYuvj420, 0, 0, 0), (std::vector<uint8_t>{0, 128, 128}));
  EXPECT_EQ(YuvOfColour(kImageFormatYuv420, 255, 255, 255), (std::vector<uint8_t>{235, 128, 128}));
  EXPECT_EQ(YuvOfColour(kImageFormatYuvj420, 255, 255, 255), (std::vector<uint8_t>{255, 128, 128}));

  struct Case {
    const char* what;
    int32_t from;
    int32_t to;
    uint8_t y, u, v;
    // B, G, R, A when `to` is format 0, otherwise Y, U, V, matching what ConvertFlat returns.
    std::vector<uint8_t> expected;
  };
  // The last row's V is 1, not 0: video chroma 16 expands to (1161 * 16 - 17024) >> 10 = 1. In "10
  // to 9 low" the chroma is 16 only because of the lower limit, as the formula alone gives 15.
  const Case cases[] = {
      {"video black", kImageFormatYuv420, kImageFormatBgra32, 16, 128, 128, {0, 0, 0, 255}},
      {"video white", kImageFormatYuv420, kImageFormatBgra32, 235, 128, 128, {255, 255, 255, 255}},
      {"video below black", kImageFormatYuv420, kImageFormatBgra32, 5, 128, 128, {0, 0, 0, 255}},
      {"full black", kImageFormatYuvj420, kImageFormatBgra32, 0, 128, 128, {0, 0, 0, 255}},
      {"full white", kImageFormatYuvj420, kImageFormatBgra32, 255, 128, 128, {255, 255, 255, 255}},
      {"10 to 9 low", kImageFormatYuvj420, kImageFormatYuv420, 0, 0, 0, {16, 16, 16}},
      {"10 to 9 high", kImageFormatYuvj420, kImageFormatYuv420, 255, 255, 255, {235, 240, 240}},
      {"9 to 10 black", kImageFormatYuv420, kImageFormatYuvj420, 16, 128, 128, {0, 128, 128}},
      {"9 to 10 below black", kImageFormatYuv420, kImageFormatYuvj420, 3, 128, 128, {0, 128, 128}},
      {"9 to 10 white", kImageFormatYuv420, kImageFormatYuvj420, 235, 240, 16, {255, 255, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ConvertFlat(c.from, c.to, c.y, c.u, c.v), c.expected);
  }
}

}  // namespace
