#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "audio/playback/sound_output_levels.h"
#include "audio/record/sound_recorder_notify.h"
#include "audio/stream/sound_sink.h"
#include "core/threads/lock_object.h"
#include "core/threads/signal_object.h"
#include "core/threads/thread.h"
#include "core/threads/thread_queued_notify.h"

// Records from an input T (LSoundRecordInput) into a sink, normally a WAV writer, on its own
// thread: at once, or level-activated (it waits until the input is loud enough, records, drops
// back to waiting after a stretch of silence longer than the hold, and can trim the silence at the
// end). It reports state, recorded length and input levels to its owner on the main thread.
//
// Owned by one owner, which calls Record, Start and Stop and receives the notifications on the
// main thread. While recording, the record thread owns the sink and the input; the capture
// callback and the record thread share only the input's block ring.
template <typename T>
class LSoundRecorderTemplate : public LThread,
                               public LThreadQueuedNotify,
                               public LSoundRecorderNotify {
 public:
  enum Mode : uint32_t {
    kModeWaitForGo = 1,     // capture starts when `go` is set
    kModeRecordAtOnce = 2,  // else wait for the level
  };
  enum State : int32_t { kIdle = 0, kWaitingForLevel = 1, kRecording = 2 };

  static constexpr int kReadyWaitMs = 5000;
  static constexpr int kSettleBlocks = 5;
  static constexpr int64_t kStopKeepMs = 50;
  static constexpr int64_t kTrimKeepMs = 450;
  static constexpr int64_t kMaxWriteFrames = 8192;
  static constexpr int kThresholdGapDb = 4;

  LSoundRecorderTemplate();
  ~LSoundRecorderTemplate() override;

  // Records into `sink`: `maximumMs` (null or <= 0: no limit), `startThreshold` (null: -127 dB),
  // `silenceHoldMs` (null: 0), `mode` (Mode bits). Stops a recording first. False when the sink
  // has its error flag set, the thread did not run within 5 s or could not open the input (the
  // sink is then let go).
  [[nodiscard]] bool Record(LSoundSink newSink,
                            const int64_t* maximumMs,
                            const LdB<signed char>* startThreshold,
                            const int64_t* silenceHoldMs,
                            uint32_t newMode);
  // Records from input device `deviceText` (a UID or name; "" or unknown: the default input) and
  // its channel `channel`.
  [[nodiscard]] bool Start(LSoundSink newSink,
                           const char* deviceText,
                           int32_t channel,
                           int64_t maximumMs,
                           LdB<signed char> startThreshold,
                           int64_t silenceHoldMs,
                           uint32_t newMode);
  // Ends a recording: keeps 50 ms more than the kept length, lets the sink go and tells the owner.
  void Stop();

  // The record thread.
  void Run() override;
  // Main thread: delivers what the record thread reported.
  void OnQueuedNotify();
  void OnNotify() override { OnQueuedNotify(); }

  // Blocks the record thread has taken from the input and handled (settling ones included). Tests
  // wait on it.
  int64_t BlocksReadForTesting() const { return blocksRead_.load(); }

  T input;
  std::atomic<uint32_t> error{0};
  LSoundRecorderNotify* target;
  int64_t cookie = 0;
  std::atomic<int32_t> state{kIdle};
  LSoundSink sink;
  std::atomic<int64_t> keptLength{0};
  std::atomic<int64_t> lastLoudLength{0};
  LSignalObject ready;
  LSignalObject go;
  LDBMultiChannel<LdB<signed char> > levels;  // under levelsLock
  LdB<signed char> startLevel = 0;
  LdB<signed char> stopLevel = 0;
  int64_t maximumLength = 0;
  int64_t silenceHold = 0;
  uint32_t mode = 0;
  std::atomic<uint8_t> maximumReached{0};
  std::atomic<uint8_t> lengthChanged{0};
  std::atomic<uint8_t> stateChanged{0};

 private:
  // Record thread: opens the input (once more through a resampling sink when the device refused
  // the rate); false when it could not.
  [[nodiscard]] bool OpenInput(LSoundSink& work);
  // Record thread: handles one block of `frames` frames in `block`.
  void HandleBlock(LSoundSink& work, float* block, int64_t frames);
  void KeepAsPrevious(const float* block, int64_t frames);
  // The level of `frames` frames of channel `channel`.
  LdB<signed char> ChannelLevel(const float* block, int64_t frames, uint8_t channel) const;
  // The larger level of the first two channels.
  LdB<signed char> BlockLevel(const float* block, int64_t frames) const;
  void Send(void (LSoundRecorderNotify::*what)(int64_t));

  LLockObject levelsLock_;
  std::unique_ptr<float[]> previous_;  // the last block kept while waiting
  int64_t previousFrames_ = 0;
  bool previousKept_ = false;
  std::atomic<int64_t> blocksRead_{0};
};
