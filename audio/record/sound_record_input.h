#pragma once

#include <cstdint>
#include <memory>

#include "audio/playback/sound_devices.h"
#include "audio/record/capture_block_ring.h"
#include "audio/stream/sound_sink.h"
#include "platform/coreaudio/input_unit.h"

class LWaitInterface;

// Errors of opening the input, as the recorder reports them (other values are the device layer's
// status codes).
enum RecordError : uint32_t {
  kRecordErrorNone = 0,
  kRecordErrorRateRefused = 1,  // open again through a rate-converting sink
  kRecordErrorNoBlocks = 10,    // the capture blocks could not be allocated
};

// The recorder's input: the HAL input unit on the chosen device and channels, and the ring of
// capture blocks that its callback fills with 100 ms of audio each, four seconds in all. Opened,
// read and closed by the record thread; the callback runs on the device's capture thread.
class LSoundRecordInput {
 public:
  LSoundRecordInput();
  ~LSoundRecordInput();
  LSoundRecordInput(const LSoundRecordInput&) = delete;
  LSoundRecordInput& operator=(const LSoundRecordInput&) = delete;

  // Opens the unit for `sink`'s channels at the rate chosen for its rate, and wraps `sink` so that
  // it takes the device's frames. A RecordError or a device status; the unit is closed on failure.
  [[nodiscard]] uint32_t Open(LSoundSink& sink);
  // Stops and closes the unit, frees the blocks and gives the device its rate back.
  void Close();
  // Empties the ring and starts capturing.
  [[nodiscard]] coreaudio::OSStatus Start();
  void Stop();

  // Waits through `wait` (stop-aware; 0 ms: only a block already filled) for the next block and
  // converts it to floats in `out` (samplesPerBlock samples) with the input gain, channel 0 copied
  // into channel 1 where the device gives one channel to both. False on stop or time-out.
  [[nodiscard]] bool ReadBlock(LWaitInterface& wait, float* out, int64_t* frames, int timeoutMs);

  // The capture callback.
  static coreaudio::OSStatus InputCallback(void* ref, uint32_t frames);

  std::unique_ptr<coreaudio::InputUnit> unit;  // null when closed
  LSoundRecordDevice device;
  CaptureBlockRing blocks;
  int64_t framesPerBlock = 0;
  uint64_t samplesPerBlock = 0;
  uint8_t running = 0;
  uint8_t duplicateMono = 0;
  uint32_t restoreRate = 0;  // 0: the device's rate was not changed
  uint32_t clientRate = 0;
  uint8_t channels = 0;

 private:
  float gain_ = 1.0f;
};
