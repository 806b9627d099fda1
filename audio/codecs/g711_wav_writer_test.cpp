/*
 * Checks the A-law and u-law WAV writer against the bytes on disk, the code tables, sox and the
 * project's own WAV reader. The failure tests cover an unsupported tag, a path that cannot be
 * opened, and a file that hits a size limit in the middle of a write.
 */
#include "audio/codecs/g711_wav_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/formats/g711.h"
#include "audio/formats/wav_reader.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

uint32_t Le32At(const std::vector<uint8_t>& b, size_t at) {
  // The top byte is widened to unsigned before the shift, because a value of 0x80 or more shifted
  // by 24 would not fit a signed int.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t Le16At(const std::vector<uint8_t>& b, size_t at) {
  return uint16_t(b[at] | b[at + 1] << 8);
}

// One row per law, so the round-trip test can run the same steps on both.
struct Law {
  const char* name;
  uint16_t tag;
  float (*decode)(uint8_t);
  uint8_t (*encode)(float);
};
const Law kLaws[] = {{"alaw", kWavTagALaw, &ALawDecode, &ALawEncode},
                     {"ulaw", kWavTagMuLaw, &MuLawDecode, &MuLawEncode}};

TEST(G711WavWriter, HeaderCountsFramesAndBytes) {
  const std::string path = TempPath("a.wav");
  {
    LSoundSink sink = CreateG711WavWriter(path.c_str(), 8000, 2, kWavTagALaw, 0);
    ASSERT_FALSE(sink->HasError());
    // Nothing has been written or finished yet, so these bytes are the header alone.
    EXPECT_EQ(ReadFileBytes(path).size(), 58u);  // written at open
    const float frames[10] = {};
    sink->Write(frames, 5);
    ASSERT_TRUE(FinishSink(sink));
  }
  std::vector<uint8_t> b = ReadFileBytes(path);
  // Five frames of 2 channels at one byte per sample make 10 data bytes.
  ASSERT_EQ(b.size(), 58u + 10u);
  EXPECT_EQ(memcmp(b.data(), "RIFF", 4), 0);
  // The 10 data bytes plus the 50 that the RIFF size counts besides them.
  EXPECT_EQ(Le32At(b, 4), 60u);
  EXPECT_EQ(memcmp(b.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(Le32At(b, 16), 18u);
  EXPECT_EQ(Le16At(b, 20), 6);
  EXPECT_EQ(Le16At(b, 22), 2);
  EXPECT_EQ(Le32At(b, 24), 8000u);
  // Bytes per second: 8000 frames of 2 one-byte samples.
  EXPECT_EQ(Le32At(b, 28), 16000u);
  EXPECT_EQ(Le16At(b, 32), 2);
  EXPECT_EQ(Le16At(b, 34), 8);
  EXPECT_EQ(memcmp(b.data() + 38, "fact", 4), 0);
  EXPECT_EQ(Le32At(b, 42), 4u);
  EXPECT_EQ(Le32At(b, 46), 5u);
  EXPECT_EQ(memcmp(b.data() + 50, "data", 4), 0);
  EXPECT_EQ(Le32At(b, 54), 10u);
}

// Every code decoded and written again comes back as itself (u-law 0x7F, the second code for
// zero, as 0xFF); sox reads the files; our reader gives back exactly the decoded values.
TEST(G711WavWriter, EveryCodeRoundTrips) {
  for (const Law& law : kLaws) {
    SCOPED_TRACE(law.name);
    std::vector<float> decoded(256);
    for (int b = 0; b < 256; ++b)
      decoded[b] = law.decode(uint8_t(b));
    const std::string path = TempPath(std::string(law.name) + ".wav");
    LSoundSink sink = CreateG711WavWriter(path.c_str(), 8000, 1, law.tag, 0);
    sink->Write(decoded.data(), 256);
    ASSERT_TRUE(FinishSink(sink));

    std::vector<uint8_t> bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), 58u + 256u);
    for (int b = 0; b < 256; ++b) {
      const int expected = law.tag == kWavTagMuLaw && b == 0x7F ? 0xFF : b;
      EXPECT_EQ(bytes[58 + b], expected) << b;
      // Compares values, not codes, so it also holds for u-law 0x7F: the code changes but still
      // decodes to zero.
      EXPECT_EQ(law.decode(law.encode(decoded[b])), decoded[b]) << b;
    }

    SoxFileInfo info;
    ASSERT_TRUE(SoxInfo(path, &info));
    EXPECT_EQ(info.rateHz, 8000);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.frames, 256);

    LSoundSource source = OpenWavFile(path.c_str());
    ASSERT_EQ(source.GetStatus(), 0);
    ASSERT_EQ(source->GetLength(), 256);
    std::vector<float> got(256);
    source->Read(got.data(), 256);
    // Exact equality is meant: both sides are decoded from 8-bit codes.
    EXPECT_EQ(got, decoded);
  }
}

TEST(G711WavWriter, OtherTagsGiveAFailedNullSink) {
  // Tag 1 is neither of the two laws, so no writer is built.
  LSoundSink sink = CreateG711WavWriter(TempPath("x.wav").c_str(), 8000, 1, 1, 0);
  EXPECT_TRUE(sink->HasError());
  EXPECT_EQ(sink->GetDescriptor(), -1);
  EXPECT_FALSE(FinishSink(sink));
  // The tag is valid here; the failure comes from a directory that does not exist.
  EXPECT_TRUE(CreateG711WavWriter(TempPath("no/dir/x.wav").c_str(), 8000, 1, 6, 0)->HasError());
}

TEST(G711WavWriter, AFullDiskFailsTheWrites) {
  const std::string path = TempPath("full.wav");
  LSoundSink sink = CreateG711WavWriter(path.c_str(), 8000, 1, kWavTagMuLaw, 0);
  const std::vector<float> samples(9000, 0.25f);
  {
    // Leaves room for the header and 100 one-byte samples. The first write ends at byte 108, so
    // the second finds space for only 50 of its 9000.
    FileSizeLimitForTesting limit(58 + 100);
    sink->Write(samples.data(), 50);
    EXPECT_FALSE(sink->HasError());
    sink->Write(samples.data(), 9000);
    EXPECT_TRUE(sink->HasError());
  }
  // The limit was lifted with the scope above, yet the finish still reports failure because the
  // earlier write error stays set.
  EXPECT_FALSE(FinishSink(sink));
}

}  // namespace
}  // namespace tarvel::test
