#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "audio/playback/ca_ring_buffer.h"
#include "audio/playback/sound_devices.h"
#include "audio/playback/sound_output_levels.h"
#include "audio/stream/sound_source.h"
#include "core/threads/default_wait.h"
#include "core/threads/signal_object.h"
#include "platform/coreaudio/core_audio_types.h"
#include "platform/coreaudio/output_unit.h"

class LThread;

// What LSoundPlayerLLCA::Start did.
enum class LOutputStart {
  kStarted,       // the unit runs (or there is no unit and the flags say running)
  kNoData,        // nothing to play came within kStartWaitMs, or the fill ended: nothing changed
  kDeviceFailed,  // the unit refused to start: nothing plays
};

// The device side of the sound player: an output unit of the platform's device layer, the ring
// between the player's fill thread and the unit's render callback, the output volume and the
// per-channel output levels. The render callback converts the ring's floats to 32-bit integers,
// measures levels and about thirty times a second publishes a report (the report signal) that
// drives the player's position and level updates. The frames still queued turn into the position
// the listener hears now.
//
// Owned by the player (LSoundPlayerTemplate), which calls it from its owner's thread and its fill
// and done-handler threads as each operation says. The render callback runs on the device's
// render thread; it never waits: while another thread holds the mutex (a flush of the queue, a
// refill after a seek, a stop) it plays silence for that period.
class LSoundPlayerLLCA {
 public:
  static constexpr int32_t kDefaultRateHz = 44100;
  // Fills and reports come every rate/30 frames (1470 at 44100 Hz).
  static constexpr int32_t kFillsPerSecond = 30;
  static constexpr int32_t kStartWaitMs = 5000;
  // A flush keeps this many device slices queued.
  static constexpr int64_t kKeptSlices = 4;
  // Gains below this volume are silence.
  static constexpr int32_t kQuietestVolumeDb = -47;
  static constexpr int32_t kMaxLevelChannels = 255;

  // Flag word.
  static constexpr uint16_t kStopped = 0;
  static constexpr uint16_t kRunning = 1;
  static constexpr uint16_t kPausedBit = 2;

  LSoundPlayerLLCA(LSignalObject* dataAvailable, LSignalObject* fillEnded);
  ~LSoundPlayerLLCA();
  LSoundPlayerLLCA(const LSoundPlayerLLCA&) = delete;
  LSoundPlayerLLCA& operator=(const LSoundPlayerLLCA&) = delete;

  // Opens the unit when needed, holds `source` and shapes the ring and the unit for it. False when
  // there is no output component or device, or the device refuses the format or to open.
  [[nodiscard]] bool Open(LSoundSource& newSource, uint16_t mode, LThread* newOwner);
  // Mode 1: stops the unit and marks the output prepared; otherwise Start. The mode becomes 0.
  // False only when the device refused to start.
  [[nodiscard]] bool StartByMode();
  // Waits (up to kStartWaitMs) for the first data when nothing is queued, then starts the unit.
  // Without data (or when the fill ended first) errno becomes ENOMEM and nothing changes.
  [[nodiscard]] LOutputStart Start();
  // Stops the unit, keeping the ring and the position.
  void Pause();
  // Stops the unit, empties the ring, flags 0, and lets go of the source.
  void Stop();
  // Moves to another device or other channels; called only while the player is stopped. False
  // when the new device cannot be opened (the next Open tries again).
  [[nodiscard]] bool SetDevice(LSoundPlayDevice newDevice);
  // Volume in dB: the gain from the shared dB table, silence below kQuietestVolumeDb.
  void SetVolume(LdB<signed char> dB);

  // --- Fill side (the player's lock held).
  void FillFromSource(int64_t n);
  // Empties the ring and writes a first fill from the source's current position.
  void RefillAfterSeek();
  [[nodiscard]] bool HasRoomForBlock();
  [[nodiscard]] bool HasQueuedBlock();
  int64_t GetQueuedFrames();
  // The position heard now: the source's position less what waits in the ring (in source frames,
  // through the chain), never below 0; before the start too, with the first fills queued.
  int64_t GetPlayedPosition();
  int64_t GetHeardPosition() const { return heardPosition.load(); }
  // Done-handler thread: waits for the next report; false once the owner's stop is set.
  [[nodiscard]] bool HasConsumed();
  // A flush of the queue, both with `mutex` held by the caller from the first to the second, so
  // that the render callback stays out: KeepQueued notes how much of the queue the flush keeps,
  // TruncateAndRefill cuts the ring to it and refills when asked.
  void KeepQueued();
  void TruncateAndRefill(bool refill);

  // The unit's render callback; `ref` is the output.
  [[nodiscard]] static coreaudio::OSStatus RenderCallback(void* ref,
                                                          uint32_t frames,
                                                          audiotypes::AudioBuffer* buffer);

  // Test entry: the wait that Start uses for the first data (LDefaultWait otherwise).
  void SetStartWaitForTesting(LWaitInterface* wait) { startWait_ = wait; }

  // Held by the render callback for each render and by a flush (KeepQueued to TruncateAndRefill).
  std::recursive_mutex mutex;
  LSignalObject* dataAvailable;
  LSignalObject* fillEnded;
  std::unique_ptr<coreaudio::OutputUnit> unit;  // null while closed
  LSoundSource source;
  LSoundPlayDevice device;
  LThread* owner = nullptr;
  std::atomic<uint16_t> flags{kStopped};
  std::atomic<int64_t> heardPosition{0};
  int32_t rate = kDefaultRateHz;
  uint32_t channels = 1;
  LCARingBuffer ring;
  LSignalObject report;
  LDBMultiChannel<LdB<signed char> > levels;
  std::atomic<LdB<signed char> > volume{0};
  std::atomic<float> gain{1.0f};
  uint16_t startMode = 0;
  // Render thread only.
  int64_t framesSinceReport = 0;
  int32_t callbacksSinceReport = 0;
  double levelSums[kMaxLevelChannels] = {};
  uint8_t flushPending = 0;
  int64_t framesToKeep = 0;

 private:
  // Finds and makes the unit (on the device, with the render callback) when none is open.
  [[nodiscard]] bool OpenUnit();
  void CloseUnit();
  // False when the unit refused the source's format or to initialise or start again.
  [[nodiscard]] bool ApplySource(LSoundSource& newSource);
  [[nodiscard]] bool ApplyStreamFormat(coreaudio::OutputUnit& target);
  void ApplyChannelMap();
  // Refreshes the heard position from the played position.
  void RefreshHeardPosition();
  // Writes min(rate/30, min(remaining, 8192)) frames.
  void WriteFirstFill();
  int64_t FramesPerFill() const;
  // Render thread: the report at the end of a callback.
  void PublishReport();

  LDefaultWait defaultWait_;
  LWaitInterface* startWait_ = &defaultWait_;
};
