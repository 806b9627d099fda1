#include "audio/stream/conform_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "audio/stream/filter_source.h"
#include "audio/stream/silence_source.h"
#include "tests/support/fake_source.h"

namespace {

// What the stand-in stages were asked for, in order: "mix2 rate22050 ...".
std::string gCalls;
bool gAvailable = true;

// A conversion stage that only changes the reported format.
class FormatStage : public LFilterSource {
 public:
  FormatStage(const LSoundSource& source, int32_t rateHz, uint8_t channels)
      : LFilterSource(source, rateHz, channels, source.GetMaxAmplitude()) {}
  void Read(float* out, int64_t frames) override {
    for (int64_t i = 0; i < frames * channels_; ++i)
      out[i] = 0.0f;
  }
};

bool FakeChannelMix(int32_t channels, LSoundSource& io) {
  gCalls += "mix" + std::to_string(channels) + " ";
  if (!gAvailable)
    return false;
  io = MakeSource<FormatStage>(io, io.GetRate(), static_cast<uint8_t>(channels));
  return true;
}

bool FakeResample(int32_t rateHz, LSoundSource& io) {
  gCalls += "rate" + std::to_string(rateHz) + " ";
  if (!gAvailable)
    return false;
  io = MakeSource<FormatStage>(io, rateHz, io.GetChannels());
  return true;
}

TEST(ConformStream, MixesDownBeforeAndUpAfterResampling) {
  struct Case {
    int32_t rate;
    uint8_t channels;
    int32_t wantRate;
    int32_t wantChannels;
    const char* calls;
    int32_t endRate;
  };
  // In the first row 6 > 2 asks for mix2, 48000 differs from 22050 and asks for the rate, and the
  // last step finds 2 channels already there. In the second, 1 > 2 fails, so the mix waits until
  // after the rate.
  const Case cases[] = {
      {48000, 6, 22050, 2, "mix2 rate22050 ", 22050},
      {8000, 1, 44100, 2, "rate44100 mix2 ", 44100},
      {44100, 2, 44100, 2, "", 44100},
      {44100, 6, 44100, 1, "mix1 ", 44100},
      {22050, 2, 44100, 2, "rate44100 ", 44100},
      {22050, 2, 0, 2, "rate44100 ", 44100},  // a wanted rate below 1 means 44100 Hz
  };
  gAvailable = true;
  for (const Case& c : cases) {
    gCalls.clear();
    LSoundSource io = MakeSource<FakeSource>(c.rate, c.channels, 100);
    ConformStream(c.wantRate, c.wantChannels, io, LConformStages{FakeChannelMix, FakeResample});
    // Without the int conversion the uint8_t count would print as a character.
    EXPECT_EQ(gCalls, c.calls) << c.rate << "/" << int{c.channels};
    EXPECT_EQ(io.GetRate(), c.endRate);
    EXPECT_EQ(io.GetChannels(), c.wantChannels);
  }
}

TEST(ConformStream, UnavailableStagesLeaveTheSourceAlone) {
  gAvailable = false;
  gCalls.clear();
  LSoundSource io = MakeSource<FakeSource>(8000, 6, 100);
  LSoundSourceBase* original = io.Get();
  ConformStream(44100, 2, io, LConformStages{FakeChannelMix, FakeResample});
  // The refused mix down leaves 6 channels, so the final check still sees 6 != 2 and asks for mix2
  // a second time.
  EXPECT_EQ(gCalls, "mix2 rate44100 mix2 ");
  EXPECT_EQ(io.Get(), original);
  // A count of 1 shows that no stage kept a reference to the source.
  EXPECT_EQ(io->RefCount(), 1);
}

// A sine of `frequencyHz` and amplitude 0.25 in channel 0 of a source, the other channels silent.
class SineInFirstChannel : public FakeSource {
 public:
  SineInFirstChannel(int32_t rateHz, uint8_t channels, double frequencyHz)
      : FakeSource(rateHz, channels, 10 * rateHz), frequencyHz_(frequencyHz) {}
  void Read(float* out, int64_t frames) override {
    // `position` carries on from one call to the next, so the sine has no phase jump however the
    // reader splits its requests.
    for (int64_t i = 0; i < frames; ++i, ++position) {
      out[0] = static_cast<float>(
          0.25 * std::sin(2.0 * std::numbers::pi * frequencyHz_ * position / rate_));
      for (uint32_t k = 1; k < channels_; ++k)
        out[k] = 0.0f;
      out += channels_;
    }
  }

 private:
  double frequencyHz_;
};

TEST(ConformStream, RealStagesDeliverTheWantedFormat) {
  struct Case {
    int32_t rate;
    uint8_t channels;
    int32_t wantRate;
    int32_t wantChannels;
    float maxAmplitude;  // the input's 1.0 through mixing and resampling
  };
  // Rows that change the rate carry a factor of 2 for it; mixing down multiplies that, as in 2 * 2
  // = 4 for stereo to mono, while mixing up adds nothing.
  const Case cases[] = {
      {48000, 6, 22050, 2, 2.0f * (1.5f + 2 * 0.70794576f)},  // mixed down, then resampled
      {8000, 1, 44100, 2, 2.0f},                              // resampled, then mixed up
      {44100, 2, 11025, 1, 4.0f},
      {22050, 2, 22050, 2, 1.0f},  // nothing to do
  };
  for (const Case& c : cases) {
    LSoundSource io = MakeSource<SineInFirstChannel>(c.rate, c.channels, 500.0);
    ConformStream(c.wantRate, c.wantChannels, io);
    ASSERT_EQ(io.GetRate(), c.wantRate);
    ASSERT_EQ(io.GetChannels(), c.wantChannels);
    EXPECT_EQ(io.GetStatus(), kSourceUsable);
    EXPECT_FLOAT_EQ(io.GetMaxAmplitude(), c.maxAmplitude) << c.rate;
    // Channel 0 of the input reaches output channel 0 as a 500 Hz sine at the new rate; a mono
    // input reaches both.
    std::vector<float> out(static_cast<size_t>(c.wantRate / 2) * c.wantChannels);
    io->Read(out.data(), c.wantRate / 2);
    // The first tenth of a second is not compared.
    for (int64_t f = c.wantRate / 10; f < c.wantRate / 2; f += 37) {
      const double expected = 0.25 * std::sin(2.0 * std::numbers::pi * 500.0 * f / c.wantRate);
      // The output must line up frame for frame: at 22050 Hz a shift of one frame could change the
      // sine by about 0.036, far beyond the tolerance.
      ASSERT_NEAR(out[f * c.wantChannels], expected, 2e-3) << c.rate << " frame " << f;
      if (c.channels == 1) {
        // Exact equality holds because the single channel is resampled first and only then spread
        // to both outputs.
        ASSERT_EQ(out[f * 2 + 1], out[f * 2]);
      }
    }
  }
}

// A source made from an error status goes through the real stages and must still not report itself
// usable.
TEST(ConformStream, FailedSourceStaysSilent) {
  LSoundSource io(kSourceCannotOpen);
  ConformStream(44100, 2, io);
  EXPECT_NE(io.GetStatus(), kSourceUsable);
}

}  // namespace
