#include "audio/codecs/wav_writer_for_format.h"

#include <gtest/gtest.h>

#include <string>

#include "audio/stream/sound_sink.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

TEST(WavWriterForFormat, TagAndBitsChooseTheWriter) {
  const struct {
    uint16_t tag;
    uint16_t bits;
    bool made;
    uint16_t storedBits;
  } cases[] = {
      {1, 16, true, 16}, {1, 12, true, 16}, {1, 24, true, 24}, {3, 32, true, 32},
      {6, 8, true, 8},   {7, 8, true, 8},   {3, 64, false, 0}, {2, 4, false, 0},
      {17, 4, false, 0}, {49, 0, false, 0},  // no ADPCM or GSM writer yet
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.tag) + "/" + std::to_string(c.bits));
    const std::string path = TempPath("f" + std::to_string(c.tag) + "_" + std::to_string(c.bits));
    WaveFormatRecord format;
    format.formatTag = c.tag;
    format.channels = 2;
    format.sampleRate = 8000;
    format.bitsPerSample = c.bits;
    LSoundSink sink = CreateWavWriterForFormat(path.c_str(), format);
    EXPECT_EQ(sink->HasError(), !c.made);
    if (!c.made)
      continue;
    EXPECT_EQ(sink->GetChannels(), 2);
    EXPECT_EQ(sink->GetRate(), 8000);
    EXPECT_TRUE(FinishSink(sink));
    WaveFormatRecord written;
    ASSERT_TRUE(ProbeFileHeader(path.c_str(), &written));
    EXPECT_EQ(written.formatTag, c.tag);
    EXPECT_EQ(written.bitsPerSample, c.storedBits);
  }
}

}  // namespace
}  // namespace tarvel::test
