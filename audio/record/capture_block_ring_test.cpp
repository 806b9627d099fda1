// The capture ring between a virtual input device's capture thread and a reader thread that reads
// as the recorder does (LSoundRecordInput::ReadBlock): every block the device captures reaches the
// reader once and in order, across many turns of the ring.

#include "audio/record/capture_block_ring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/codecs/capture_sink_for_testing.h"
#include "audio/record/sound_record_input.h"
#include "core/threads/default_wait.h"
#include "platform/coreaudio/hardware_virtual.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/dct_bytes_for_testing.h"
#include "tests/support/reader_test_support.h"
#include "tests/support/temp_home.h"
#include "tests/support/virtual_capture_for_testing.h"
#include "tests/support/wait_until.h"

namespace tarvel::test {
namespace {

constexpr int32_t kRingRate = 8000;
constexpr int64_t kPeriodMs = 100;
constexpr int64_t kPeriodFrames = kRingRate * kPeriodMs / 1000;
// The input's ring holds four seconds of periods.
constexpr int64_t kRingBlocks = 40;

// A 16-bit mono WAV whose sample i is i, wrapping at 16 bits: every block of it differs from its
// neighbours, so a lost, repeated or torn block shows.
std::vector<int16_t> WriteRampWav(const std::string& path, int64_t frames) {
  std::vector<int16_t> samples;
  for (int64_t i = 0; i < frames; ++i)
    samples.push_back(static_cast<int16_t>(i));
  EXPECT_TRUE(WriteFileBytes(path, PcmWavForTesting(kRingRate, samples)));
  return samples;
}

class CaptureBlockRingTest : public ::testing::Test {
 protected:
  // One mono input device that plays `periods` periods of the ramp; the input opened on it.
  void OpenInput(int64_t periods) {
    const std::string wav = TempPath("ramp.wav");
    ramp_ = WriteRampWav(wav, periods * kPeriodFrames);
    device_ = hardware_.AddDevice(MicInputConfig(wav, kRingRate));
    installed_ = coreaudio::InstallHardwareForTesting(&hardware_);
    input_ = std::make_unique<LSoundRecordInput>();
    sink_ = LSoundSink::Adopt(new CaptureSinkForTesting(kRingRate, 1));
    ASSERT_EQ(kRecordErrorNone, input_->Open(sink_));
    ASSERT_EQ(input_->framesPerBlock, kPeriodFrames);
    ASSERT_EQ(input_->blocks.Count(), kRingBlocks);
    ASSERT_EQ(coreaudio::kNoErr, input_->Start());
  }
  void TearDown() override {
    input_.reset();
    installed_.Restore();
  }

  // The ramp's samples as the input reads them (32-bit device samples scaled to floats).
  std::vector<float> Expected() const {
    std::vector<float> out;
    for (int16_t sample : ramp_)
      out.push_back(static_cast<float>(sample) / 32768.0f);
    return out;
  }

  coreaudio::VirtualHardware hardware_;
  coreaudio::AudioObjectId device_ = 0;
  ScopedRestore installed_;
  std::vector<int16_t> ramp_;
  LSoundSink sink_;
  std::unique_ptr<LSoundRecordInput> input_;
};

// The device runs ahead of the reader by up to a whole ring and the reader gives each block back
// as soon as it read it, so that the device refills blocks just given back, over three turns of
// the ring. The pacing counts are relaxed atomics: they order nothing, so the only order between
// the reader's use of a block and the device's refill of it is the ring's own.
TEST_F(CaptureBlockRingTest, EveryBlockReachesTheReaderOnceAndInOrderAcrossTurnsOfTheRing) {
  const int64_t periods = 3 * kRingBlocks + 7;
  ASSERT_NO_FATAL_FAILURE(OpenInput(periods));

  std::atomic<int64_t> blocksRead{0};
  std::vector<float> read;
  std::thread reader([&] {
    LDefaultWait wait;
    std::vector<float> block(input_->samplesPerBlock);
    int64_t frames = 0;
    while (blocksRead.load(std::memory_order_relaxed) < periods &&
           input_->ReadBlock(wait, block.data(), &frames, CaptureBlockRing::kFillWaitMs)) {
      read.insert(read.end(), block.begin(), block.begin() + frames);
      blocksRead.fetch_add(1, std::memory_order_relaxed);
    }
  });
  for (int64_t p = 0; p < periods; ++p) {
    // A block is free again: the device fills it without waiting out the reader.
    EXPECT_TRUE(WaitUntil([&] {
      return blocksRead.load(std::memory_order_relaxed) + kRingBlocks > p;
    })) << "the reader did not give back a block for period "
        << p;
    hardware_.Clock().AdvanceMs(kPeriodMs);
  }
  reader.join();
  input_->Stop();

  auto device = hardware_.DeviceState(device_);
  EXPECT_EQ(device->periodsDropped.load(), 0);
  EXPECT_EQ(device->periodsCaptured.load(), periods);
  EXPECT_EQ(blocksRead.load(), periods);
  EXPECT_EQ(read, Expected());
}

// A period whose render fails (here: asked outside the device's callback) leaves its block to the
// device: the next period fills it at once rather than waiting for the reader to free it.
TEST_F(CaptureBlockRingTest, AFailedRenderLeavesTheBlockFreeForTheNextPeriod) {
  ASSERT_NO_FATAL_FAILURE(OpenInput(2));
  EXPECT_EQ(coreaudio::kErrIllegalOperation,
            input_->blocks.Fill(input_->unit.get(), static_cast<uint32_t>(kPeriodFrames)));
  hardware_.Clock().AdvanceMs(2 * kPeriodMs);
  auto device = hardware_.DeviceState(device_);
  EXPECT_EQ(device->periodsDropped.load(), 0);
  EXPECT_EQ(device->periodsCaptured.load(), 2);

  LDefaultWait wait;
  std::vector<float> block(input_->samplesPerBlock), read;
  int64_t frames = 0;
  while (input_->ReadBlock(wait, block.data(), &frames, 0))
    read.insert(read.end(), block.begin(), block.begin() + frames);
  EXPECT_EQ(read, Expected());
}

}  // namespace
}  // namespace tarvel::test
