/*
 * Runs a recording on a thread of its own, which writes input blocks to the sink either at once or
 * when the level is high enough, and cuts out long silences. Record or Start launches Run, which
 * opens the input, signals ready and passes blocks to HandleBlock. To reach the owner, the record
 * thread sets flags and calls Post, and OnQueuedNotify turns them into calls on target. keptLength
 * tracks how much of the sink to keep, and Stop cuts to it, plus a margin, once the thread has
 * ended.
 */
#include "audio/record/sound_recorder_template.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/codecs/resample_sink.h"
#include "audio/record/sound_record_input.h"
#include "audio/stream/sample_functions.h"
#include "audio/stream/sound_time.h"
#include "core/memory/memory.h"
#include "core/settings/settings_registry.h"
#include "core/text/containers.h"
#include "core/text/short_string.h"

namespace {

constexpr float kSilentPeak = 4.467e-7f;  // -127 dB
constexpr int kLevelOff = 129;            // the byte of "no level": -127 held signed
constexpr int kLowestThresholdDb = -126;

// Wraps a level into a signed byte: 129 becomes -127, while -60 stays -60.
LdB<signed char> AsLevel(int db) {
  return static_cast<LdB<signed char> >(static_cast<int8_t>(db > 127 ? db - 256 : db));
}

// Settings of the end-of-recording trim.
constexpr char kRecorderSection[] = "Recorder";
constexpr char kAutotrimKey[] = "Autotrim";

bool AutotrimOn() {
  char value[LShortString::kSize];
  SettingsRegistry::GetUserString(kRecorderSection, kAutotrimKey, "", value);
  return value[0] != 0 && strcmp(value, "0") != 0;
}

}  // namespace

template <typename T>
LSoundRecorderTemplate<T>::LSoundRecorderTemplate() : target(this) {}

template <typename T>
LSoundRecorderTemplate<T>::~LSoundRecorderTemplate() {
  // The thread goes first because Run still posts near its end. Nothing is trimmed here and
  // OnRecordStopped is not sent.
  StopAndWait();
  DestroyNotify();
}

template <typename T>
void LSoundRecorderTemplate<T>::Send(void (LSoundRecorderNotify::*what)(int64_t)) {
  (target->*what)(cookie);
}

template <typename T>
bool LSoundRecorderTemplate<T>::Record(LSoundSink newSink,
                                       const int64_t* maximumMs,
                                       const LdB<signed char>* startThreshold,
                                       const int64_t* silenceHoldMs,
                                       uint32_t newMode) {
  if (state != kIdle)
    Stop();
  error = 0;
  if (newSink->HasError())
    return false;
  sink = newSink;
  {
    LAutoLock hold(levelsLock_);
    levels.count = sink->GetChannels();
  }
  maximumLength = maximumMs ? *maximumMs : 0;
  startLevel = startThreshold ? *startThreshold : AsLevel(kLevelOff);
  const int stop = startLevel - kThresholdGapDb;
  // A stop level under -126 becomes -127, the floor of BlockLevel, so no block counts as silent
  // and silence never ends the recording.
  stopLevel = AsLevel(stop < kLowestThresholdDb ? kLevelOff : stop);
  silenceHold = silenceHoldMs ? *silenceHoldMs : 0;
  // Audio already in the sink counts as kept, so Stop does not cut it off.
  keptLength = FramesToMs(sink->GetFramesWritten(), sink->GetRate());
  lastLoudLength = 0;
  mode = newMode;
  state = (mode & kModeRecordAtOnce) ? kRecording : kWaitingForLevel;

  // A run that ended by itself may still be on its way out; a new one starts only after it.
  StopAndWait();
  // Reset only once the old thread is gone: a failed Run goes idle before it sets ready, and that
  // late signal would end the wait below too early.
  ready.Reset();
  if (mode & kModeWaitForGo)
    go.Reset();
  else
    go.Set();
  LThread::Start(GetThreadPriority(pthread_self()));
  if (!ready.Wait(kReadyWaitMs)) {
    StopAndWait();
    state = kIdle;
    sink.Reset();
    return false;
  }
  // Run goes idle before it signals ready when the input or the buffers fail. An error code from
  // opening reaches the owner later, through OnQueuedNotify.
  if (state != kIdle) {
    Send((mode & kModeRecordAtOnce) ? &LSoundRecorderNotify::OnRecording
                                    : &LSoundRecorderNotify::OnWaitingForLevel);
    return true;
  }
  sink.Reset();
  return false;
}

template <typename T>
bool LSoundRecorderTemplate<T>::Start(LSoundSink newSink,
                                      const char* deviceText,
                                      int32_t channel,
                                      int64_t maximumMs,
                                      LdB<signed char> startThreshold,
                                      int64_t silenceHoldMs,
                                      uint32_t newMode) {
  // The old run ends first, since its input.Close gives the rate back to the device named in
  // input.device.
  if (state != kIdle)
    Stop();
  input.device = ResolveRecordDevice(deviceText ? deviceText : "", channel);
  return Record(newSink, &maximumMs, &startThreshold, &silenceHoldMs, newMode);
}

template <typename T>
void LSoundRecorderTemplate<T>::Stop() {
  if (state == kIdle)
    return;
  StopAndWait();
  // Blocks drained at the end of Run do not move keptLength, so this margin decides how much of
  // them survives.
  keptLength += kStopKeepMs;
  const int64_t keptFrames = MsToFrames(keptLength, sink->GetRate());
  if (sink->GetFramesWritten() > keptFrames)
    sink->Truncate(keptFrames);
  sink.Reset();
  keptLength = 0;
  state = kIdle;
  Send(&LSoundRecorderNotify::OnRecordStopped);
}

template <typename T>
bool LSoundRecorderTemplate<T>::OpenInput(LSoundSink& work) {
  uint32_t code = input.Open(work);
  // If 48000 Hz is chosen for a 44100 Hz sink, a resampling sink made for 48000 goes in front of
  // it and the input is opened on that.
  if (code == kRecordErrorRateRefused) {
    const int32_t sinkRate = sink->GetRate();
    const int32_t rate = static_cast<int32_t>(ChooseInputSampleRate(input.device, sinkRate));
    work = rate != sinkRate ? CreateResampleSink(rate, sink, 0) : sink;
    code = input.Open(work);
  }
  error = code;
  return code == kRecordErrorNone;
}

template <typename T>
LdB<signed char> LSoundRecorderTemplate<T>::ChannelLevel(const float* block,
                                                         int64_t frames,
                                                         uint8_t channel) const {
  const float peak = ChannelPeak(channel, block, static_cast<uint64_t>(frames), input.channels);
  // Also keeps a zero peak out of the logarithm. A peak of 1.0 gives 0 dB, 0.5 gives -6.
  if (peak < kSilentPeak)
    return AsLevel(kLevelOff);
  int db = static_cast<int>(std::round(20.0 * std::log10(static_cast<double>(peak))));
  // 128 would wrap to -128, below the -127 that stands for no level.
  if (db == 128)
    db = kLevelOff;
  return AsLevel(db);
}

template <typename T>
LdB<signed char> LSoundRecorderTemplate<T>::BlockLevel(const float* block, int64_t frames) const {
  LdB<signed char> level = AsLevel(kLevelOff);
  for (uint8_t c = 0; c < 2 && c < input.channels; ++c)
    level = std::max(level, ChannelLevel(block, frames, c));
  return level;
}

template <typename T>
void LSoundRecorderTemplate<T>::KeepAsPrevious(const float* block, int64_t frames) {
  memcpy(previous_.get(), block, static_cast<size_t>(frames) * input.channels * sizeof(float));
  previousFrames_ = frames;
  previousKept_ = true;
}

template <typename T>
void LSoundRecorderTemplate<T>::HandleBlock(LSoundSink& work, float* block, int64_t frames) {
  const int64_t n = std::min(frames, kMaxWriteFrames);
  const uint8_t channels = input.channels;
  {
    LAutoLock hold(levelsLock_);
    for (uint8_t c = 0; c < levels.count && c < channels; ++c)
      levels.levels[c] = ChannelLevel(block, n, c);
  }
  const LdB<signed char> level = BlockLevel(block, n);
  if (state == kWaitingForLevel) {
    if (level >= startLevel) {
      const int64_t half = n / 2;
      // If the first half is already loud, the sound may have begun in the block before, so the
      // second half of that one is written first: of 4410 kept frames, the last 2205.
      if (previousKept_ && BlockLevel(block, half) >= startLevel) {
        const int64_t from = previousFrames_ / 2;
        work->Write(previous_.get() + from * channels, previousFrames_ - from);
      }
      work->Write(block, n);
      state = kRecording;
      stateChanged = 1;
    } else {
      KeepAsPrevious(block, n);
    }
  } else if (state == kRecording) {
    work->Write(block, n);
    const int64_t length = FramesToMs(work->GetFramesWritten(), work->GetRate());
    // With a hold of 1000 ms, 100 ms blocks and the last loud one ending at 5000 ms, quiet blocks
    // are kept up to 6000. The one ending at 6100 exceeds the hold, and the sink is cut to 6000
    // plus kTrimKeepMs.
    if (level >= stopLevel) {
      lastLoudLength = length;
      keptLength = length;
    } else if (length - lastLoudLength > silenceHold) {
      work->Truncate(MsToFrames(keptLength + kTrimKeepMs, work->GetRate()));
      state = kWaitingForLevel;
      KeepAsPrevious(block, n);
      stateChanged = 1;
    } else {
      keptLength = length;
    }
    // Only a flag, because Stop waits for this thread to end and so cannot run on it;
    // OnQueuedNotify calls it.
    if (maximumLength > 0 && length > maximumLength)
      maximumReached = 1;
  }
  lengthChanged = 1;
  Post();
}

template <typename T>
void LSoundRecorderTemplate<T>::Run() {
  LSoundSink work = sink;
  const bool opened = OpenInput(work);
  std::unique_ptr<float[]> block;
  if (opened) {
    previous_.reset(AllocFloatArray(input.samplesPerBlock));
    block.reset(AllocFloatArray(input.samplesPerBlock));
  }
  if (!opened || !previous_ || !block) {
    input.Close();
    // Idle before ready, as Record looks at state once it wakes.
    state = kIdle;
    Post();
    ready.Set();
    return;
  }
  previousKept_ = false;
  bool started;
  if (mode & kModeWaitForGo) {
    // Here ready means that the input is open and capture waits for go; in the other branch the
    // start of capture has already been tried.
    ready.Set();
    started = WaitFd(go, kWaitForever) == kWaitReady;
    if (started) {
      SetPriority(kPriorityHigh);
      started = input.Start() == coreaudio::kNoErr;
    }
  } else {
    SetPriority(kPriorityHigh);
    started = input.Start() == coreaudio::kNoErr;
    ready.Set();
  }

  // The first blocks of a level-triggered run are dropped, so they cannot set off the start level.
  int64_t settling = (mode & kModeRecordAtOnce) ? 0 : kSettleBlocks;
  int64_t frames = 0;
  while (started && input.ReadBlock(*this, block.get(), &frames, CaptureBlockRing::kFillWaitMs)) {
    if (settling > 0)
      --settling;
    else
      HandleBlock(work, block.get(), frames);
    ++blocksRead_;
  }

  input.Stop();
  // Takes the blocks captured before the stop. A time-out of 0 skips the wait, so a thread already
  // told to stop still gets them.
  if (state == kRecording) {
    while (input.ReadBlock(*this, block.get(), &frames, 0))
      work->Write(block.get(), std::min(frames, kMaxWriteFrames));
  }
  if (AutotrimOn())
    work->Truncate(MsToFrames(lastLoudLength + kTrimKeepMs, work->GetRate()));
  maximumReached = 0;
  lengthChanged = 0;
  state = kIdle;
  work.Reset();
  stateChanged = 1;
  Post();
  input.Close();
}

template <typename T>
void LSoundRecorderTemplate<T>::OnQueuedNotify() {
  // exchange takes a flag and clears it in one step, so one set meanwhile stays for the next
  // delivery. An error goes first and ends the run without OnRecordStopped.
  if (const uint32_t code = error.exchange(0)) {
    StopAndWait();
    sink.Reset();
    state = kIdle;
    keptLength = 0;
    target->OnRecordError(code, cookie);
    return;
  }
  if (maximumReached.exchange(0)) {
    Stop();
    return;
  }
  // The record thread marks a length change with every block: a state change that came with one
  // is told in the same delivery, or it would wait until the recording ends.
  if (lengthChanged.exchange(0)) {
    LSoundTime kept = keptLength;
    target->OnRecordedLength(&kept, cookie);
    // Copied so that the target runs without the lock and cannot hold up HandleBlock.
    LDBMultiChannel<LdB<signed char> > copy;
    {
      LAutoLock hold(levelsLock_);
      copy = levels;
    }
    target->OnRecordLevels(&copy, cookie);
  }
  if (stateChanged.exchange(0)) {
    if (state == kRecording)
      Send(&LSoundRecorderNotify::OnRecording);
    else if (state == kWaitingForLevel)
      Send(&LSoundRecorderNotify::OnWaitingForLevel);
  }
}

// The member definitions are in this .cpp, so another input type would need its own line here.
template class LSoundRecorderTemplate<LSoundRecordInput>;
