#include "audio/cache/render_stream_to_sink.h"

#include <algorithm>
#include <chrono>

#include "audio/effects/gain_limit_effect.h"
#include "audio/effects/join_effect.h"
#include "audio/stream/conform_stream.h"
#include "audio/stream/sound_time.h"
#include "core/memory/memory.h"
#include "core/text/containers.h"
#include "core/text/short_string.h"
#include "core/text/text_shorten.h"
#include "core/threads/default_wait.h"
#include "core/time/time_text.h"
#include "platform/result/operation_result.h"

namespace {

// Joins fade over a tenth of the audio, at most 50 ms.
constexpr int64_t kJoinFractionDivisor = 10;
constexpr int32_t kJoinRateDivisor = 20;

// Counts blocks read, written and passes, and asks for cancellation at every 16th.
class CancelPoll {
 public:
  explicit CancelPoll(LWaitInterface& wait) : wait_(wait) {}
  // Advances the counter; true when it reached a multiple of 16 and the operation is cancelled.
  bool Tick() {
    ++count_;
    return AtCheck() && wait_.IsCancelled();
  }
  // Advances without asking (the end of a pass; asked at the start of the next one).
  void Advance() { ++count_; }
  bool AtCheck() const { return count_ % kRenderCancelCheckBlocks == 0; }
  bool Cancelled() { return wait_.IsCancelled(); }

 private:
  LWaitInterface& wait_;
  int64_t count_ = 0;
};

// Frames to read next from `source`, whose next frame is `position`, when copying it to its end:
// at most kRenderBlockFrames, 0 at the end. The length is asked anew each time, because a reader
// may learn its true length only while reading (an MP3 without a frame count).
int64_t NextReadFrames(LSoundSourceBase& source, int64_t position) {
  const int64_t left = source.GetLength() - position;
  return left <= 0 ? 0 : std::min(left, kRenderBlockFrames);
}

// Of `read` frames just read from `position`, those before the source's end as it stands now (a
// reader that found its end early shortens its length; the rest of the read is padding).
int64_t FramesBeforeEnd(LSoundSourceBase& source, int64_t position, int64_t read) {
  const int64_t kept = source.GetLength() - position;
  return kept < 0 ? 0 : std::min(kept, read);
}

}  // namespace

int RenderStreamToSink(LWaitInterface* waitOrNull, RenderStreamParams& params) {
  LDefaultWait defaultWait;
  LWaitInterface& wait = waitOrNull ? *waitOrNull : defaultWait;
  wait.SetStatusText(params.title ? params.title : "", 0);
  wait.SetStatusText(kRenderWaitText, 1);
  wait.SetProgress(0.0);

  if (wait.IsCancelled())
    return 1;
  LSoundSink& sink = params.sink;
  if (params.source.GetStatus() != kSourceUsable || sink->HasError())
    return 2;
  if (params.source->GetLength() - params.source->GetPosition() <= 0)
    return 0;

  LSoundSource source = params.source;
  const uint32_t channels = sink->GetChannels();
  ConformStream(sink->GetRate(), static_cast<int32_t>(channels), source);
  // After conforming, lengths count frames at the sink's rate.
  const int64_t frames = source->GetLength() - source->GetPosition();
  if (frames <= 0)
    return 0;
  if (params.clip && source.GetMaxAmplitude() > kMaxAmplitude16Bit) {
    GainLimitEffect limit(kMaxAmplitude16Bit);
    limit.CreateStream(source, source);
  }
  if (params.join) {
    const int32_t rate = source.GetRate();
    const int64_t ramp = rate < kJoinRateDivisor
                             ? 1
                             : std::min(frames / kJoinFractionDivisor,
                                        static_cast<int64_t>(rate / kJoinRateDivisor));
    JoinEffect joinEffect(params.secondSource, ramp);
    joinEffect.CreateStream(source, source);
  }
  if (source.GetStatus() != kSourceUsable)
    return 2;

  int64_t blocksPerPass = kRenderBlocksPerPass;
  LArray<float> buffer;
  buffer.data =
      AllocFloatArray(static_cast<uint64_t>(channels) * kRenderBlockFrames * kRenderBlocksPerPass);
  if (!buffer.data) {
    blocksPerPass = 1;
    buffer.data = AllocFloatArray(static_cast<uint64_t>(channels) * kRenderBlockFrames);
    if (!buffer.data)
      return 2;
  }
  const double step =
      static_cast<double>(blocksPerPass * kRenderBlockFrames) / static_cast<double>(frames);
  double progress = 0.0;

  CancelPoll poll(wait);
  // Where the next read starts, counted from the position at the start: stages report positions
  // of their own (a limiter's lags by its look-ahead), the frames read are what counts.
  int64_t position = source->GetPosition();
  int64_t blockFrames[kRenderBlocksPerPass];
  for (bool first = true, ended = false; !ended; first = false) {
    if (!first && poll.AtCheck() && poll.Cancelled())
      return 1;
    int64_t blocks = 0;
    for (; blocks < blocksPerPass && !ended; ++blocks) {
      const int64_t n = NextReadFrames(*source, position);
      ended = n == 0;
      if (ended)
        break;
      source->Read(buffer.data + blocks * kRenderBlockFrames * channels, n);
      if (source.GetStatus() != kSourceUsable)
        return 2;
      blockFrames[blocks] = FramesBeforeEnd(*source, position, n);
      ended = blockFrames[blocks] < n;
      position += n;
      if (poll.Tick())
        return 1;
    }
    for (int64_t b = 0; b < blocks; ++b) {
      sink->Write(buffer.data + b * kRenderBlockFrames * channels, blockFrames[b]);
      if (sink->HasError())
        return 2;
      if (poll.Tick())
        return 1;
    }
    progress += step;
    wait.SetProgress(std::min(progress, 1.0));
    poll.Advance();
  }
  return 0;
}

namespace {

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int RenderSoundToFile(LWaitInterface* waitOrNull, RenderSoundParams& params) {
  LDefaultWait defaultWait;
  LWaitInterface& wait = waitOrNull ? *waitOrNull : defaultWait;
  char name[LShortString::kSize];
  ShortenWithEllipsis(name, params.name ? params.name : "", kRenderNameChars, sizeof name);
  wait.SetStatusText(name, 0);
  wait.SetStatusText(kRenderWaitText, 1);

  LSoundSink& sink = params.sink;
  if (params.source.GetStatus() != kSourceUsable || sink->HasError())
    return kResultFailed;
  LSoundSource source = params.source;
  const uint8_t channels = sink->GetChannels();
  ConformStream(sink->GetRate(), channels, source);
  GainLimitEffect limit(kMaxAmplitude16Bit);
  limit.CreateStream(source, source);
  source->Seek(0);

  const bool knownLength = params.lengthMs > 0;
  if (knownLength)
    wait.EndIndeterminate();
  else
    wait.BeginIndeterminate();

  LArray<float> buffer;
  buffer.data = AllocFloatArray(static_cast<uint64_t>(channels) * kRenderBlockFrames);
  if (!buffer.data)
    return kResultFailed;
  int64_t lastStatusMs = 0;
  for (int64_t pass = 1;; ++pass) {
    if (pass % 2 == 0 && wait.IsCancelled())
      return kResultCancelled;
    const int64_t nowMs = SteadyMs();
    if (pass == 1 || nowMs - lastStatusMs > kRenderStatusIntervalMs) {
      lastStatusMs = nowMs;
      LShortString position;
      FormatTimeSeconds(FramesToMs(source->GetPosition(), source.GetRate()), position);
      LShortString status;
      status.Format(kRenderReadFormat, position.c_str(), name);
      wait.SetStatusText(status, 0);
    }
    const int64_t remaining = source->GetLength() - source->GetPosition();
    if (remaining > 0) {
      const int64_t n = std::min(remaining, kRenderBlockFrames);
      source->Read(buffer.data, n);
      sink->Write(buffer.data, n);
      if (sink->HasError())
        return kResultFailed;
      if (knownLength) {
        const double writtenMs =
            static_cast<double>(FramesToMs(sink->GetFramesWritten(), sink->GetRate()));
        wait.SetProgress(writtenMs / static_cast<double>(params.lengthMs));
      }
    } else if (source->IsGrowing()) {
      source->Sleep(kRenderGrowingSleepMs);
    } else {
      break;
    }
  }
  if (!knownLength)
    wait.EndIndeterminate();
  return kResultDone;
}
