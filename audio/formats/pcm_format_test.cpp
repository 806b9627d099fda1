#include "audio/formats/pcm_format.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "audio/formats/g711.h"

namespace {

TEST(PcmFormat, ConvertFloatToInt16RoundsAndSaturates) {
  struct Case {
    float in;
    int16_t out;
  } cases[] = {
      {0.0f, 0},
      {1.0f, 32767},
      {-1.0f, -32767},
      {1.5f, 32767},
      {-1.5f, -32768},
      {0.5f, 16384},
      {-0.5f, -16384},
      {1.0f / 32767, 1},
      {-0.4f / 32767, 0},
      {-32768.0f / 32767, -32768},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {std::numeric_limits<float>::infinity(), 32767},
  };
  std::vector<float> in;
  for (const Case& c : cases) {
    EXPECT_EQ(ConvertFloatToInt16(c.in), c.out) << c.in;
    in.push_back(c.in);
  }
  // The block form gives the same.
  std::vector<int16_t> out(in.size());
  ConvertFloatToInt16(in.data(), out.data(), in.size());
  for (size_t i = 0; i < in.size(); ++i)
    EXPECT_EQ(out[i], cases[i].out) << i;
}

TEST(PcmFormat, BlockConversionMatchesEachSample) {
  // 19 samples: two passes of eight and three single ones.
  const uint8_t bytes[] = {0x00, 0x80, 0xFF, 0x7F, 0x01, 0xFE, 0x55, 0xAA, 0x12, 0x34,
                           0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x0F, 0xF0, 0x80};
  std::vector<float> out(19);
  ConvertPcmToFloat(PcmFormat::kUnsigned8, bytes, out.data(), 19);
  for (int i = 0; i < 19; ++i)
    EXPECT_EQ(out[size_t(i)], float(bytes[i] - 128) / 127.0f) << i;
  ConvertPcmToFloat(PcmFormat::kSigned8, bytes, out.data(), 19);
  for (int i = 0; i < 19; ++i)
    EXPECT_EQ(out[size_t(i)], float(int8_t(bytes[i])) / 127.0f) << i;
  ConvertPcmToFloat(PcmFormat::kALaw, bytes, out.data(), 19);
  for (int i = 0; i < 19; ++i)
    EXPECT_EQ(out[size_t(i)], ALawDecode(bytes[i])) << i;

  // Byte order and width of the wider formats.
  const uint8_t be24[] = {0x80, 0x00, 0x00, 0x7F, 0xFF, 0xFF};
  ConvertPcmToFloat(PcmFormat::kSigned24BE, be24, out.data(), 2);
  EXPECT_EQ(out[0], float(-2147483648.0 / 2147483647.0));
  EXPECT_EQ(out[1], float(2147483392.0 / 2147483647.0));
  const uint8_t be32f[] = {0x3F, 0xC0, 0x00, 0x00};
  ConvertPcmToFloat(PcmFormat::kFloat32BE, be32f, out.data(), 1);
  EXPECT_EQ(out[0], 1.5f);
  const uint8_t be64f[] = {0xBF, 0xF8, 0, 0, 0, 0, 0, 0};
  ConvertPcmToFloat(PcmFormat::kFloat64BE, be64f, out.data(), 1);
  EXPECT_EQ(out[0], -1.5f);
  const uint8_t be32[] = {0x80, 0x00, 0x00, 0x00};
  ConvertPcmToFloat(PcmFormat::kSigned32BE, be32, out.data(), 1);
  EXPECT_EQ(out[0], float(-2147483648.0 / 2147483647.0));
}

TEST(G711, DecodeScaleAndEncodeRoundTrip) {
  // The loudest A-law code is exactly 1.0; u-law reaches 32124 / 32256 of it.
  EXPECT_EQ(ALawDecode(0xAA), 1.0f);
  EXPECT_EQ(ALawDecode(0x2A), -1.0f);
  EXPECT_EQ(MuLawDecode(0x80), 32124.0f * 16 / 516096.0f);
  EXPECT_EQ(MuLawDecode(0xFF), 0.0f);
  for (int code = 0; code < 256; ++code) {
    uint8_t c = uint8_t(code);
    EXPECT_EQ(ALawDecode(ALawEncode(ALawDecode(c))), ALawDecode(c)) << code;
    EXPECT_EQ(MuLawDecode(MuLawEncode(MuLawDecode(c))), MuLawDecode(c)) << code;
    // Codes of equal magnitude mirror each other.
    EXPECT_EQ(ALawDecode(c ^ 0x80), -ALawDecode(c)) << code;
  }
  // Beyond full scale the codes saturate at the loudest one.
  EXPECT_EQ(ALawEncode(3.0f), 0xAA);
  EXPECT_EQ(ALawEncode(-3.0f), 0x2A);
  EXPECT_EQ(MuLawEncode(3.0f), 0x80);
  EXPECT_EQ(MuLawEncode(-3.0f), 0x00);
  EXPECT_EQ(MuLawEncode(std::numeric_limits<float>::quiet_NaN()), 0xFF);
  // Encoding picks the code whose cell on the segment grid holds the value: the first A-law cell
  // is [0, 256) on the 516096 scale, the next [256, 512).
  EXPECT_EQ(ALawEncode(255.5f / 516096), 0xD5);
  EXPECT_EQ(ALawEncode(256.5f / 516096), 0xD4);
  EXPECT_EQ(MuLawEncode(127.5f / 516096), 0xFF);
  EXPECT_EQ(MuLawEncode(128.5f / 516096), 0xFE);
}

}  // namespace
