/*
 * Loops over a window of the inner source and scales the samples near both ends. The constructor
 * derives the window and fades from the sample rate; Read then works in rounds, finding the
 * current end, wrapping to the start when needed, and applying the fades to what it read. Read and
 * Seek share the inner source's position and inFadeIn, which must agree.
 */
#include "audio/playback/excerpt_stream.h"

#include <cstring>
#include <limits>

namespace {

constexpr int32_t kShortestWindowDivisor = 10;  // rate / 10: a tenth of a second at least
constexpr int32_t kFadeDivisor = 20;            // rate / 20: fades of a twentieth of a second

}  // namespace

ExcerptStream::ExcerptStream(const LSoundSource& source,
                             int64_t centreFrame,
                             int64_t shortestLength)
    : LFilterSource(source) {
  if (input_.GetStatus() != kSourceUsable)
    status_ = kSourceInputUnusable;
  const int64_t shortest = rate_ / kShortestWindowDivisor;
  length = shortest > shortestLength ? shortest : shortestLength;
  if (length < 1)
    length = 1;
  // Centre 5000 with length 400 starts at 4800. Centre 30 with length 100 would start at -20, so
  // it moves to 0 and keeps its full length.
  start = centreFrame - length / 2;
  if (start < 0)
    start = 0;
  fadeLength = rate_ / kFadeDivisor;
  // Rates below 20 Hz divide to 0; one frame keeps fadeStep finite.
  if (fadeLength < 1)
    fadeLength = 1;
  fadeOutStart = length - fadeLength + start;
  fadeStep = 1.0f / static_cast<float>(fadeLength);
  input_->Seek(start);
  inFadeIn = GetPosition() < fadeLength + start;
}

int64_t ExcerptStream::GetLength() {
  return std::numeric_limits<int64_t>::max();
}

int64_t ExcerptStream::WindowEnd() {
  int64_t end;
  // A very large requested length saturates here instead of wrapping to a negative end.
  if (__builtin_add_overflow(start, length, &end))
    end = std::numeric_limits<int64_t>::max();
  const int64_t innerLength = input_->GetLength();
  return innerLength < end ? innerLength : end;
}

void ExcerptStream::Seek(int64_t frame) {
  if (frame < start || frame >= WindowEnd())
    frame = start;
  input_->Seek(frame);
  inFadeIn = frame < start + fadeLength;
}

void ExcerptStream::Read(float* out, int64_t frames) {
  const uint32_t channels = channels_;
  while (frames > 0) {
    const int64_t end = WindowEnd();
    // Without this exit the chunk below would be zero or negative, and the loop would never
    // finish.
    if (end <= start) {
      // The window lies past the end of the inner source: nothing to play.
      memset(out, 0, static_cast<uint64_t>(frames) * channels * sizeof(float));
      return;
    }
    int64_t position = input_->GetPosition();
    if (position < start || position >= end) {
      input_->Seek(start);
      position = start;
      inFadeIn = true;
    }
    // The position is now inside the window, so the chunk is at least one frame and each round
    // advances.
    const int64_t chunk = end - position < frames ? end - position : frames;
    input_->Read(out, chunk);

    // The fade-out ends with the window, also where the inner source cuts the window short.
    const int64_t fadeOutBegin = end - fadeLength < fadeOutStart ? end - fadeLength : fadeOutStart;
    for (int64_t i = 0; i < chunk; ++i) {
      const int64_t frame = position + i;
      float gain = 1.0f;
      if (inFadeIn) {
        if (frame < start + fadeLength)
          gain = static_cast<float>(frame - start) * fadeStep;
        else
          inFadeIn = false;
      }
      if (frame >= fadeOutBegin) {
        // The last frame keeps one fadeStep of gain, 0.02 for a 50-frame fade; silence comes with
        // the next round's first frame.
        const float fadeOut = static_cast<float>(end - frame) * fadeStep;
        // In a shortened window the fades can overlap; the lower gain wins.
        if (fadeOut < gain)
          gain = fadeOut;
      }
      if (gain != 1.0f) {
        float* sample = out + static_cast<uint64_t>(i) * channels;
        for (uint32_t c = 0; c < channels; ++c)
          sample[c] *= gain;
      }
    }
    out += static_cast<uint64_t>(chunk) * channels;
    frames -= chunk;
  }
}
