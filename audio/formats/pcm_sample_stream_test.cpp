#include "audio/formats/pcm_sample_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "audio/formats/wav_reader.h"
#include "tests/support/child_lock_holder_for_testing.h"
#include "tests/support/dct_bytes_for_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/read_frames.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

namespace {

using tarvel::test::TempPath;

// A WAV whose data length marks it as still being recorded is followed while something writes
// it: while a writer holds it open, however long it pauses, and while its size moves. Once
// neither happened for the quiet time, it ends with the frames it holds.
TEST(PcmSampleStream, AFileMarkedAsBeingRecordedIsFollowedOnlyWhileSomethingWritesIt) {
  const std::string path = TempPath("recording.wav");
  ASSERT_TRUE(tarvel::test::WriteFileBytes(
      path, tarvel::test::WavMarkedAsRecordingForTesting(8000, std::vector<int16_t>(800, 1000))));
  LSoundSource source = OpenWavFile(path.c_str());
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  {
    ChildLockHolderForTesting writer(path, 0);
    ASSERT_TRUE(writer.holding());
    using Clock = std::chrono::steady_clock;
    const Clock::time_point pausedUntil =
        Clock::now() + std::chrono::milliseconds(LPcmSampleStream::kQuietMs + 1000);
    while (Clock::now() < pausedUntil) {
      ASSERT_TRUE(source->IsGrowing()) << "given up while its writer holds it, silent";
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  const std::vector<uint8_t> more(800, 0x10);  // 400 frames
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_EQ(write(fd, more.data(), more.size()), ssize_t(more.size()));
  close(fd);
  EXPECT_TRUE(source->IsGrowing());
  EXPECT_EQ(source->GetLength(), 1200);

  EXPECT_TRUE(tarvel::test::WaitUntil([&] { return !source->IsGrowing(); }))
      << "still followed, though nothing writes it";
  EXPECT_EQ(source->GetLength(), 1200);
}

// Once the file was seen to hold every frame its header gives, the length stands without the file
// being looked at again; a file cut short afterwards reads as silence past its end, not as stale
// or stray bytes.
TEST(PcmSampleStream, AWholeFileKeepsItsLengthAndReadsZerosWhereItWasCutShortAfterwards) {
  std::vector<int16_t> samples;
  for (int i = 0; i < 100; ++i)
    samples.push_back(int16_t(i * 300 - 15000));
  const std::string path = TempPath("whole.wav");
  ASSERT_TRUE(tarvel::test::WriteFileBytes(path, tarvel::test::PcmWavForTesting(8000, samples)));
  LSoundSource source = OpenWavFile(path.c_str());
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  ASSERT_EQ(source->GetLength(), 100);
  std::vector<float> expected = tarvel::test::ReadFrames(source, 100);

  ASSERT_EQ(truncate(path.c_str(), 44 + 40 * 2), 0);  // the header and 40 of the 100 frames
  EXPECT_EQ(source->GetLength(), 100);
  std::fill(expected.begin() + 40, expected.end(), 0.0f);
  source->Seek(0);
  EXPECT_EQ(tarvel::test::ReadFrames(source, 100), expected);
  EXPECT_EQ(source->GetPosition(), 100);
}

}  // namespace
