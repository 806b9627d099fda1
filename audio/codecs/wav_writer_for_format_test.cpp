/*
 * Runs a table of tag, bit depth and channel combinations through the factory, then probes each
 * finished file to see which format was really stored. Refused combinations must come back as a
 * sink that carries the error flag and can still be called.
 */
#include "audio/codecs/wav_writer_for_format.h"

#include <gtest/gtest.h>

#include <string>

#include "audio/stream/sound_sink.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

TEST(WavWriterForFormat, TagAndBitsChooseTheWriter) {
  // The stored bits differ from the requested ones where the integer writer rounds up: 12 bits are
  // stored as 16.
  const struct {
    uint16_t tag;
    uint16_t bits;
    uint16_t channels;
    bool made;
    uint16_t storedBits;
  } cases[] = {
      {1, 16, 2, true, 16}, {1, 12, 2, true, 16}, {1, 24, 2, true, 24}, {3, 32, 2, true, 32},
      {6, 8, 2, true, 8},   {7, 8, 2, true, 8},   {3, 64, 2, false, 0}, {2, 4, 2, false, 0},
      {17, 4, 1, true, 4},  {17, 4, 2, false, 0},  // IMA ADPCM files are mono
      {49, 0, 1, true, 0},  {49, 0, 2, false, 0},  // so are GSM 6.10 files
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.tag) + "/" + std::to_string(c.bits) + "/" +
                 std::to_string(c.channels));
    const std::string path = TempPath("f" + std::to_string(c.tag) + "_" + std::to_string(c.bits) +
                                      "_" + std::to_string(c.channels));
    WaveFormatRecord format;
    format.formatTag = c.tag;
    format.channels = c.channels;
    format.sampleRate = 8000;
    format.bitsPerSample = c.bits;
    LSoundSink sink = CreateWavWriterForFormat(path.c_str(), format);
    EXPECT_EQ(sink->HasError(), !c.made);
    // A refused row made no writer, so there is no header to probe.
    if (!c.made)
      continue;
    EXPECT_EQ(sink->GetChannels(), c.channels);
    EXPECT_EQ(sink->GetRate(), 8000);
    // Finishing first puts the final header in place for the probe below.
    EXPECT_TRUE(FinishSink(sink));
    WaveFormatRecord written;
    ASSERT_TRUE(ProbeFileHeader(path.c_str(), &written));
    EXPECT_EQ(written.formatTag, c.tag);
    EXPECT_EQ(written.bitsPerSample, c.storedBits);
  }
}

}  // namespace
}  // namespace tarvel::test
