#include "audio/codecs/sample_conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(SampleConversions, Int32RoundsHalfAwayAndSaturatesOutsideTheRange) {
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
  const uint8_t expectedLE[] = {0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0xFF, 0xFF,
                                0x7F, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00};
  uint8_t le[15];
  uint8_t be[15];
  ConvertFloatToInt24LE(in, le, 5);
  ConvertFloatToInt24BE(in, be, 5);
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(le[i], expectedLE[i]) << i;
    EXPECT_EQ(be[i], expectedLE[i / 3 * 3 + 2 - i % 3]) << i;
  }
}

TEST(SampleConversions, Unsigned8TruncatesAndSaturates) {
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

// The block functions go eight samples at a time; every length and position must equal the
// one-by-one rule.
TEST(SampleConversions, BlocksEqualTheSingleSampleRule) {
  std::vector<float> in;
  for (int i = 0; i < 37; ++i)
    in.push_back(std::sin(float(i)) * 1.3f);
  std::vector<uint8_t> int32Bytes(in.size() * 4), u8(in.size());
  ConvertFloatToInt32(in.data(), int32Bytes.data(), in.size());
  FloatToUnsigned8Pcm(in.data(), u8.data(), in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const uint32_t v = uint32_t(FloatToInt32Sample(in[i]));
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
    EXPECT_EQ(out[2], float(1073741824.0 / 2147483647.0)) << bigEndian;
  }
}

}  // namespace
