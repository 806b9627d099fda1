/*
 * Changes the sample rate of a stream on its way to the wrapped sink. Write appends frames to an
 * input buffer, the filter loop computes output as far as the buffered input allows, and the
 * unused frames move to the front as history for the next round. The position is kept as a buffer
 * index plus a phase, so it carries over between writes of different sizes. Flushing sends zeros
 * down the same path to bring out the last frames.
 */
#include "audio/codecs/resample_sink.h"

#include <cstring>

#include "audio/effects/resample_filter.h"
#include "core/memory/memory.h"

namespace {

constexpr int64_t kMsPerSecond = 1000;

// The resample stage's design at 15 taps. So few taps cut the sinc's main lobe short when the rate
// falls a lot (44100 to 8000 Hz would lose a tenth of the level), so each phase is scaled to a gain
// of exactly 1 at 0 Hz.
void FillTaps(ResampleFilterDesign design, float* taps) {
  // Ratios beyond 21:1 would leave the margin below zero; keep half of the output's band instead.
  if (design.cutoff <= 0.0)
    design.cutoff = 0.5 * double(design.phases) / double(design.step);
  double phaseTaps[ResampleSink::kTaps];
  for (int64_t r = 0; r < design.phases; ++r) {
    design.PhaseTaps(r, ResampleSink::kTaps, phaseTaps);
    double sum = 0.0;
    for (double tap : phaseTaps)
      sum += tap;
    for (int64_t j = 0; j < ResampleSink::kTaps; ++j)
      taps[r * ResampleSink::kTaps + j] = float(sum != 0.0 ? phaseTaps[j] / sum : phaseTaps[j]);
  }
}

// `frames` at `fromHz` as frames at `toHz`, through whole milliseconds.
int64_t ConvertThroughMs(int64_t frames, int64_t fromHz, int64_t toHz) {
  // Whole seconds and the remainder are converted apart, which keeps the products small for long
  // streams. 66150 frames at 44100 Hz are 1000 + 500 ms, which is 12000 frames at 8000 Hz.
  const int64_t ms = frames / fromHz * kMsPerSecond + frames % fromHz * kMsPerSecond / fromHz;
  return ms / kMsPerSecond * toHz + ms % kMsPerSecond * toHz / kMsPerSecond;
}

}  // namespace

ResampleSink::ResampleSink(int32_t rateHz, const LSoundSink& wrapped, int32_t mode)
    : LSinkAdapter(rateHz, wrapped->GetChannels(), wrapped) {
  const int32_t outRateHz = wrapped->GetRate();
  // Both rates serve as divisors further on. Returning here leaves the buffers null, which the
  // other methods test before they filter.
  if (rateHz < 1 || outRateHz < 1) {
    error_ = 1;
    return;
  }
  const ResampleFilterDesign design = ResampleFilterDesign::For(rateHz, outRateHz, mode);
  phases_ = design.phases;
  step_ = design.step;
  taps_.reset(AllocFloatArray(uint64_t(phases_) * kTaps));
  input_.reset(AllocFloatArray(uint64_t(kInputFrames) * channels_));
  output_.reset(AllocFloatArray(uint64_t(kBlockFrames) * channels_));
  if (!taps_ || !input_ || !output_) {
    error_ = 1;
    return;
  }
  FillTaps(design, taps_.get());
  // The wrapped sink may already hold frames, so this count starts at their equivalent in the
  // input rate.
  framesWritten_ = ConvertThroughMs(wrapped->GetFramesWritten(), outRateHz, rateHz);
  Restart();
}

ResampleSink::~ResampleSink() {
  if (!finished_)
    FlushTail();
}

void ResampleSink::Restart() {
  phase_ = 0;
  skipFrames_ = 0;
  outputFrames_ = 0;
  // Seven zero frames put the first real frame at index 7, the middle of the 15 taps.
  inputFrames_ = kLeadFrames;
  memset(input_.get(), 0, sizeof(float) * uint64_t(kLeadFrames) * channels_);
}

void ResampleSink::Write(const float* in, int64_t frames) {
  if (!in || frames <= 0 || !AcceptsWrites())
    return;
  if (!taps_ || !input_ || !output_) {
    error_ = 1;
    return;
  }
  framesWritten_ += frames;
  Append(in, frames);
}

void ResampleSink::Append(const float* in, int64_t frames) {
  while (frames > 0) {
    if (skipFrames_ > 0) {
      const int64_t skip = frames < skipFrames_ ? frames : skipFrames_;
      skipFrames_ -= skip;
      frames -= skip;
      if (in)
        in += skip * channels_;
      continue;
    }
    // Process leaves at most 15 frames behind, so there is room for a block each time and the loop
    // moves on.
    const int64_t room = kInputFrames - inputFrames_;
    const int64_t n = frames < room ? frames : room;
    float* to = input_.get() + inputFrames_ * channels_;
    const uint64_t bytes = sizeof(float) * uint64_t(n) * channels_;
    if (in) {
      memcpy(to, in, bytes);
      in += n * channels_;
    } else {
      memset(to, 0, bytes);
    }
    inputFrames_ += n;
    frames -= n;
    Process();
  }
}

void ResampleSink::Process() {
  const int64_t channels = channels_;
  int64_t p = 0;
  while (p < inputFrames_ - kTaps) {
    if (outputFrames_ == kBlockFrames)
      PassOutput();
    const float* taps = taps_.get() + phase_ * kTaps;
    const float* frame = input_.get() + p * channels;
    float* out = output_.get() + outputFrames_ * channels;
    for (int64_t c = 0; c < channels; ++c) {
      float sum = 0.0f;
      for (int64_t k = 0; k < kTaps; ++k)
        sum += taps[k] * frame[k * channels + c];
      out[c] = sum;
    }
    ++outputFrames_;
    // With 320 phases and a step of 441 (44100 to 32000 Hz), phase 0 becomes 441, one frame on at
    // phase 121; then 562, one frame on at 242; then 683, two frames on at 43.
    phase_ += step_;
    p += phase_ / phases_;
    phase_ %= phases_;
  }
  PassOutput();
  // A large step can end past the buffer: with 16 frames buffered and p at 20, the next 4 input
  // frames are skipped.
  if (p >= inputFrames_) {
    skipFrames_ = p - inputFrames_;
    inputFrames_ = 0;
  } else {
    memmove(input_.get(), input_.get() + p * channels,
            sizeof(float) * uint64_t(inputFrames_ - p) * channels);
    inputFrames_ -= p;
  }
}

void ResampleSink::PassOutput() {
  if (outputFrames_ == 0)
    return;
  wrapped_->Write(output_.get(), outputFrames_);
  outputFrames_ = 0;
  TakeWrappedError();
}

void ResampleSink::FlushTail() {
  // For n frames written since the restart, 7 leading zeros and these 8 make n + 15 in all. The
  // filter loop stops 15 short of the end, so output positions cover exactly the n frames.
  if (taps_ && input_.get() && output_.get())
    Append(nullptr, kFlushFrames);
}

void ResampleSink::Truncate(int64_t frames) {
  if (finished_ || frames > framesWritten_ || !taps_ || !input_ || !output_)
    return;
  // Comes before the cut, so that the wrapped sink has received the frames up to the old end when
  // it is asked to shorten.
  FlushTail();
  framesWritten_ = frames > 0 ? frames : 0;
  const int64_t n = framesWritten_;
  // This is n x L / M, split to keep the product small: 44100 frames at 320 / 441 are 100 whole
  // steps, or 32000 frames.
  wrapped_->Truncate(n / step_ * phases_ + n % step_ * phases_ / step_);
  TakeWrappedError();
  // The history and the phase belong to the stream before the cut, so filtering begins again from
  // zeros.
  Restart();
}

LSoundSink CreateResampleSink(int32_t rateHz, const LSoundSink& sink, int32_t mode) {
  if (sink->GetRate() == rateHz)
    return sink;
  return MakeSink<ResampleSink>(rateHz, sink, mode);
}
