#include "audio/engine/conform_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "audio/engine/fake_source.h"
#include "audio/engine/filter_source.h"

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
  // Logged before the availability check, so that refused requests show up in gCalls too.
  gCalls += "mix" + std::to_string(channels) + " ";
  if (!gAvailable)
    return false;
  io = LSoundSource::Adopt(new FormatStage(io, io.GetRate(), static_cast<uint8_t>(channels)));
  return true;
}

bool FakeResample(int32_t rateHz, LSoundSource& io) {
  gCalls += "rate" + std::to_string(rateHz) + " ";
  if (!gAvailable)
    return false;
  io = LSoundSource::Adopt(new FormatStage(io, rateHz, io.GetChannels()));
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
  // The resampler gets the smaller channel count either way: 6 to 2 is mixed before it, 1 to 2
  // after it.
  const Case cases[] = {
      {48000, 6, 22050, 2, "mix2 rate22050 ", 22050},
      {8000, 1, 44100, 2, "rate44100 mix2 ", 44100},
      {44100, 2, 44100, 2, "", 44100},
      {44100, 6, 44100, 1, "mix1 ", 44100},
      {22050, 2, 44100, 2, "rate44100 ", 44100},
      {22050, 2, 0, 2, "rate44100 ", 44100},  // a wanted rate below 1 means 44100 Hz
  };
  // The other test leaves this shared flag false, so it is set here whatever order they run in.
  gAvailable = true;
  for (const Case& c : cases) {
    gCalls.clear();
    LSoundSource io = LSoundSource::Adopt(new FakeSource(c.rate, c.channels, 100));
    ConformStream(c.wantRate, c.wantChannels, io, LConformStages{FakeChannelMix, FakeResample});
    EXPECT_EQ(gCalls, c.calls) << c.rate << "/" << int{c.channels};
    EXPECT_EQ(io.GetRate(), c.endRate);
    EXPECT_EQ(io.GetChannels(), c.wantChannels);
  }
}

TEST(ConformStream, UnavailableStagesLeaveTheSourceAlone) {
  gAvailable = false;
  gCalls.clear();
  LSoundSource io = LSoundSource::Adopt(new FakeSource(8000, 6, 100));
  LSoundSourceBase* original = io.Get();
  ConformStream(44100, 2, io, LConformStages{FakeChannelMix, FakeResample});
  // mix2 comes twice: after the refused down-mix the source still has 6 channels, so the mix is
  // asked for again after resampling.
  EXPECT_EQ(gCalls, "mix2 rate44100 mix2 ");
  EXPECT_EQ(io.Get(), original);
  EXPECT_EQ(io->RefCount(), 1);
}

}  // namespace
