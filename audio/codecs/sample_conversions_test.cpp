/*
 * Float samples are converted to 8, 16, 24 and 32-bit integers and to G.711 codes, and integers
 * back to float, with the results compared exactly against literal values or against the
 * single-sample functions. The single-sample rules are pinned first; the buffer functions are then
 * held to the same results at different positions and lengths, since a vectorised loop and its
 * scalar rest must not differ. Multi-byte output is reassembled by shifts, which checks the stored
 * byte order as well as the value.
 */
#include "audio/codecs/sample_conversions.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "audio/formats/g711.h"
#include "audio/formats/pcm_format.h"

namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(SampleConversions, Int32RoundsHalfAwayAndSaturatesOutsideTheRange) {
  // Full scale is symmetric: -1 gives -2147483647, so INT32_MIN appears only for input below -1.
  // NaN fails every range comparison and has to be turned into 0 before the cast to an integer,
  // which would otherwise be undefined.
  const struct {
    float x;
    int32_t expected;
  } cases[] = {
      {0.0f, 0},
      {1.0f, 2147483647},
      {-1.0f, -2147483647},
      {0.5f, 1073741824},  // 1073741823.5 rounds away from zero
      {-0.5f, -1073741824},
      {1.5f, INT32_MAX},  // would wrap without saturation
      {-1.5f, INT32_MIN},
      {kInf, INT32_MAX},
      {-kInf, INT32_MIN},
      {kNan, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FloatToInt32Sample(c.x), c.expected) << c.x;
}

TEST(SampleConversions, Int24TakesTheThreeHighBytesInEitherOrder) {
  const float in[] = {1.0f, -1.0f, 1.5f, -1.5f, 0.0f};
  // 1.0 stops at the word 0x7FFFFF00, the largest multiple of 256, giving FF FF 7F. -1.0 is
  // 0x80000001, which rounds to 0x80000000 and gives 00 00 80, the same bytes as the saturated
  // -1.5.
  const uint8_t expectedLE[] = {0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0xFF, 0xFF,
                                0x7F, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00};
  uint8_t le[15];
  uint8_t be[15];
  ConvertFloatToInt24LE(in, le, 5);
  ConvertFloatToInt24BE(in, be, 5);
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(le[i], expectedLE[i]) << i;
    // The index mirrors a byte within its own sample: for the second sample, positions 3, 4 and 5
    // read entries 5, 4 and 3.
    EXPECT_EQ(be[i], expectedLE[i / 3 * 3 + 2 - i % 3]) << i;
  }
}

TEST(SampleConversions, Unsigned8TruncatesAndSaturates) {
  // Zero sits at 128 and -1 at 1, so code 0 is reached only below -1. Truncation acts on the
  // shifted value, which is never negative after the clamp: -0.5 gives 64.5 and then 64.
  const struct {
    float x;
    uint8_t expected;
  } cases[] = {
      {-1.0f, 1},  {1.0f, 255}, {0.0f, 128}, {0.5f, 191},  // 191.5 truncated
      {-0.5f, 64}, {2.0f, 255}, {-2.0f, 0},  {kNan, 128},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FloatToUnsigned8Sample(c.x), c.expected) << c.x;
}

// The block functions run in vector lanes and a scalar rest; every length and position must equal
// the one-by-one rule.
TEST(SampleConversions, BlocksEqualTheSingleSampleRule) {
  // 37 is odd, so any even lane count leaves a scalar rest. The gain of 1.3 pushes some samples
  // past full scale, such as i = 2 at about 1.18 and i = 5 at about -1.25, so saturation is
  // exercised too.
  std::vector<float> in;
  for (int i = 0; i < 37; ++i)
    in.push_back(std::sin(float(i)) * 1.3f);
  std::vector<uint8_t> int32Bytes(in.size() * 4), u8(in.size());
  ConvertFloatToInt32(in.data(), int32Bytes.data(), in.size());
  FloatToUnsigned8Pcm(in.data(), u8.data(), in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const uint32_t v = uint32_t(FloatToInt32Sample(in[i]));
    // The top byte is widened to unsigned before its shift, because a byte of 0x80 or more moved
    // up by 24 bits does not fit in an int.
    EXPECT_EQ(int32Bytes[4 * i] | int32Bytes[4 * i + 1] << 8 | int32Bytes[4 * i + 2] << 16 |
                  uint32_t(int32Bytes[4 * i + 3]) << 24,
              v)
        << i;
    EXPECT_EQ(u8[i], FloatToUnsigned8Sample(in[i])) << i;
  }
}

TEST(SampleConversions, IntegersToFloat) {
  const int16_t s16[] = {32767, -32767, -32768, 0, 100};
  float out[5];
  ConvertS16ToFloat(s16, out, 5);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[1], -1.0f);
  // The divisor is 32767, so the lowest 16-bit value reads slightly below -1 and is not clamped.
  // The 8-bit code 0 behaves the same way with 127.
  EXPECT_EQ(out[2], -32768.0f / 32767.0f);
  EXPECT_EQ(out[3], 0.0f);
  EXPECT_EQ(out[4], 100.0f / 32767.0f);
  const uint8_t u8[] = {255, 1, 0, 128};
  ConvertU8ToFloat(u8, out, 4);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[1], -1.0f);
  EXPECT_EQ(out[2], -128.0f / 127.0f);
  EXPECT_EQ(out[3], 0.0f);
  // 2147483647, -2147483647 and 2^30 in both byte orders.
  const uint8_t le[] = {0xff, 0xff, 0xff, 0x7f, 0x01, 0, 0, 0x80, 0, 0, 0, 0x40};
  const uint8_t be[] = {0x7f, 0xff, 0xff, 0xff, 0x80, 0, 0, 0x01, 0x40, 0, 0, 0};
  for (bool bigEndian : {false, true}) {
    if (bigEndian)
      ConvertInt32BEToFloat(be, out, 3);
    else
      ConvertInt32ToFloat(le, out, 3);
    EXPECT_EQ(out[0], 1.0f) << bigEndian;
    EXPECT_EQ(out[1], -1.0f) << bigEndian;
    // The quotient is formed in double and only then narrowed. It lies about 2e-10 above one half,
    // less than a float can show there, so the result is 0.5.
    EXPECT_EQ(out[2], float(1073741824.0 / 2147483647.0)) << bigEndian;
  }
}

// Every float-to-integer rule at the edges of its range, in its single-sample form and in its
// buffer form (run at two offsets so that the cases fall in vector lanes and in the scalar rest):
// full scale, one step past and short of it, NaN of either sign, infinities, denormals and the
// half steps where rounding turns.
TEST(SampleConversions, EdgeValuesInEveryFormatAndForm) {
  constexpr float kDenormal = std::numeric_limits<float>::denorm_min();
  // Worked rows: the float just below 1 scales to 2147483519; adding 128 gives 2147483647, and
  // clearing the low byte leaves 2147483392 for 24 bits. 0.5 / 32767 is half a 16-bit step and
  // rounds to 1, while the next float below it gives 0; both give 32769 in 32 bits and 32768 in
  // 24.
  const struct Case {
    float x;
    int16_t int16;
    int32_t int32;
    int32_t int24Word;  // the 24-bit sample as the top three bytes of a 32-bit word
    // A tiny negative value such as -FLT_MIN vanishes when 128 is added in single precision and
    // stays 128, whereas -0.5 / 32767 gives about 127.998 and truncates to 127.
    uint8_t unsigned8;
    // In both G.711 columns negative zero shares the code of positive zero, but the smallest
    // negative number already takes the code with the top bit cleared: 0x55 against 0xD5, and 0x7F
    // against 0xFF.
    uint8_t aLaw;
    uint8_t muLaw;
  } cases[] = {
      {0.0f, 0, 0, 0, 128, 0xD5, 0xFF},
      {-0.0f, 0, 0, 0, 128, 0xD5, 0xFF},
      {1.0f, 32767, 2147483647, 2147483392, 255, 0xAA, 0x80},
      {-1.0f, -32767, -2147483647, -2147483648, 1, 0x2A, 0x00},
      {std::nextafter(1.0f, 2.0f), 32767, 2147483647, 2147483392, 255, 0xAA, 0x80},
      {std::nextafter(1.0f, 0.0f), 32767, 2147483519, 2147483392, 255, 0xAA, 0x80},
      {std::nextafter(-1.0f, -2.0f), -32767, -2147483648, -2147483648, 0, 0x2A, 0x00},
      {std::nextafter(-1.0f, 0.0f), -32767, -2147483519, -2147483392, 1, 0x2A, 0x00},
      {kNan, 0, 0, 0, 128, 0xD5, 0xFF},
      {-kNan, 0, 0, 0, 128, 0xD5, 0xFF},
      {kInf, 32767, 2147483647, 2147483392, 255, 0xAA, 0x80},
      {-kInf, -32768, -2147483648, -2147483648, 0, 0x2A, 0x00},
      {kDenormal, 0, 0, 0, 128, 0xD5, 0xFF},
      {-kDenormal, 0, 0, 0, 128, 0x55, 0x7F},
      {FLT_MIN, 0, 0, 0, 128, 0xD5, 0xFF},
      {-FLT_MIN, 0, 0, 0, 128, 0x55, 0x7F},
      {0.5f / 32767, 1, 32769, 32768, 128, 0xD5, 0xFF},
      {-0.5f / 32767, -1, -32769, -32768, 127, 0x55, 0x7F},
      {1.5f / 32767, 2, 98307, 98304, 128, 0xD5, 0xFF},
      {std::nextafter(0.5f / 32767, 0.0f), 0, 32769, 32768, 128, 0xD5, 0xFF},
      {-32768.0f / 32767, -32768, -2147483648, -2147483648, 0, 0x2A, 0x00},
      {-32768.6f / 32767, -32768, -2147483648, -2147483648, 0, 0x2A, 0x00},
      {0.5f, 16384, 1073741824, 1073741824, 191, 0xBA, 0x90},
      {-0.5f, -16384, -1073741824, -1073741824, 64, 0x3A, 0x10},
      {1e30f, 32767, 2147483647, 2147483392, 255, 0xAA, 0x80},
      {-1e30f, -32768, -2147483648, -2147483648, 0, 0x2A, 0x00},
      // x x 127 just below 9 and 32: a fused multiply-add would round the 8-bit sum up.
      {std::bit_cast<float>(0x3D91223Cu), 2322, 152183744, 152183808, 137, 0x94, 0xBD},
      {std::bit_cast<float>(0x3E810202u), 8256, 541098112, 541098240, 160, 0x8A, 0x9F},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConvertFloatToInt16(c.x), c.int16) << c.x;
    EXPECT_EQ(FloatToInt32Sample(c.x), c.int32) << c.x;
    EXPECT_EQ(FloatToUnsigned8Sample(c.x), c.unsigned8) << c.x;
    EXPECT_EQ(ALawEncode(c.x), c.aLaw) << c.x;
    EXPECT_EQ(MuLawEncode(c.x), c.muLaw) << c.x;
  }
  const size_t n = std::size(cases);
  // The 28 cases make buffers of 28 and 33 samples. With eight lanes, the first run leaves the
  // last four cases to the scalar rest and the second only the last one, while each case also
  // changes lanes.
  for (size_t offset : {size_t(0), size_t(5)}) {
    std::vector<float> in(offset + n, 0.25f);
    for (size_t i = 0; i < n; ++i)
      in[offset + i] = cases[i].x;
    const size_t count = in.size();
    std::vector<int16_t> int16(count);
    std::vector<uint8_t> int16LE(2 * count), int32(4 * count), int24LE(3 * count),
        int24BE(3 * count), unsigned8(count), aLaw(count), muLaw(count);
    ConvertFloatToInt16(in.data(), int16.data(), count);
    ConvertFloatToInt16LE(in.data(), int16LE.data(), count);
    ConvertFloatToInt32(in.data(), int32.data(), count);
    ConvertFloatToInt24LE(in.data(), int24LE.data(), count);
    ConvertFloatToInt24BE(in.data(), int24BE.data(), count);
    FloatToUnsigned8Pcm(in.data(), unsigned8.data(), count);
    ALawEncode(in.data(), aLaw.data(), count);
    MuLawEncode(in.data(), muLaw.data(), count);
    // The filler's 24-bit word is a literal because the header has no single-sample function for
    // it: 0.25 scales to 536870911.75, which rounds to 536870912, or 0x20000000, already a
    // multiple of 256.
    for (size_t k = 0; k < count; ++k) {
      // The filler samples must come out as their single-sample conversions too.
      const Case filler = {0.25f,
                           ConvertFloatToInt16(0.25f),
                           FloatToInt32Sample(0.25f),
                           0x20000000,
                           FloatToUnsigned8Sample(0.25f),
                           ALawEncode(0.25f),
                           MuLawEncode(0.25f)};
      const Case& c = k < offset ? filler : cases[k - offset];
      const uint8_t* b16 = &int16LE[2 * k];
      const uint8_t* b32 = &int32[4 * k];
      const uint8_t* le = &int24LE[3 * k];
      const uint8_t* be = &int24BE[3 * k];
      EXPECT_EQ(int16[k], c.int16) << c.x;
      EXPECT_EQ(int16_t(b16[0] | b16[1] << 8), c.int16) << c.x;
      EXPECT_EQ(int32_t(b32[0] | b32[1] << 8 | b32[2] << 16 | uint32_t(b32[3]) << 24), c.int32)
          << c.x;
      // The three bytes go back to bits 8 to 31 with a zero low byte, so the sign lands in the top
      // bit and the word can be compared directly.
      EXPECT_EQ(int32_t(le[0] << 8 | le[1] << 16 | uint32_t(le[2]) << 24), c.int24Word) << c.x;
      EXPECT_EQ(int32_t(be[2] << 8 | be[1] << 16 | uint32_t(be[0]) << 24), c.int24Word) << c.x;
      EXPECT_EQ(unsigned8[k], c.unsigned8) << c.x;
      EXPECT_EQ(aLaw[k], c.aLaw) << c.x;
      EXPECT_EQ(muLaw[k], c.muLaw) << c.x;
    }
  }
}

// Decoding a buffer of G.711 codes gives each code's single-sample value.
TEST(SampleConversions, G711BuffersDecodeAsSingleCodes) {
  // Steps of 7 visit all 256 codes once before repeating, as 7 and 256 share no factor. The three
  // extra entries make the length odd, leaving a rest after the vector lanes.
  std::vector<uint8_t> codes(256 + 3);
  for (size_t i = 0; i < codes.size(); ++i)
    codes[i] = uint8_t(i * 7);
  std::vector<float> aLaw(codes.size()), muLaw(codes.size());
  ALawDecode(codes.data(), aLaw.data(), codes.size());
  MuLawDecode(codes.data(), muLaw.data(), codes.size());
  for (size_t i = 0; i < codes.size(); ++i) {
    EXPECT_EQ(aLaw[i], ALawDecode(codes[i])) << i;
    EXPECT_EQ(muLaw[i], MuLawDecode(codes[i])) << i;
  }
}

}  // namespace
