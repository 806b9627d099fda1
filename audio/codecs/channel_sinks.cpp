/*
 * Mixes blocks of interleaved float frames from one channel layout to another and passes them on
 * to a wrapped sink. The base class's Write does the checks, the counting and the error transfer,
 * while each subclass supplies only the arithmetic in Mix. CreateChannelSink picks the subclass
 * from the pair of channel counts.
 */
#include "audio/codecs/channel_sinks.h"

namespace {

constexpr float kHalf = 0.5f;

}  // namespace

// The sink presents the producer's channel count, but the buffer is sized by the wrapped sink's
// count because Mix fills it with output frames.
LChannelSink::LChannelSink(uint8_t inputChannels, const LSoundSink& wrapped)
    : LSinkAdapter(wrapped->GetRate(), inputChannels, wrapped),
      buffer_(uint64_t(kBlockFrames) * wrapped->GetChannels()) {}

void LChannelSink::Write(const float* in, int64_t frames) {
  if (!in || frames <= 0 || !AcceptsWrites())
    return;
  if (frames > kBlockFrames) {
    error_ = 1;  // more than the buffer holds: nothing is written, and the loss shows
    return;
  }
  Mix(in, buffer_.data, frames);
  // Mixing keeps the number of frames, so the input count is also the count handed to the wrapped
  // sink.
  framesWritten_ += frames;
  wrapped_->Write(buffer_.data, frames);
  TakeWrappedError();
}

void DownmixStereoToMonoSink::Mix(const float* in, float* out, int64_t frames) const {
  for (int64_t i = 0; i < frames; ++i)
    out[i] = (in[2 * i] + in[2 * i + 1]) * kHalf;
}

void UpmixMonoToStereoSink::Mix(const float* in, float* out, int64_t frames) const {
  for (int64_t i = 0; i < frames; ++i)
    out[2 * i] = out[2 * i + 1] = in[i];
}

void UpmixStereoTo4Sink::Mix(const float* in, float* out, int64_t frames) const {
  for (int64_t i = 0; i < frames; ++i) {
    out[4 * i] = out[4 * i + 2] = in[2 * i];
    out[4 * i + 1] = out[4 * i + 3] = in[2 * i + 1];
  }
}

void UpmixStereoTo51Sink::Mix(const float* in, float* out, int64_t frames) const {
  for (int64_t i = 0; i < frames; ++i) {
    const float left = in[2 * i];
    float* frame = out + 6 * i;
    frame[0] = left;
    frame[1] = in[2 * i + 1];
    // The right sample goes to channel 1 only; the other four repeat the left one.
    frame[2] = frame[3] = frame[4] = frame[5] = left;
  }
}

void Downmix51ToStereoSink::Mix(const float* in, float* out, int64_t frames) const {
  for (int64_t i = 0; i < frames; ++i) {
    const float* c = in + 6 * i;
    // With all six inputs at 1.0 this gives 1 + 0.708 x 2 + 0.5, about 2.92, so the result can go
    // well past full scale.
    out[2 * i] = c[0] + kMinus3Db * (c[2] + c[4]) + kHalf * c[3];
    out[2 * i + 1] = c[1] + kMinus3Db * (c[2] + c[5]) + kHalf * c[3];
  }
}

void Downmix71ToStereoSink::Mix(const float* in, float* out, int64_t frames) const {
  for (int64_t i = 0; i < frames; ++i) {
    const float* c = in + 8 * i;
    // All eight inputs at 1.0 give about 3.42.
    out[2 * i] = c[0] + kMinus3Db * (c[2] + c[4]) + kHalf * (c[3] + c[6]);
    out[2 * i + 1] = c[1] + kMinus3Db * (c[2] + c[5]) + kHalf * (c[3] + c[7]);
  }
}

LSoundSink CreateChannelSink(const LSoundSink& sink, uint8_t channels) {
  const uint8_t out = sink->GetChannels();
  if (out == channels)
    return sink;
  // Stays null when no pair matches. Pairs are not combined: 6 -> 1 is refused although 6 -> 2 and
  // 2 -> 1 both exist.
  LSoundSinkBase* adapter = nullptr;
  if (channels == 2 && out == 1)
    adapter = new DownmixStereoToMonoSink(sink);
  else if (channels == 1 && out == 2)
    adapter = new UpmixMonoToStereoSink(sink);
  else if (channels == 2 && out == 4)
    adapter = new UpmixStereoTo4Sink(sink);
  else if (channels == 2 && out == 6)
    adapter = new UpmixStereoTo51Sink(sink);
  else if (channels == 6 && out == 2)
    adapter = new Downmix51ToStereoSink(sink);
  else if (channels == 8 && out == 2)
    adapter = new Downmix71ToStereoSink(sink);
  if (!adapter)
    return LSoundSink();  // a failed null sink
  return LSoundSink::Adopt(adapter);
}
