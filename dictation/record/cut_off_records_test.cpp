/*
 * Checks SoundHoldsAFrame on small files built byte by byte, from an empty file up to a complete
 * sound. The sizes written in the header are varied apart from the real data, because the answer
 * must depend on the bytes present.
 */
#include "dictation/record/cut_off_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

using namespace tarvel::test;

// Lowest byte first, as RIFF stores numbers: 44100 (0xAC44) becomes 44 AC 00 00 in hexadecimal.
std::string Le32(uint32_t v) {
  return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// A 16-bit stereo PCM WAV header (block 4 bytes) whose "data" chunk claims `dataBytes`, followed
// by `samples`.
std::string Wave(uint32_t dataBytes, const std::string& samples) {
  // The explicit length 4 keeps the zero bytes, at which a plain literal would end.
  std::string fmt = std::string("\x01\x00\x02\x00", 4) + Le32(44100) + Le32(44100 * 4) +
                    std::string("\x04\x00\x10\x00", 4);
  return "RIFF" + Le32(36 + dataBytes) + "WAVEfmt " + Le32(16) + fmt + "data" + Le32(dataBytes) +
         samples;
}

TEST(SoundHoldsAFrameTest, OnlyABlockOfSamplesOrAFileThatIsNoWaveCountsAsSound) {
  // The RIFF part takes 12 bytes and the format chunk 24, so the cut falls just before "data".
  const std::string fmtOnly = Wave(0, "").substr(0, 36);
  struct Case {
    const char* what;
    std::string bytes;
    bool holds;
  } cases[] = {
      {"an empty file", "", false},
      {"a bare header whose sizes were never written", Wave(0, ""), false},
      {"a bare header that claims samples", Wave(0xFFFFFFFF, ""), false},
      {"a header that ends before its data chunk", fmtOnly, false},
      {"less than one block", Wave(0, "ab"), false},
      {"one block with unwritten sizes", Wave(0, "abcd"), true},
      {"a written sound", Wave(8, "abcdefgh"), true},
      {"a file that is no WAV", "ID3 an mp3 of the user's", true},
  };
  for (const Case& c : cases) {
    const std::string path = TempPath("sound.wav");
    WriteText(path, c.bytes);
    EXPECT_EQ(c.holds, SoundHoldsAFrame(path.c_str())) << c.what;
  }
  EXPECT_FALSE(SoundHoldsAFrame(TempPath("missing.wav").c_str())) << "a missing file";
}

}  // namespace
