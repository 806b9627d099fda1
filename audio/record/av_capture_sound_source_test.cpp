/*
 * Tests the capture path at two depths. The first test calls the delegate by hand and checks
 * channel padding, silence and the ring's limit. The second runs a whole session on virtual
 * hardware fed from a generated sine file, and compares what the source plays with that file.
 */
#include "audio/record/av_capture_sound_source.h"

#include <gtest/gtest.h>

#include <vector>

#include "audio/stream/sound_source.h"
#include "platform/coreaudio/hardware_virtual.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

TEST(AVCaptureSoundSource, TheDelegateFillsTheRingAsFarAsItHoldsAndReadsPadWithSilence) {
  // At 100 Hz the four-second ring holds just 400 frames. No manager is needed, as the delegate is
  // called directly.
  auto source = MakeSource<LAVCaptureSoundSource>(100, 2, LCountedPtr<LAVCaptureManager>());
  auto* capture = static_cast<LAVCaptureSoundSource*>(source.Get());
  LAVCaptureAudioDelegate delegate;
  delegate.pCaptureSource = capture;
  // A buffer of 3 stereo frames, then one of mono frames (the output's settings say 1 channel).
  const float stereo[] = {1, 2, 3, 4, 5, 6};
  delegate.DidOutputSampleBuffer(stereo, 3);
  delegate.settingsChannels = 1;
  const float mono[] = {7, 8};
  delegate.DidOutputSampleBuffer(mono, 2);
  EXPECT_EQ(capture->FramesReceived(), 5);
  EXPECT_EQ(source->GetLength(), 5);
  // The -1 fill shows that the silence is really written.
  std::vector<float> out(12, -1.0f);
  // Five frames wait, so the sixth is padding, yet the position still moves to 6.
  source->Read(out.data(), 6);
  EXPECT_EQ(out, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 0, 8, 0, 0, 0}));
  EXPECT_EQ(source->GetPosition(), 6);
  EXPECT_EQ(source->GetLength(), 6);

  // The ring holds four seconds: a longer burst keeps what fits.
  delegate.settingsChannels = 0;
  std::vector<float> burst(2 * 500, 0.25f);
  delegate.DidOutputSampleBuffer(burst.data(), 500);
  // The ring was empty, so 400 of the 500 frames fit.
  EXPECT_EQ(capture->FramesReceived(), 5 + 400);
  EXPECT_EQ(source->GetLength(), 6 + 400);
}

TEST(AVCaptureSoundSource, TheCaptureSessionDeliversTheInputDevice) {
  const std::string wav = TempPath("input.wav");
  ASSERT_TRUE(RunSox({"-n", "-r", "8000", "-c", "1", "-b", "16", wav, "synth", "0.5", "sine", "300",
                      "vol", "0.5"}));
  coreaudio::VirtualHardware hardware;
  coreaudio::VirtualDeviceConfig config;
  config.uid = "mic";
  config.inputStreams = {1};
  config.nominalRateHz = 8000;
  config.inputWavPath = wav;
  hardware.AddDevice(config);
  ScopedRestore installed = coreaudio::InstallHardwareForTesting(&hardware);
  {
    // Declared before the manager, so it is destroyed after it. The inner block ends the session
    // before the hardware is restored.
    LAVCaptureAudioDelegate delegate;
    auto manager = MakeCounted<LAVCaptureManager>(&delegate);
    LSoundSource source = MakeSource<LAVCaptureSoundSource>(8000, 1, manager);
    delegate.pCaptureSource = static_cast<LAVCaptureSoundSource*>(source.Get());
    ASSERT_EQ(manager->Start(8000, 1), coreaudio::kNoErr);
    // 400 ms at 8000 Hz is 3200 frames; the bound of 3000 below leaves room for a period not yet
    // delivered.
    hardware.Clock().AdvanceMs(400);
    manager->Stop();
    const int64_t length = source->GetLength();
    ASSERT_GE(length, 3000);
    std::vector<float> got(static_cast<size_t>(length));
    source->Read(got.data(), length);
    std::vector<int32_t> expected = SoxSignedSamples(wav, 16);
    // Dividing a 16-bit sample by 32768 is exact in a float, so equality is tested without a
    // tolerance: 16384 gives 0.5. Every 97th frame is compared.
    for (int64_t i = 0; i < length; i += 97)
      EXPECT_EQ(got[i], expected[i] / 32768.0f) << i;
  }
  installed.Restore();
}

}  // namespace
}  // namespace tarvel::test
