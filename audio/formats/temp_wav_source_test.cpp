/*
 * Checks that a temporary WAV source reads like the WAV file beneath it and deletes that file when
 * its last handle goes. The inner blocks matter: the source is destroyed at their closing brace,
 * and the file is looked for right after.
 */
#include "audio/formats/temp_wav_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files/file_system.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/reader_test_support.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

TEST(TempWavSource, ReadsThroughAndDeletesTheFile) {
  std::string path = TempPath("Temp1.wav");
  ASSERT_TRUE(RunSox({"-n", "-r", "16000", "-c", "2", "-b", "16", path, "synth", "0.1", "sine",
                      "440", "sine", "880"}));
  // Exported before the source exists, since the file is gone once the block below ends.
  std::vector<int32_t> sox = SoxSignedSamples(path, 16);
  {
    LSoundSource source = OpenTempWavFile(path.c_str());
    ASSERT_EQ(source.GetStatus(), kSourceUsable);
    EXPECT_EQ(source.GetRate(), 16000);
    EXPECT_EQ(source.GetChannels(), 2);
    EXPECT_EQ(source.GetMaxAmplitude(), 16.0f);
    EXPECT_EQ(source->GetLength(), 1600);
    source->Seek(10);
    std::vector<float> got = ReadFrames(source, 2);
    EXPECT_EQ(source->GetPosition(), 12);
    // Frame 10 of a stereo file starts at sample 20, and two frames are four samples: 20 to 23.
    for (size_t i = 0; i < 4; ++i)
      EXPECT_EQ(got[i], float(sox[20 + i]) / 32767.0f);
    EXPECT_FALSE(source->IsGrowing());
    EXPECT_TRUE(FileExists(path.c_str()));
  }
  EXPECT_FALSE(FileExists(path.c_str()));

  // A file that does not open still gives a source that carries the status, and is deleted.
  std::string junk = TempPath("Temp2.wav");
  // Ten bytes are too few for a WAV header.
  ASSERT_TRUE(WriteFileBytes(junk, std::vector<uint8_t>(10, 1)));
  {
    LSoundSource source = OpenTempWavFile(junk.c_str());
    EXPECT_EQ(source.GetStatus(), kSourceBadFormat);
    EXPECT_EQ(source->GetLength(), 0);
  }
  EXPECT_FALSE(FileExists(junk.c_str()));
}

}  // namespace
}  // namespace tarvel::test
