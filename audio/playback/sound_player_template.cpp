#include "audio/playback/sound_player_template.h"

#include <pthread.h>

#include <limits>

#include "audio/effects/gain_limit_effect.h"
#include "audio/playback/sound_player_done_handler_thread.h"
#include "audio/playback/sound_player_llca.h"
#include "audio/stream/sound_time.h"
#include "core/text/short_string.h"
#include "platform/check/check.h"
#include "platform/runloop/run_loop.h"

namespace {

// Names the calling thread for debuggers (at most 15 characters are kept).
void NameCurrentThread(const char* name) {
  char shortName[16];
  CopyBounded(shortName, name, sizeof shortName);
  pthread_setname_np(pthread_self(), shortName);
}

}  // namespace

template <typename T>
LSoundPlayerTemplate<T>::ChainEdit::ChainEdit(LSoundPlayerTemplate& player) : player_(player) {
  CheckOwnerThread();
  TARVEL_CHECK(player_.chainEdit_ == nullptr);
  player_.mutex.Lock();
  player_.chainEdit_ = this;
  player_.lockedPosition = player_.source->GetPosition();
}

template <typename T>
LSoundPlayerTemplate<T>::ChainEdit::~ChainEdit() {
  if (!IsHeld())
    return;  // a stop released the lock already
  player_.chainEdit_ = nullptr;
  player_.mutex.Unlock();
}

template <typename T>
void LSoundPlayerTemplate<T>::CheckOwnerThread() {
  TARVEL_CHECK(runloop::IsMainThread());
}

template <typename T>
LSoundPlayerTemplate<T>::LSoundPlayerTemplate()
    : output(&dataAvailable, &fillEnded), target(this) {}

template <typename T>
LSoundPlayerTemplate<T>::~LSoundPlayerTemplate() {
  TARVEL_CHECK(chainEdit_ == nullptr);  // an edit must not outlive its player
  StopAndWait();
  DestroyNotify();  // late posts reach nothing
  output.Stop();
  source.Reset();
}

template <typename T>
void LSoundPlayerTemplate<T>::PauseBetweenPasses(int ms) {
  Sleep(ms);
}

template <typename T>
void LSoundPlayerTemplate<T>::WaitForDevice(int ms) {
  // The wait polls the pipe only; IsSet orders the device's reads before our next writes.
  if (WaitFd(static_cast<LPipePair>(consumed), ms) == kWaitReady)
    (void)consumed.IsSet();
  consumed.Reset();
}

template <typename T>
void LSoundPlayerTemplate<T>::StopPlayback() {
  CheckOwnerThread();
  if (chainEdit_) {
    chainEdit_ = nullptr;
    mutex.Unlock();
  }
  StopAndWait();
  output.Stop();
  source.Reset();
  crossfade.Clear();
  finished = false;
  stateChanged = false;
  if (playing) {
    playing = false;
    target->OnStopped(cookie);
  }
}

template <typename T>
void LSoundPlayerTemplate<T>::Stop() {
  StopPlayback();
}

template <typename T>
bool LSoundPlayerTemplate<T>::SetSource(LSoundSource& newSource, uint16_t mode) {
  StopPlayback();
  if (newSource.GetStatus() != kSourceUsable)
    return false;
  source = newSource;
  if (source.GetMaxAmplitude() > kLimitAmplitude) {
    GainLimitEffect limiter(kLimitAmplitude);
    limiter.CreateStream(source, source);
  }
  source = crossfade.Wrap(source);
  if (source.GetStatus() != kSourceUsable) {
    source.Reset();
    return false;
  }
  if (!output.Open(source, mode, this)) {
    source.Reset();
    return false;
  }
  fillEnded.Reset();
  Start(kPriorityNormal);
  if (!output.StartByMode()) {
    StopPlayback();  // not playing yet, so the owner hears nothing
    return false;
  }
  if (!playing) {
    playing = true;
    target->OnStarted(cookie);
  }
  return true;
}

template <typename T>
bool LSoundPlayerTemplate<T>::SetDevice(LSoundPlayDevice device) {
  StopPlayback();
  return output.SetDevice(device);
}

template <typename T>
void LSoundPlayerTemplate<T>::Seek(int64_t frame) {
  CheckOwnerThread();
  if (output.flags == 0 || chainEdit_)
    return;
  StopAndWait();
  source->Seek(frame);
  output.RefillAfterSeek();
  finished = false;
  stateChanged = false;
  LSoundTime positionMs = FramesToMs(source->GetPosition(), source.GetRate());
  target->OnPosition(&positionMs, cookie);
  Start(kPriorityNormal);
}

template <typename T>
int64_t LSoundPlayerTemplate<T>::DiscardBuffered(bool refill) {
  CheckOwnerThread();
  if (!chainEdit_ || !playing)
    return 0;
  // The render callback stays out from the note of what is kept to the refill.
  std::lock_guard<std::recursive_mutex> flush(output.mutex);
  output.KeepQueued();
  int64_t discarded = output.GetQueuedFrames() - output.ring.keptFrames;
  if (discarded < 0)
    discarded = 0;
  if (discarded > 0)
    source->Seek(source->GetPosition() - discarded);
  crossfade.SetActive(1);
  output.TruncateAndRefill(refill);
  return discarded;
}

template <typename T>
void LSoundPlayerTemplate<T>::OnQueuedNotify() {
  CheckOwnerThread();
  if (finished) {
    LSoundTime lengthMs = FramesToMs(output.source->GetLength(), output.source.GetRate());
    target->OnPosition(&lengthMs, cookie);
    if (finished)
      Stop();
    return;
  }
  if (!stateChanged)
    return;
  LSoundTime positionMs = FramesToMs(output.GetHeardPosition(), source.GetRate());
  target->OnPosition(&positionMs, cookie);
  if (stateChanged) {
    LDBMultiChannel<LdB<signed char> > levels;
    levels.count = std::atomic_ref<uint8_t>(output.levels.count).load(std::memory_order_relaxed);
    for (int c = 0; c < levels.count; ++c) {
      levels.levels[c] =
          std::atomic_ref<int8_t>(output.levels.levels[c]).load(std::memory_order_relaxed);
    }
    target->OnLevels(&levels, cookie);
  }
  stateChanged = false;
}

template <typename T>
void LSoundPlayerTemplate<T>::BoostFill(LSoundPlayerDoneHandlerThread<T>& doneHandler) {
  if (!fillBoosted) {
    SetPriority(kPriorityRealTime);
    fillBoosted = true;
  }
  if (doneBoosted) {
    doneHandler.SetPriority(kPriorityNormal);
    doneBoosted = false;
  }
}

template <typename T>
void LSoundPlayerTemplate<T>::BoostDoneHandler(LSoundPlayerDoneHandlerThread<T>& doneHandler) {
  if (!doneBoosted) {
    doneHandler.SetPriority(kPriorityRealTime);
    doneBoosted = true;
  }
  if (fillBoosted) {
    SetPriority(kPriorityNormal);
    fillBoosted = false;
  }
}

template <typename T>
bool LSoundPlayerTemplate<T>::FillLoop(LSoundPlayerDoneHandlerThread<T>& doneHandler) {
  for (;;) {
    mutex.Lock();
    int64_t remaining;
    int64_t n = kBlockFrames;
    if (!__builtin_sub_overflow(source->GetLength(), source->GetPosition(), &remaining))
      n = remaining < kBlockFrames ? remaining : kBlockFrames;

    if (n < 1) {
      const bool growing = source->IsGrowing();
      if (growing && !IsCancelled()) {
        BoostFill(doneHandler);
        // What the ring holds can be played while more arrives: a start that waits for data
        // starts on it rather than wait for the source to grow.
        if (output.HasQueuedBlock())
          dataAvailable.Set();
        // The source waits for more data on a handle of its own, without the lock, so that a
        // chain edit never waits for it.
        LSoundSource waiting = source;
        mutex.Unlock();
        waiting->Sleep(kGrowingWaitMs);
        PauseBetweenPasses(kPassPauseMs);
        continue;
      }
      if (IsCancelled()) {
        // A stopper clears the finished mark again once this thread has ended.
        mutex.Unlock();
        return !growing;
      }
      if (!output.HasQueuedBlock()) {
        mutex.Unlock();
        return true;
      }
      // The ring is draining: report, and wait for the device (without the lock). What it holds
      // is all there is to play, so a start that waits for data must not wait for more: when all
      // that was left went into the first fill, the device plays it and the fill can end.
      stateChanged = true;
      dataAvailable.Set();
      Post();
      mutex.Unlock();
      WaitForDevice(kConsumedWaitMs);
      PauseBetweenPasses(kPassPauseMs);
      continue;
    }

    if (!IsCancelled()) {
      if (!output.HasRoomForBlock()) {
        reportCount = 0;
        BoostDoneHandler(doneHandler);
        mutex.Unlock();
        WaitForDevice(kConsumedWaitMs);
        continue;
      }
      output.FillFromSource(n);
      dataAvailable.Set();
    }
    mutex.Unlock();
    PauseBetweenPasses(kPassPauseMs);
    if (IsCancelled())
      return false;
  }
}

template <typename T>
void LSoundPlayerTemplate<T>::Run() {
  NameCurrentThread("LSoundPlayer<T>");
  reportCount = 0;
  fillBoosted = false;
  doneBoosted = false;
  {
    LSoundPlayerDoneHandlerThread<T> doneHandler(this);
    doneHandler.Start(kPriorityNormal);
    if (!IsCancelled() && FillLoop(doneHandler)) {
      stateChanged = false;
      finished = true;
      Post();
    }
    fillEnded.Set();
    dataAvailable.Reset();
    doneHandler.StopAndWait();
  }
}

template <typename T>
void LSoundPlayerDoneHandlerThread<T>::Run() {
  NameCurrentThread("LSoundPlayerDoneHandlerThread<T>");
  LSoundPlayerTemplate<T>* player = player_;
  // Half of the ring's capacity in blocks.
  const int32_t halfRingBlocks =
      static_cast<int32_t>(player->output.ring.capacityFrames /
                           static_cast<int64_t>(LSoundPlayerTemplate<T>::kBlockFrames) / 2);
  while (!IsCancelled()) {
    if (player->IsCancelled())
      return;
    if (!player->output.HasConsumed())
      return;
    player->consumed.Set();
    player->stateChanged = true;
    player->Post();
    const int32_t seen = player->reportCount.fetch_add(1);
    if (seen > halfRingBlocks && !player->fillBoosted) {
      player->SetPriority(kPriorityRealTime);
      player->fillBoosted = true;
      if (player->doneBoosted) {
        SetPriority(kPriorityNormal);
        player->doneBoosted = false;
      }
    }
  }
}

template class LSoundPlayerTemplate<LSoundPlayerLLCA>;
template class LSoundPlayerDoneHandlerThread<LSoundPlayerLLCA>;
