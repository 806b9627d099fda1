/*
 * Checks the raw GSM reader against files coded by the toast tool at test time. Decoded audio is
 * compared with untoast's output by signal-to-noise ratio, while reads in different piece sizes
 * must match one another exactly. The other tests cover seeking, positions outside the audio,
 * truncated files and a missing file. Each test builds its own file under a temporary path.
 */
#include "audio/formats/gsm/gsm_file_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "audio/formats/gsm/gsm_fixtures_for_testing.h"
#include "tests/support/reader_test_support.h"

namespace tarvel::test {
namespace {

std::vector<float> ReadAll(const LSoundSource& source, int64_t blockFrames) {
  return ReadFrames(source, source->GetLength(), blockFrames);
}

TEST(GsmFileReader, DecodesToastFiles) {
  const Speech speech = MakeSpeech("speech");
  const std::string path = TempPath("speech.gsm");
  const std::vector<uint8_t> coded = Toast(speech.raw);
  ASSERT_TRUE(WriteFileBytes(path, coded));
  LSoundSource source = OpenGsmFile(path.c_str());
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  EXPECT_EQ(source.GetRate(), 8000);
  EXPECT_EQ(source.GetChannels(), 1);
  EXPECT_EQ(source.GetMaxAmplitude(), 1.99993896484375f);
  EXPECT_EQ(source->GetLength(), int64_t(coded.size() / 33 * 160));

  const std::vector<float> whole = ReadAll(source, 8192);
  const double snr = SnrDb(Scaled32768(Untoast(path)), whole);
  RecordProperty("snr_db", std::to_string(snr));
  EXPECT_GE(snr, kMinDecodeSnrDb);

  // Reads of any size across frame boundaries deliver the same samples.
  for (int64_t piece : {1, 7, 159, 161, 1000}) {
    // Sizes 159 and 161 miss the 160-sample frame by one, so the read boundary drifts through the
    // frames. Seeking to 0 first restarts decoding, which exact equality depends on because the
    // decoder keeps state between frames.
    SCOPED_TRACE(piece);
    source->Seek(0);
    EXPECT_EQ(ReadAll(source, piece), whole);
  }

  // Before the start: silence, then the first samples.
  source->Seek(-100);
  std::vector<float> around = ReadFrames(source, 300);
  std::vector<float> want(100, 0.0f);
  // Reading 300 samples from -100 covers 100 silent ones and the first 200 real ones, which leaves
  // the position at 200.
  want.insert(want.end(), whole.begin(), whole.begin() + 200);
  EXPECT_EQ(around, want);
  EXPECT_EQ(source->GetPosition(), 200);
}

TEST(GsmFileReader, SeekDecodesTheTargetFrameFromAClearedState) {
  const Speech speech = MakeSpeech("seek");
  const std::string path = TempPath("seek.gsm");
  ASSERT_TRUE(WriteFileBytes(path, Toast(speech.raw)));
  LSoundSource source = OpenGsmFile(path.c_str());
  const int64_t length = source->GetLength();
  const int64_t lastFrame = length / 160 - 1;
  // What the last frame decodes to on its own, as a file of that one frame.
  const std::vector<uint8_t> all = ReadFileBytes(path);
  // A one-frame file has no preceding frames, so its decoding shows what a cleared decoder makes
  // of that frame.
  const std::string single = TempPath("single.gsm");
  ASSERT_TRUE(WriteFileBytes(single, std::vector<uint8_t>(all.begin() + lastFrame * 33,
                                                          all.begin() + lastFrame * 33 + 33)));
  const std::vector<float> alone = ReadAll(OpenGsmFile(single.c_str()), 160);

  source->Seek(lastFrame * 160 + 60);
  // Starting 60 samples into the last frame leaves 100 real samples; the other 150 of the 250 lie
  // past the end.
  std::vector<float> got = ReadFrames(source, 250);
  std::vector<float> want(alone.begin() + 60, alone.end());
  want.resize(250, 0.0f);  // beyond the length: silence
  EXPECT_EQ(got, want);
  // The position advances by the full request even past the end: 60 + 250 = 310.
  EXPECT_EQ(source->GetPosition(), lastFrame * 160 + 310);

  source->Seek(length + 10);
  EXPECT_EQ(ReadFrames(source, 20), std::vector<float>(20, 0.0f));
}

TEST(GsmFileReader, LengthCountsWholeFramesOnly) {
  const std::vector<uint8_t> frame = Toast(MakeSpeech("short").raw);
  // The largest case below writes 66 bytes from this buffer, so it must hold at least two frames.
  ASSERT_GE(frame.size(), 66u);
  struct Case {
    size_t bytes;
    int64_t length;
  } cases[] = {{0, 0}, {32, 0}, {33, 160}, {65, 160}, {66, 320}};
  // The sizes sit on both sides of a frame boundary: 65 bytes hold one whole frame and 32 spare
  // bytes, hence 160 samples.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::string path = TempPath("cut.gsm");
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, frame.data(), c.bytes), ssize_t(c.bytes));
    close(fd);
    LSoundSource source = OpenGsmFile(path.c_str());
    EXPECT_EQ(source.GetStatus(), kSourceUsable);
    EXPECT_EQ(source->GetLength(), c.length);
  }
}

TEST(GsmFileReader, MissingFile) {
  LSoundSource source = OpenGsmFile(TempPath("missing.gsm").c_str());
  EXPECT_EQ(source.GetStatus(), kSourceCannotOpen);
  EXPECT_EQ(source->GetLength(), 0);
  // A source that failed to open still delivers silence for the requested count.
  EXPECT_EQ(ReadFrames(source, 10), std::vector<float>(10, 0.0f));
}

}  // namespace
}  // namespace tarvel::test
