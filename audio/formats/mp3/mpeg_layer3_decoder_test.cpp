/*
 * Tests the decoder at two levels. The parameterised test writes a stream with intensity stereo to
 * a temporary file, decodes it through the file reader and through mpg123, and compares the two by
 * signal-to-noise ratio. The last test skips the reader and calls LoadFrame directly with
 * hand-made side information, following how many bytes of main data the decoder holds from call to
 * call.
 */
#include "audio/formats/mp3/mpeg_layer3_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audio/formats/format_bytes.h"
#include "audio/formats/mp3/mp3_file_reader.h"
#include "audio/formats/mp3/mpeg_layer3_stream_writer_for_testing.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/reader_test_support.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

// A run that fails is only recorded here, and the caller's size check then ends the test. Division
// drops a trailing partial sample.
std::vector<float> Mpg123Float(const std::string& path) {
  std::string out;
  EXPECT_EQ(RunTool({"mpg123", "-q", "-e", "f32", "-s", path}, &out), 0);
  std::vector<float> samples(out.size() / sizeof(float));
  memcpy(samples.data(), out.data(), samples.size() * sizeof(float));
  return samples;
}

struct IntensityCase {
  const char* name;
  IntensityStreamOptions options;
};

IntensityStreamOptions Options(bool mpeg1, bool midSide, int scale, int gain = 170) {
  IntensityStreamOptions o;
  o.mpeg1 = mpeg1;
  o.midSide = midSide;
  o.intensityScale = scale;
  o.globalGain = gain;
  return o;
}

class IntensityStereo : public ::testing::TestWithParam<IntensityCase> {};

// Streams with intensity stereo come from our own writer (encoders rarely write them); mpg123 is
// the reference. Without an encoder tag mpg123 keeps the decoder delay that our reader removes.
TEST_P(IntensityStereo, MatchesMpg123) {
  const IntensityStreamOptions& o = GetParam().options;
  const std::string path = TempPath("intensity.mp3");
  ASSERT_TRUE(WriteFileBytes(path, IntensityStreamWriter(o).Write()));

  LSoundSource source = OpenMp3File(path.c_str(), false);
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  ASSERT_EQ(source.GetChannels(), 2);
  const int64_t spf = o.mpeg1 ? 1152 : 576;
  EXPECT_EQ(source->GetLength(), o.frames * spf);
  const std::vector<float> reference = Mpg123Float(path);
  ASSERT_EQ(reference.size(), size_t(o.frames * spf * 2));

  // Our output starts kDecoderDelay frames into the reference, so the reference runs out that many
  // frames before ours does.
  const int64_t compared = o.frames * spf - Mp3FileReader::kDecoderDelay;
  const std::vector<float> ours = ReadFrames(source, compared);
  double signal = 0;
  double noise = 0;
  float peak = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    // The shift is in frames and the samples are interleaved stereo, hence the factor 2.
    const double r = reference[i + 2 * Mp3FileReader::kDecoderDelay];
    signal += r * r;
    noise += (r - ours[i]) * (r - ours[i]);
    peak = std::max(peak, std::fabs(ours[i]));
  }
  // A silent reference would make the ratio below meaningless.
  ASSERT_GT(signal, 0);
  // 80 dB allows noise power of 1e-8 of the signal's, about 1e-4 in amplitude.
  EXPECT_GE(10 * std::log10(signal / noise), 80.0);
  // Of the cases below only the one with gain 215 gets here; the others keep the default 170.
  if (o.globalGain > 200) {
    EXPECT_GT(peak, 1.5f) << "values above full scale are passed on unclipped";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Streams,
    IntensityStereo,
    ::testing::Values(IntensityCase{"mpeg1", Options(true, false, 0)},
                      IntensityCase{"mpeg1_mid_side", Options(true, true, 0)},
                      IntensityCase{"mpeg2_scale0", Options(false, false, 0)},
                      IntensityCase{"mpeg2_mid_side_scale1", Options(false, true, 1)},
                      IntensityCase{"mpeg1_above_full_scale", Options(true, false, 0, 215)}),
    [](const ::testing::TestParamInfo<IntensityCase>& info) {
      return std::string(info.param.name);
    });

// After a reset the decoder holds no main data: frames that reach back further than what was
// collected since are refused until enough has arrived.
TEST(MpegLayer3Decoder, RefusesFramesReachingBeforeTheCollectedMainData) {
  MpegLayer3Decoder decoder;
  decoder.Open({0, 0, 1});
  // The side information of an MPEG-1 mono frame takes 17 bytes; the padding is for the bit
  // reader, which loads ahead of its position.
  uint8_t side[17 + MpegLayer3BitStream::kPaddingBytes] = {};
  // main_data_begin = 100 (9 bits).
  side[0] = uint8_t(100 >> 1);
  // The ninth bit is the top bit of the second byte: 100 is stored as 50 and 0.
  side[1] = uint8_t((100 & 1) << 7);
  std::vector<uint8_t> main(60, 0);
  EXPECT_FALSE(decoder.LoadFrame(side, main.data(), int(main.size()), 3, 0));  // 0 held
  EXPECT_FALSE(decoder.LoadFrame(side, main.data(), int(main.size()), 3, 0));  // 60 held
  // This passes only if both refused calls stored their 60 bytes, as 120 covers the 100 asked for.
  EXPECT_TRUE(decoder.LoadFrame(side, main.data(), int(main.size()), 3, 0));   // 120 held
  std::vector<int32_t> out(1152);
  decoder.DecodeFrameBody(out.data());
  decoder.Reset();
  EXPECT_FALSE(decoder.LoadFrame(side, main.data(), int(main.size()), 3, 0));
  // Main data longer than a frame can hold is refused outright.
  std::vector<uint8_t> huge(MpegLayer3Decoder::kMaxMainDataBytes + 1, 0);
  // Asking for nothing from earlier frames leaves the size, 1440 against a limit of 1439, as the
  // reason for refusal.
  side[0] = side[1] = 0;
  EXPECT_FALSE(decoder.LoadFrame(side, huge.data(), int(huge.size()), 3, 0));
}

}  // namespace
}  // namespace tarvel::test
