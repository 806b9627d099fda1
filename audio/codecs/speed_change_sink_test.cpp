/*
 * One second of constant sound is written through the speed change into a real WAV file, whose
 * rate and length are then read back with SoX. The file's rate must stay as created; only its
 * frame count may follow the percentage. Percentages that change nothing or are invalid are
 * checked on the handle alone.
 */
#include "audio/codecs/speed_change_sink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/codecs/capture_sink_for_testing.h"
#include "audio/codecs/wav_writers.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

TEST(SpeedChangeSink, PercentScalesTheWrittenDuration) {
  // In the last row 22050 Hz at 200 percent is played as 11025 Hz, the file's own rate, so the
  // 22050 frames arrive one for one.
  const struct {
    int32_t percent;
    int32_t fileRateHz;
    int32_t producerRateHz;
    int64_t fileFrames;
  } cases[] = {
      {200, 44100, 44100, 88200},  // twice as long
      {50, 44100, 44100, 22050},   // half as long
      {200, 11025, 22050, 22050},  // a low-rate file takes 22050 Hz from the producer
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    const std::string path =
        TempPath("speed" + std::to_string(c.percent) + "_" + std::to_string(c.fileRateHz) + ".wav");
    LSoundSink sink = CreateWavWriter(path.c_str(), c.fileRateHz, 1, 16, 0);
    CreateSpeedChangeSink(c.percent, sink);
    EXPECT_EQ(sink->GetRate(), c.producerRateHz);
    EXPECT_EQ(sink->GetChannels(), 1);
    const std::vector<float> second(size_t(c.producerRateHz), 0.25f);  // one second
    // 44100 frames make five full blocks and one of 3140.
    for (int32_t done = 0; done < c.producerRateHz; done += 8192)
      sink->Write(second.data() + done, std::min(8192, c.producerRateHz - done));
    ASSERT_TRUE(FinishSink(sink));
    SoxFileInfo info;
    ASSERT_TRUE(SoxInfo(path, &info));
    EXPECT_EQ(info.rateHz, c.fileRateHz);
    EXPECT_NEAR(double(info.frames), double(c.fileFrames), 1.0);
  }
}

TEST(SpeedChangeSink, NormalSpeedLeavesTheSinkAndNegativeFails) {
  LSoundSink file = MakeSink<CaptureSinkForTesting>(44100, 2);
  for (int32_t percent : {0, 100}) {
    // CreateSpeedChangeSink replaces the handle it is given, so it gets a copy and `file` stays
    // for comparison.
    LSoundSink sink = file;
    CreateSpeedChangeSink(percent, sink);
    EXPECT_EQ(sink.Get(), file.Get());
  }
  LSoundSink sink = file;
  CreateSpeedChangeSink(-50, sink);
  EXPECT_TRUE(sink->HasError());
}

}  // namespace
}  // namespace tarvel::test
