/*
 * Checks the layout id table and the converter built on it. A tone on a single input channel shows
 * where the remix sends that channel and how loud; sources with unsuitable layouts show the silent
 * fallback. Output buffers are filled with 9.0 beforehand, a value neither tone nor silence
 * produces, so samples that Read leaves unwritten stand out.
 */
#include "video/media/channel_layout_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/stream/sound_source.h"
#include "tests/support/fake_source.h"
#include "video/media/ffmpeg_channel_layouts.h"

namespace {

// Read in pieces of 8192, 8192 and 3616 frames.
constexpr int64_t kToneFrames = 20000;  // more than one block
constexpr int32_t kMono = 0;
constexpr int32_t kStereo = 1;
constexpr int32_t kFivePointOne = 11;

// Six channels of silence but for a 1 kHz tone of amplitude 0.5 on channel `toneChannel`.
class OneChannelToneSource : public LSoundSourceBase {
 public:
  explicit OneChannelToneSource(uint32_t toneChannel)
      : LSoundSourceBase(48000, 6, 1.0f), toneChannel_(toneChannel) {}
  void Read(float* out, int64_t frames) override {
    // position_ carries on between calls, so the tone keeps its phase from one block to the next.
    // At 48000 Hz a period is 48 frames.
    for (int64_t i = 0; i < frames; ++i, ++position_) {
      for (uint32_t c = 0; c < channels_; ++c)
        *out++ = c == toneChannel_ ? 0.5f * std::sin(2 * M_PI * 1000.0 * position_ / rate_) : 0.f;
    }
  }
  int64_t GetPosition() override { return position_; }
  int64_t GetLength() override { return kToneFrames; }

 private:
  uint32_t toneChannel_;
  int64_t position_ = 0;
};

TEST(ChannelLayoutMaskFromCode, IsTheReverseOfTheLayoutIds) {
  // Goes through every id both ways, which also fails if two ids share a mask, since the search
  // returns the first match.
  for (int32_t code = 0; code <= 26; ++code)
    EXPECT_EQ(FfmpegChannelLayoutToIndex(ChannelLayoutMaskFromCode(code)), code) << code;
  EXPECT_EQ(ChannelLayoutMaskFromCode(kFivePointOne), 0x60fu);
  EXPECT_EQ(ChannelLayoutMaskFromCode(26), 0x60000000u);
  EXPECT_EQ(ChannelLayoutMaskFromCode(27), 0u);
  EXPECT_EQ(ChannelLayoutMaskFromCode(-1), 0u);
}

TEST(ChannelLayoutSource, FivePointOneCentreReachesBothStereoChannelsAtMinusThreeDecibels) {
  const LSoundSource tone = MakeSource<OneChannelToneSource>(2);  // front centre
  LSoundSource out;
  MakeChannelLayoutSource(out, ChannelLayoutEffect(kFivePointOne, kStereo), tone);
  auto* source = static_cast<ChannelLayoutSource*>(out.Get());
  // Has to hold before `source` is used: if the input had been passed through, the cast above
  // would name the wrong type.
  ASSERT_NE(out.Get(), tone.Get());
  EXPECT_TRUE(source->IsReady());
  EXPECT_EQ(source->GetInputChannels(), 6);
  EXPECT_EQ(source->GetOutputChannels(), 2);
  EXPECT_EQ(out.GetChannels(), 2);
  EXPECT_EQ(out.GetStatus(), kSourceUsable);
  EXPECT_EQ(out.GetRate(), 48000);

  std::vector<float> samples(size_t(kToneFrames) * 2, 9.0f);
  out->Read(samples.data(), kToneFrames);  // more than one block in one read
  float peak[2] = {0, 0};
  for (int64_t i = 0; i < kToneFrames; ++i) {
    for (int c = 0; c < 2; ++c)
      peak[c] = std::max(peak[c], std::fabs(samples[size_t(i) * 2 + c]));
  }
  // The centre is mixed into each side at about 0.707, so the 0.5 tone peaks near 0.354, and 20 x
  // log10(0.707) is about -3 dB.
  for (int c = 0; c < 2; ++c)
    EXPECT_NEAR(20 * std::log10(peak[c] / 0.5f), -3.0, 0.1) << c;
  // The tone runs on across the block boundary: no silent or stale block after the first.
  float lastBlockPeak = 0;
  // Looks at the left channel from frame 8192 on, so the first block cannot make up for silence in
  // the later ones.
  for (int64_t i = ChannelLayoutSource::kBlockFrames; i < kToneFrames; ++i)
    lastBlockPeak = std::max(lastBlockPeak, std::fabs(samples[size_t(i) * 2]));
  EXPECT_NEAR(lastBlockPeak, peak[0], 0.01f);
}

TEST(ChannelLayoutSource, ConverterThatCannotBeSetUpIsUnusableAndReadsSilence) {
  struct Case {
    int32_t input;
    int32_t output;
    uint8_t sourceChannels;
  } cases[] = {
      {27, kStereo, 6},             // no layout for the code
      {-1, kStereo, 6},             // the layout table lacks the source's layout
      {kFivePointOne, 27, 6},       // no output layout
      {kFivePointOne, kStereo, 2},  // the input layout is not what the source delivers
      {kStereo, kMono, 6},
  };
  for (const Case& c : cases) {
    const LSoundSource input = MakeSource<FakeSource>(44100, c.sourceChannels, 100000);
    LSoundSource out;
    MakeChannelLayoutSource(out, ChannelLayoutEffect(c.input, c.output), input);
    EXPECT_NE(out.Get(), input.Get());
    EXPECT_FALSE(static_cast<ChannelLayoutSource*>(out.Get())->IsReady()) << c.input;
    EXPECT_EQ(out.GetStatus(), kSourceInputUnusable) << c.input;
    // The count depends on the case: 6 where a code has no layout, as the converter then keeps the
    // input's count, otherwise that of the output layout, such as 1 for mono.
    const size_t samples = size_t(10000) * out.GetChannels();
    std::vector<float> buffer(samples, 9.0f);
    // More than one block, so the silence has to continue past the first 8192 frames.
    out->Read(buffer.data(), 10000);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0.0f), ptrdiff_t(samples)) << c.input;
  }
}

TEST(MakeChannelLayoutSource, PassesASourceThatIsNotUsableThrough) {
  auto* fake = new FakeSource(44100, 6, 1000);
  fake->SetStatus(kSourceBadFormat);
  const LSoundSource input = LSoundSource::Adopt(fake);
  LSoundSource out;
  // Both layouts are valid and match the six channels, so only the source's status can cause the
  // pass-through. Going through CreateStream covers that method too.
  ChannelLayoutEffect request(kFivePointOne, kStereo);
  request.CreateStream(out, input);
  EXPECT_EQ(out.Get(), input.Get());
}

}  // namespace
