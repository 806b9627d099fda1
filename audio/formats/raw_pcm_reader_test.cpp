/*
 * Checks OpenRawFile against sox, sample for sample, and then its special cases. For each PCM
 * codec, sox writes a raw file, reads it back into a float WAV, and the samples exported from that
 * WAV are scaled to the floats the reader must give. The second test needs no sox: it covers a
 * codec number without a stream, VOX, and a missing file.
 */
#include "audio/formats/raw_pcm_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/stream/silence_source.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/reader_test_support.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

TEST(RawPcmReader, ReadsEveryCodecAsSoxWroteIt) {
  // Stereo noise written raw by sox in each codec's layout; the expected values come from sox
  // reading the same raw file back.
  struct Case {
    int32_t codec;
    std::vector<std::string> layout;
    int exportBits;  // 0: floats
    // 0 where it is not used: the float layouts are compared as they are, and G.711 has its own
    // scaling.
    float scale;     // expected = exported integer / scale (after the unsigned offset)
    bool unsignedBytes;
    bool g711;  // the exported 16-bit value times 16 / 516096
    // Integer layouts declare 32767/32768, G.711 declares 1, and the float layouts 16, since float
    // samples may go beyond 1.
    float maxAmplitude;
  } cases[] = {
      {kRawCodecMuLaw, {"-e", "u-law", "-b", "8"}, 16, 0.0f, false, true, 1.0f},
      {kRawCodecALaw, {"-e", "a-law", "-b", "8"}, 16, 0.0f, false, true, 1.0f},
      {kRawCodecSigned16LE,
       {"-e", "signed-integer", "-b", "16", "-L"},
       16,
       32767.0f,
       false,
       false,
       32767.0f / 32768},
      {kRawCodecUnsigned8,
       {"-e", "unsigned-integer", "-b", "8"},
       8,
       127.0f,
       true,
       false,
       32767.0f / 32768},
      {kRawCodecSigned8,
       {"-e", "signed-integer", "-b", "8"},
       8,
       127.0f,
       false,
       false,
       32767.0f / 32768},
      {kRawCodecSigned16BE,
       {"-e", "signed-integer", "-b", "16", "-B"},
       16,
       32767.0f,
       false,
       false,
       32767.0f / 32768},
      {kRawCodecFloat32LE,
       {"-e", "floating-point", "-b", "32", "-L"},
       0,
       0.0f,
       false,
       false,
       16.0f},
      {kRawCodecFloat32BE,
       {"-e", "floating-point", "-b", "32", "-B"},
       0,
       0.0f,
       false,
       false,
       16.0f},
  };
  for (const Case& c : cases) {
    // Adds the codec number to failure messages, as all cases share the same checks.
    SCOPED_TRACE(c.codec);
    std::string path = TempPath("file.raw");
    std::vector<std::string> make = {"-n", "-r", "8000", "-c", "2", "-t", "raw"};
    make.insert(make.end(), c.layout.begin(), c.layout.end());
    // The output path has to follow the layout options, because sox applies format options to the
    // file named after them.
    make.insert(make.end(), {path, "synth", "0.1", "whitenoise", "sine", "440"});
    ASSERT_TRUE(RunSox(make));

    // sox reads the raw file back by the same layout description.
    std::vector<std::string> read = {"sox", "-D", "-t", "raw", "-r", "8000", "-c", "2"};
    read.insert(read.end(), c.layout.begin(), c.layout.end());
    std::string wavPath = TempPath("file.wav");
    read.insert(read.end(), {path, "-e", "floating-point", "-b", "32", wavPath});
    ASSERT_EQ(RunTool(read), 0);
    std::vector<float> expected;
    if (c.exportBits == 0) {
      expected = SoxFloatSamples(wavPath, 32);
    } else if (c.unsignedBytes) {
      // Unsigned bytes have their zero at 128, so 255 becomes 127 / 127 = 1 and 0 becomes -128 /
      // 127, slightly below -1.
      for (int32_t b : SoxUnsigned8Samples(wavPath))
        expected.push_back(float(b - 128) / c.scale);
    } else {
      for (int32_t s : SoxSignedSamples(wavPath, c.exportBits)) {
        // For G.711 this equals s / 32256: the largest A-law value, 32256, gives exactly 1, and
        // the largest mu-law value, 32124, about 0.996.
        expected.push_back(c.g711 ? float(s * 16) / 516096.0f : float(s) / c.scale);
      }
    }

    RawAudioSettings settings;
    settings.sampleRate = 8000;
    settings.channels = 2;
    settings.codec = c.codec;
    LSoundSource source = OpenRawFile(path.c_str(), settings);
    ASSERT_EQ(source.GetStatus(), kSourceUsable);
    EXPECT_EQ(source.GetRate(), 8000);
    EXPECT_EQ(source.GetChannels(), 2);
    EXPECT_EQ(source.GetMaxAmplitude(), c.maxAmplitude);
    // 0.1 s at 8000 Hz is 800 frames, which in stereo makes the 1600 samples checked next.
    ASSERT_EQ(source->GetLength(), 800);
    ASSERT_EQ(expected.size(), 1600u);
    // Compared with == under EXPECT_TRUE, so a mismatch does not print 1600 floats.
    EXPECT_TRUE(ReadFrames(source, 800) == expected);
  }
}

TEST(RawPcmReader, CodecsWithoutAStream) {
  std::string path = TempPath("file.raw");
  ASSERT_TRUE(WriteFileBytes(path, std::vector<uint8_t>(10, 0x11)));
  RawAudioSettings settings;
  // One above the highest codec number, kRawCodecFloat32BE (8).
  settings.codec = 9;
  LSoundSource source = OpenRawFile(path.c_str(), settings);
  EXPECT_EQ(source.GetStatus(), kSourceSilent);
  EXPECT_EQ(source.Get(), LSilenceSource::Shared());

  // Codec 0 is VOX: always mono, two samples per byte.
  settings.codec = kRawCodecVox;
  // Set to 2 on purpose: the source must still report one channel. The 10 bytes of the file give
  // 20 samples.
  settings.channels = 2;
  settings.sampleRate = 6000;
  source = OpenRawFile(path.c_str(), settings);
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  EXPECT_EQ(source.GetChannels(), 1);
  EXPECT_EQ(source.GetRate(), 6000);
  EXPECT_EQ(source->GetLength(), 20);

  settings.codec = kRawCodecSigned16LE;
  EXPECT_EQ(OpenRawFile(TempPath("missing.raw").c_str(), settings).GetStatus(), kSourceCannotOpen);
}

}  // namespace
}  // namespace tarvel::test
