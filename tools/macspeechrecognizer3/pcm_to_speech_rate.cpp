/*
 * Mixes incoming audio to mono floats, then either converts them straight to 16-bit samples or
 * runs them through a polyphase filter when the rate differs from the target. Append queues frames
 * behind the filter's history and Drain filters as far as they reach. The buffer, read position
 * and accumulator persist between calls, so consecutive blocks at one rate join without a seam.
 */
#include "tools/macspeechrecognizer3/pcm_to_speech_rate.h"

#include <algorithm>
#include <cmath>

#include "audio/effects/resample_kernels.h"

namespace {

// Approximate ratios keep the phase count small for any input rate.
constexpr int32_t kApproximateMode = 1;
// Floats the kernels may load past a window's last tap.
constexpr int64_t kSlackFrames = 8;
constexpr int64_t kDrainBlockFrames = 4096;

int16_t ToPcm16(float sample) {
  // Clamping comes before the cast because converting an out-of-range float to int16_t is
  // undefined; 1.5 scales to about 49150 and becomes 32767.
  const float scaled = std::nearbyint(sample * 32767.0f);
  return static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

}  // namespace

void PcmToSpeechRate::Configure(int32_t rateHz) {
  rateHz_ = rateHz;
  count_ = 0;
  accumulator_ = 0;
  buffer_.clear();
  // At the target rate no filter is built, and Append and Flush both skip the filter path.
  if (rateHz == kSpeechRateHz)
    return;
  design_ = ResampleFilterDesign::For(rateHz, kSpeechRateHz, kApproximateMode);
  taps_.reset(new float[static_cast<size_t>(design_.phases * resample_kernels::TapsPerPhase(1))]);
  design_.FillTaps(taps_.get());
  resample_kernels::LayOutTaps(1, design_.phases, taps_.get());
  buffer_.assign(static_cast<size_t>(design_.tapCount + kSlackFrames), 0.0f);
  // The centre tap of the first output falls on the first input frame.
  readIndex_ = design_.tapCount - ResampleFilterDesign::CentreTap(design_.tapCount);
}

void PcmToSpeechRate::Append(const void* samples,
                             int64_t frameCount,
                             double rateHz,
                             bool isStereo,
                             bool isFloat,
                             std::vector<int16_t>* out) {
  const int32_t rate = static_cast<int32_t>(std::lround(rateHz));
  if (rate < 1 || frameCount < 1)
    return;
  if (rate != rateHz_) {
    // Flush must run before Configure, which clears the buffer and replaces the taps that the held
    // frames still need.
    Flush(out);
    Configure(rate);
  }
  const int channels = isStereo ? 2 : 1;
  work_.resize(static_cast<size_t>(frameCount));
  for (int64_t f = 0; f < frameCount; ++f) {
    float sum = 0.0f;
    for (int c = 0; c < channels; ++c) {
      const int64_t i = f * channels + c;
      sum += isFloat ? static_cast<const float*>(samples)[i]
                     : static_cast<const int16_t*>(samples)[i] / 32768.0f;
    }
    work_[static_cast<size_t>(f)] = sum / static_cast<float>(channels);
  }
  if (rate == kSpeechRateHz) {
    for (float sample : work_)
      out->push_back(ToPcm16(sample));
    return;
  }
  // The new frames go where the slack began; fresh slack follows them.
  const size_t end = static_cast<size_t>(design_.tapCount + count_);
  // Cuts off the old slack, whose zeros would otherwise sit between the earlier frames and the new
  // ones.
  buffer_.resize(end);
  buffer_.insert(buffer_.end(), work_.begin(), work_.end());
  buffer_.resize(buffer_.size() + kSlackFrames, 0.0f);
  count_ += frameCount;
  Drain(out);
}

void PcmToSpeechRate::Drain(std::vector<int16_t>* out) {
  resample_kernels::Cursor cursor{readIndex_, accumulator_};
  float block[kDrainBlockFrames];
  for (;;) {
    const int64_t done =
        resample_kernels::Filter(1, taps_.get(), buffer_.data(), count_, design_.phases,
                                 design_.step, &cursor, block, kDrainBlockFrames);
    for (int64_t i = 0; i < done; ++i)
      out->push_back(ToPcm16(block[i]));
    // A full block may mean more output is waiting, so only a short one ends the loop.
    if (done < kDrainBlockFrames)
      break;
  }
  // Drop the frames no later window needs.
  const int64_t taken = std::min(cursor.readIndex, count_);
  // Erasing from the front moves the history window along with the read position. If the cursor
  // stands past the queued frames, the excess is kept: position 105 with 100 frames drops 100 and
  // leaves 5.
  buffer_.erase(buffer_.begin(), buffer_.begin() + taken);
  count_ -= taken;
  readIndex_ = cursor.readIndex - taken;
  accumulator_ = cursor.accumulator;
}

void PcmToSpeechRate::Flush(std::vector<int16_t>* out) {
  if (rateHz_ != 0 && rateHz_ != kSpeechRateHz && count_ > 0) {
    // A filter length of silence lets the windows reach the last real frames.
    const std::vector<float> silence(static_cast<size_t>(design_.tapCount), 0.0f);
    const size_t end = static_cast<size_t>(design_.tapCount + count_);
    buffer_.resize(end);
    buffer_.insert(buffer_.end(), silence.begin(), silence.end());
    buffer_.resize(buffer_.size() + kSlackFrames, 0.0f);
    count_ += design_.tapCount;
    Drain(out);
  }
  // Zero matches no accepted rate, so the next Append configures anew.
  rateHz_ = 0;
}
