/*
 * Speed is changed by relabelling: the producer sees one rate, while the same frames enter a
 * resampler that takes them to be at another.
 */
#include "audio/codecs/speed_change_sink.h"

#include "audio/codecs/resample_sink.h"

namespace {

constexpr int32_t kNormalPercent = 100;
constexpr int32_t kLowRateLimitHz = 11025;
constexpr int32_t kLowBaseRateHz = 22050;
constexpr int32_t kBaseRateHz = 44100;

}  // namespace

SpeedChangeSink::SpeedChangeSink(int32_t rateHz, const LSoundSink& wrapped)
    : LSinkAdapter(rateHz, wrapped->GetChannels(), wrapped) {}

void SpeedChangeSink::Write(const float* in, int64_t frames) {
  if (!in || frames <= 0 || !AcceptsWrites())
    return;
  framesWritten_ += frames;
  wrapped_->Write(in, frames);
  TakeWrappedError();
}

void CreateSpeedChangeSink(int32_t percent, LSoundSink& sink) {
  if (percent == 0 || percent == kNormalPercent)
    return;
  if (percent < 0) {
    sink = LSoundSink();  // a failed null sink
    return;
  }
  const int32_t baseHz = sink->GetRate() <= kLowRateLimitHz ? kLowBaseRateHz : kBaseRateHz;
  // At 200 percent, 44100 becomes 22050, so a second from the producer counts as two. If the
  // result equals the sink's own rate, CreateResampleSink hands back that sink and nothing is
  // resampled.
  const int32_t playedHz = int32_t(int64_t(baseHz) * kNormalPercent / percent);
  LSoundSink resampled = CreateResampleSink(playedHz, sink, 0);
  sink = MakeSink<SpeedChangeSink>(baseHz, resampled);
}
