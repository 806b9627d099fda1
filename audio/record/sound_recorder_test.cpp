// The recorder on a virtual input device whose input plays a WAV under the virtual clock: each
// 100 ms step of the clock captures one block, and the test waits until the record thread has
// handled it.

#include "audio/record/sound_recorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/codecs/capture_sink_for_testing.h"
#include "audio/codecs/wav_writers.h"
#include "audio/stream/sound_time.h"
#include "core/settings/settings_registry.h"
#include "platform/coreaudio/hardware_virtual.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/reader_test_support.h"
#include "tests/support/temp_home.h"
#include "tests/support/virtual_capture_for_testing.h"

namespace tarvel::test {
namespace {

constexpr int32_t kRate = 8000;
constexpr int64_t kBlock = 800;  // 100 ms
constexpr float kTone = 0.5f;

// Stretches of the input: silence, or a square-ish tone loud enough to pass -30 dB.
struct Stretch {
  int64_t ms;
  bool loud;
};

// Writes the stretches as a 16-bit mono WAV and returns its samples as the device hears them.
std::vector<float> WriteInput(const std::string& path, const std::vector<Stretch>& stretches) {
  std::vector<float> samples;
  for (const Stretch& s : stretches) {
    for (int64_t i = 0; i < s.ms * kRate / 1000; ++i)
      samples.push_back(s.loud ? (i % 8 < 4 ? kTone : -kTone) : 0.0f);
  }
  ByteWriter fmt;
  fmt.LE16(1).LE16(1).LE32(kRate).LE32(kRate * 2).LE16(2).LE16(16);
  ByteWriter data;
  for (float sample : samples)
    data.LE16(static_cast<uint16_t>(static_cast<int16_t>(sample * 32768.0f)));
  ByteWriter body;
  body.Text("WAVE").Chunk("fmt ", fmt.Get()).Chunk("data", data.Get());
  ByteWriter file;
  file.Text("RIFF").LE32(uint32_t(body.Size())).Bytes(body.Get());
  EXPECT_TRUE(WriteFileBytes(path, file.Get()));
  return samples;
}

// A capture sink that also logs the cuts asked of it.
class LoggingSink : public CaptureSinkForTesting {
 public:
  LoggingSink() : CaptureSinkForTesting(kRate, 1) {}
  void Truncate(int64_t frames) override {
    truncations.push_back(frames);
    CaptureSinkForTesting::Truncate(frames);
  }
  std::vector<int64_t> truncations;
};

// Everything the recorder tells its owner.
class RecordingTarget : public LSoundRecorderNotify {
 public:
  void OnRecording(int64_t) override { events.push_back("recording"); }
  void OnWaitingForLevel(int64_t) override { events.push_back("waiting"); }
  void OnRecordStopped(int64_t) override { events.push_back("stopped"); }
  void OnRecordedLength(LSoundTime* ms, int64_t) override { lastLength = *ms; }
  void OnRecordLevels(LDBMultiChannel<LdB<signed char> >* levels, int64_t) override {
    lastLevelCount = levels->count;
  }
  void OnRecordError(uint32_t code, int64_t) override {
    events.push_back("error:" + std::to_string(code));
  }
  std::vector<std::string> events;
  LSoundTime lastLength = -1;
  int lastLevelCount = -1;
};

bool WaitFor(const std::function<bool()>& condition) {
  for (int i = 0; i < 10000 && !condition(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return condition();
}

class SoundRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runloop::Main();  // the test thread owns the main loop
    input_ = TempPath("input.wav");
  }
  void TearDown() override { installed_.Restore(); }

  // A fresh virtual hardware with one input device that plays the input WAV.
  void AddDevice(double rateHz, std::vector<coreaudio::ValueRange> rates = {}) {
    installed_.Restore();
    hardware_ = std::make_unique<coreaudio::VirtualHardware>();
    coreaudio::VirtualDeviceConfig config = MicInputConfig(input_, rateHz);
    config.availableRates = rates;
    device_ = hardware_->AddDevice(config);
    installed_ = coreaudio::InstallHardwareForTesting(hardware_.get());
  }

  // Moves the clock block by block and waits until the recorder handled each one.
  void Feed(LSoundRecorder& recorder, int blocks) {
    for (int i = 0; i < blocks; ++i) {
      const int64_t before = recorder.BlocksReadForTesting();
      hardware_->Clock().AdvanceMs(100);
      ASSERT_TRUE(WaitFor([&] { return recorder.BlocksReadForTesting() > before; }));
      runloop::Main().RunUntilIdle();
    }
  }

  // Starts `recorder` level-activated (the fixture's threshold and hold) into a new logging sink,
  // which `sink` keeps alive; the fixture's target hears it from now on.
  LoggingSink* RecordLevelActivated(LSoundRecorder& recorder, LSoundSink* sink) {
    auto* capture = new LoggingSink;
    *sink = LSoundSink::Adopt(capture);
    recorder.target = &target_;
    target_.events.clear();
    EXPECT_TRUE(recorder.Record(*sink, nullptr, &threshold_, &hold_, 0));
    return capture;
  }

  // Frames [fromMs, toMs) of the input.
  static std::vector<float> Slice(const std::vector<float>& input, int64_t fromMs, int64_t toMs) {
    return std::vector<float>(input.begin() + fromMs * kRate / 1000,
                              input.begin() + toMs * kRate / 1000);
  }

  std::string input_;
  std::unique_ptr<coreaudio::VirtualHardware> hardware_;
  coreaudio::AudioObjectId device_ = 0;
  RecordingTarget target_;
  int64_t hold_ = 2000;
  LdB<signed char> threshold_ = -30;
  ScopedRestore installed_;
};

TEST_F(SoundRecorderTest, LevelActivatedRecordingOfSilenceWritesNothing) {
  WriteInput(input_, {{3000, false}});
  AddDevice(kRate);
  LSoundRecorder recorder;
  LSoundSink sink;
  LoggingSink* capture = RecordLevelActivated(recorder, &sink);
  EXPECT_EQ(recorder.stopLevel, -34);
  Feed(recorder, 20);
  EXPECT_EQ(recorder.state.load(), LSoundRecorder::kWaitingForLevel);
  EXPECT_EQ(capture->writes, 0);
  EXPECT_EQ(target_.lastLevelCount, 1);
  recorder.Stop();
  EXPECT_EQ(capture->writes, 0);
  EXPECT_TRUE(capture->truncations.empty());
  EXPECT_EQ(target_.events, (std::vector<std::string>{"waiting", "stopped"}));

  // A start threshold of -124 dB leaves no stop threshold (129).
  LdB<signed char> low = -124;
  ASSERT_TRUE(recorder.Record(LSoundSink::Share(capture), nullptr, &low, &hold_, 0));
  EXPECT_EQ(static_cast<uint8_t>(recorder.stopLevel), 129);
  recorder.Stop();
}

TEST_F(SoundRecorderTest, FirstLoudBlockTakesHalfABlockOfPreRollOnlyWhenItsFirstHalfIsLoud) {
  struct Case {
    int64_t toneStartMs;
    int64_t firstRecordedMs;  // where the sink's audio begins in the input
  } cases[] = {
      {1000, 950},   // the block at 1000 ms is loud from its start: 50 ms of pre-roll
      {1070, 1000},  // loud only in its second half: the block alone
  };
  for (const Case& c : cases) {
    std::vector<float> input =
        WriteInput(input_, {{c.toneStartMs, false}, {1000, true}, {1000, false}});
    AddDevice(kRate);
    LSoundRecorder recorder;
    LSoundSink sink;
    LoggingSink* capture = RecordLevelActivated(recorder, &sink);
    Feed(recorder, 13);  // to 1300 ms
    EXPECT_EQ(recorder.state.load(), LSoundRecorder::kRecording);
    EXPECT_EQ(capture->samples, Slice(input, c.firstRecordedMs, 1300)) << c.toneStartMs;
    EXPECT_EQ(target_.events, (std::vector<std::string>{"waiting", "recording"}));
    recorder.Stop();
  }
}

TEST_F(SoundRecorderTest, SilenceWithinTheHoldIsKeptAndLongerSilenceReturnsToWaiting) {
  // Speech from 600 to 1600 ms, a gap, speech for 1000 ms more, then silence.
  struct Case {
    int64_t gapMs;
    std::vector<std::pair<int64_t, int64_t> > recorded;  // stretches of the input in the sink
    std::vector<int64_t> truncations;
  } cases[] = {
      {1500, {{550, 4600}}, {}},
      // After 2000 ms of silence the kept length is 3050 ms; the next block passes the hold and the
      // cut asked for (3500 ms) lies past the sink's 3150 ms: hold plus one block of silence stays.
      // Speech resumes at 4100 ms with 50 ms of pre-roll.
      {2500, {{550, 3700}, {4050, 5600}}, {3500 * kRate / 1000}},
  };
  for (const Case& c : cases) {
    std::vector<float> input = WriteInput(
        input_, {{600, false}, {1000, true}, {c.gapMs, false}, {1000, true}, {2000, false}});
    AddDevice(kRate);
    LSoundRecorder recorder;
    LSoundSink sink;
    LoggingSink* capture = RecordLevelActivated(recorder, &sink);
    const int64_t endMs = 600 + 1000 + c.gapMs + 1000 + 500;
    Feed(recorder, static_cast<int>(endMs / 100));
    std::vector<float> expected;
    for (auto [from, to] : c.recorded) {
      std::vector<float> part = Slice(input, from, to);
      expected.insert(expected.end(), part.begin(), part.end());
    }
    EXPECT_EQ(capture->samples.size(), expected.size()) << c.gapMs;
    EXPECT_EQ(capture->samples, expected) << c.gapMs;
    EXPECT_EQ(capture->truncations, c.truncations) << c.gapMs;
    const std::vector<std::string> events =
        c.gapMs > hold_ ? std::vector<std::string>{"waiting", "recording", "waiting", "recording"}
                        : std::vector<std::string>{"waiting", "recording"};
    EXPECT_EQ(target_.events, events) << c.gapMs;
    recorder.Stop();
  }
}

TEST_F(SoundRecorderTest, StopKeepsFiftyMillisecondsMoreThanTheKeptLength) {
  WriteInput(input_, {{600, false}, {1000, true}, {3000, false}});
  AddDevice(kRate);
  LSoundRecorder recorder;
  LSoundSink sink;
  LoggingSink* capture = RecordLevelActivated(recorder, &sink);
  Feed(recorder, 40);  // back to waiting at 3700 ms with 3150 ms in the sink, 3050 ms kept
  ASSERT_EQ(recorder.state.load(), LSoundRecorder::kWaitingForLevel);
  ASSERT_EQ(capture->samples.size(), size_t{3150 * kRate / 1000});
  EXPECT_EQ(target_.lastLength, 3050);
  recorder.Stop();
  EXPECT_EQ(capture->samples.size(), size_t{3100 * kRate / 1000});
  EXPECT_EQ(target_.events.back(), "stopped");
}

TEST_F(SoundRecorderTest, AutotrimCutsTheEndTo450MsAfterTheLastLoudBlock) {
  // Speech ends at 1600 ms (1050 ms into the sink); recording stops 1000 ms later.
  const std::pair<const char*, int64_t> cases[] = {{"1", 1500}, {"0", 2050}, {"", 2050}};
  for (const auto& [autotrim, keptMs] : cases) {
    SettingsRegistry::SetUserString("Recorder", "Autotrim", autotrim);
    WriteInput(input_, {{600, false}, {1000, true}, {3000, false}});
    AddDevice(kRate);
    LSoundRecorder recorder;
    LSoundSink sink;
    LoggingSink* capture = RecordLevelActivated(recorder, &sink);
    Feed(recorder, 26);
    recorder.Stop();
    EXPECT_EQ(capture->samples.size(), size_t(keptMs * kRate / 1000)) << autotrim;
  }
}

TEST_F(SoundRecorderTest, ARefusedRateIsRetriedOnceThroughTheResampler) {
  // The input is a 16 kHz tone; the sink takes 8 kHz.
  const std::string tone = input_;
  ASSERT_TRUE(RunSox({"-n", "-r", "16000", "-c", "1", "-b", "16", tone, "synth", "2", "sine", "500",
                      "vol", "0.5"}));
  AddDevice(16000, {{16000, 16000}});
  hardware_->DeviceState(device_)->clientRateRefusals = 1;
  auto* capture = new LoggingSink;
  LSoundSink sink = LSoundSink::Adopt(capture);
  LSoundRecorder recorder;
  recorder.target = &target_;
  ASSERT_TRUE(recorder.Record(sink, nullptr, nullptr, nullptr, LSoundRecorder::kModeRecordAtOnce));
  EXPECT_EQ(recorder.input.clientRate, 16000u);
  Feed(recorder, 10);
  recorder.Stop();
  ASSERT_TRUE(FinishSink(sink));
  // One second at 8 kHz (less what the filter still held), the tone at its level.
  ASSERT_GT(capture->samples.size(), 7900u);
  ASSERT_LE(capture->samples.size(), 8000u);
  double energy = 0;
  for (size_t i = 1000; i < 7000; ++i)
    energy += capture->samples[i] * capture->samples[i];
  EXPECT_NEAR(std::sqrt(energy / 6000), 0.5 / std::sqrt(2.0), 0.02);

  // Refused twice: the recording does not start and the owner hears error 1.
  target_.events.clear();
  hardware_->DeviceState(device_)->clientRateRefusals = 2;
  auto* second = new LoggingSink;
  EXPECT_FALSE(recorder.Record(LSoundSink::Adopt(second), nullptr, nullptr, nullptr,
                               LSoundRecorder::kModeRecordAtOnce));
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(target_.events, (std::vector<std::string>{"error:1"}));
  EXPECT_EQ(recorder.state.load(), LSoundRecorder::kIdle);
}

TEST_F(SoundRecorderTest, DefaultDeviceAndWaitingForTheGoSignal) {
  WriteInput(input_, {{2000, true}});
  AddDevice(kRate);
  // A second input device of two channels becomes the default: the recorder takes both.
  coreaudio::VirtualDeviceConfig stereo;
  stereo.uid = "stereo";
  stereo.inputStreams = {2};
  stereo.inputWavPath = input_;
  hardware_->SetDefaultDevice(coreaudio::Scope::kInput, hardware_->AddDevice(stereo));
  LSoundRecorder stereoRecorder;
  EXPECT_EQ(stereoRecorder.input.device.deviceIndex, -1);
  EXPECT_EQ(stereoRecorder.input.device.secondChannel, 1);
  hardware_->SetDefaultDevice(coreaudio::Scope::kInput, device_);

  auto* capture = new LoggingSink;
  LSoundSink sink = LSoundSink::Adopt(capture);
  LSoundRecorder recorder;
  EXPECT_EQ(recorder.input.device.secondChannel, 0);
  ASSERT_TRUE(recorder.Record(sink, nullptr, nullptr, nullptr,
                              LSoundRecorder::kModeWaitForGo | LSoundRecorder::kModeRecordAtOnce));
  hardware_->Clock().AdvanceMs(500);  // not capturing yet
  EXPECT_EQ(hardware_->DeviceState(device_)->periodsCaptured.load(), 0);
  recorder.go.Set();
  ASSERT_TRUE(WaitFor([&] { return hardware_->DeviceState(device_)->runningUnits.load() == 1; }));
  Feed(recorder, 3);
  recorder.Stop();
  EXPECT_EQ(capture->samples.size(), size_t{3 * kBlock});
}

// Holds the record thread inside its first write until released.
class GateSink : public CaptureSinkForTesting {
 public:
  GateSink() : CaptureSinkForTesting(kRate, 1) {}
  void Write(const float* in, int64_t frames) override {
    entered.Set();
    open.Wait(-1);
    CaptureSinkForTesting::Write(in, frames);
  }
  LSignalObject entered;
  LSignalObject open;
};

TEST_F(SoundRecorderTest, AFullRingDropsTheInputAfterItsWait) {
  WriteInput(input_, {{6000, true}});
  AddDevice(kRate);
  auto* gate = new GateSink;
  LSoundSink sink = LSoundSink::Adopt(gate);
  LSoundRecorder recorder;
  ASSERT_TRUE(recorder.Record(sink, nullptr, nullptr, nullptr, LSoundRecorder::kModeRecordAtOnce));
  hardware_->Clock().AdvanceMs(100);
  ASSERT_TRUE(gate->entered.Wait(10000));
  // The thread is stuck in its write: forty blocks fill the ring, the forty-first waits for a
  // block to come free and is dropped.
  hardware_->Clock().AdvanceMs(4100);
  auto device = hardware_->DeviceState(device_);
  EXPECT_EQ(device->periodsDropped.load(), 1);
  EXPECT_EQ(device->periodsCaptured.load(), 41);
  gate->open.Set();
  ASSERT_TRUE(WaitFor([&] { return recorder.BlocksReadForTesting() == 41; }));
  recorder.Stop();
  EXPECT_EQ(gate->samples.size(), size_t{41 * kBlock});
}

TEST_F(SoundRecorderTest, RecordsSpeechIntoAWavThatSoxReads) {
  const std::string speech = TempPath("speech.wav");
  ASSERT_EQ(RunTool({"espeak-ng", "-w", speech, "Please type this dictation."}), 0);
  ASSERT_TRUE(RunSox({speech, "-r", "16000", "-c", "1", "-b", "16", input_, "pad", "1", "3"}));
  SoxFileInfo in;
  ASSERT_TRUE(SoxInfo(input_, &in));
  AddDevice(16000);
  const std::string out = TempPath("recorded.wav");
  LSoundSink sink = CreateWavWriter(out.c_str(), 16000, 1, 16, 0);
  LSoundRecorder recorder;
  recorder.target = &target_;
  ASSERT_TRUE(recorder.Start(sink, "Mic", 0, 14400000, -40, 1000, 0));
  Feed(recorder, static_cast<int>(in.frames / 1600) + 1);
  recorder.Stop();
  ASSERT_TRUE(FinishSink(sink));
  SoxFileInfo info;
  ASSERT_TRUE(SoxInfo(out, &info));
  EXPECT_EQ(info.rateHz, 16000);
  EXPECT_EQ(info.channels, 1);
  // The leading second of silence was not recorded; the speech and up to the hold after it were.
  EXPECT_GT(info.frames, in.frames - 3 * 16000 - 16000);
  EXPECT_LT(info.frames, in.frames - 16000);
  std::vector<int32_t> samples = SoxSignedSamples(out, 16);
  int32_t peak = 0;
  for (int32_t s : samples)
    peak = std::max(peak, std::abs(s));
  EXPECT_GT(peak, 3000);
  EXPECT_EQ(target_.events.front(), "waiting");
}

}  // namespace
}  // namespace tarvel::test
