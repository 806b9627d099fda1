/*
 * Plays A with B blended in at both edges: over the first F frames B's beginning fades out under A
 * fading in, and over the last F frames A fades out into B's ending. The output is as long as A,
 * with silence after it. Read picks head, middle or tail from counter_, and B is moved to its last
 * F frames before the tail.
 */
#include "audio/effects/edge_cross_fade_source.h"

#include <algorithm>
#include <cstring>

#include "audio/effects/stage_input.h"
#include "audio/stream/conform_stream.h"
#include "core/memory/memory.h"

LEdgeCrossFadeSource::LEdgeCrossFadeSource(const LSoundSource& a,
                                           const LSoundSource& b,
                                           int64_t fadeFrames)
    : LFilterSource(a,
                    StageFormatOf(a).rateHz,
                    StageFormatOf(a).channels,
                    StageFormatOf(a).maxAmplitude),
      second_(b),
      fadeFrames_(std::max<int64_t>(0, fadeFrames)) {
  if (IsInputUnusable(input_))
    status_ = kSourceInputUnusable;
  // B is read in A's format.
  ConformStream(rate_, channels_, second_);
  const uint64_t blockSamples = static_cast<uint64_t>(kBlockFrames) * channels_;
  bufferA_.reset(AllocFloatArray(blockSamples));
  bufferB_.reset(AllocFloatArray(blockSamples));
  if (fadeFrames_ > 0) {
    fadeIn_.reset(AllocFloatArray(static_cast<uint64_t>(fadeFrames_)));
    fadeOut_.reset(AllocFloatArray(static_cast<uint64_t>(fadeFrames_)));
  }
  // The fade arrays are only needed when F is above 0. Leaving here keeps the loop below from
  // writing through a null array.
  if (!bufferA_ || !bufferB_ || (fadeFrames_ > 0 && (!fadeIn_ || !fadeOut_))) {
    status_ = kSourceNoBuffer;
    return;
  }
  const float f = static_cast<float>(fadeFrames_);
  for (int64_t i = 0; i < fadeFrames_; ++i) {
    // The two weights of a frame add up to 1. With F = 4 the fade-in is 0, 0.25, 0.5, 0.75 and the
    // fade-out 1, 0.75, 0.5, 0.25.
    fadeIn_[i] = static_cast<float>(i) / f;
    fadeOut_[i] = 1.0f - static_cast<float>(i) / f;
  }
}

LEdgeCrossFadeSource::~LEdgeCrossFadeSource() = default;

// Advances both inputs by `frames`, which must not exceed kBlockFrames, the size of the buffers.
// The weights count frames, not samples, and the caller passes them already advanced to the
// current place in the fade.
void LEdgeCrossFadeSource::MixBlock(float* out,
                                    int64_t frames,
                                    const float* bWeight,
                                    const float* aWeight) {
  const uint32_t channels = channels_;
  input_->Read(bufferA_.get(), frames);
  second_->Read(bufferB_.get(), frames);
  for (int64_t i = 0; i < frames; ++i) {
    for (uint32_t c = 0; c < channels; ++c) {
      const int64_t s = i * channels + c;
      out[s] = bufferB_[s] * bWeight[i] + bufferA_[s] * aWeight[i];
    }
  }
}

void LEdgeCrossFadeSource::Read(float* out, int64_t frames) {
  const uint32_t channels = channels_;
  if (frames < 1)
    return;
  if (status_ == kSourceNoBuffer) {
    std::memset(out, 0, static_cast<uint64_t>(frames) * channels * sizeof(float));
    return;
  }
  const int64_t f = fadeFrames_;
  const int64_t lengthA = input_->GetLength();
  const int64_t lengthB = second_->GetLength();
  const int64_t tailStart = lengthA - f;  // E
  while (frames > 0) {
    int64_t n = 0;
    if (counter_ < f) {
      // Head: B fades out, A fades in.
      n = std::min({frames, f - counter_, kBlockFrames});
      MixBlock(out, n, fadeOut_.get() + counter_, fadeIn_.get() + counter_);
    } else if (counter_ < tailStart) {
      // Middle: A alone, up to the tail.
      n = std::min({frames, tailStart - counter_, kBlockFrames});
      // Puts B where the tail begins, so the tail can read on without a seek of its own.
      second_->Seek(lengthB - f);
      tailPositioned_ = true;
      input_->Read(out, n);
    } else {
      // Tail: A fades out into the last F frames of B.
      n = std::min({frames, lengthA - counter_, kBlockFrames});
      // A has been played to its end. With F = 0 this is reached straight after the middle, so the
      // missing fade arrays are never used.
      if (n <= 0)
        break;
      const int64_t into = counter_ - tailStart;
      // Seeks only when B is not already in place, as when the head runs straight into the tail
      // because A is shorter than 2F. With A of 1000 frames and F = 600 the tail starts at 400 but
      // is entered at 600, so `into` is 200.
      if (!tailPositioned_ || second_->GetPosition() != lengthB - f + into) {
        second_->Seek(lengthB - f + into);
        tailPositioned_ = true;
      }
      MixBlock(out, n, fadeIn_.get() + into, fadeOut_.get() + into);
    }
    out += n * channels;
    frames -= n;
    counter_ += n;
  }
  // Nothing more comes: the rest is silence.
  if (frames > 0)
    std::memset(out, 0, static_cast<uint64_t>(frames) * channels * sizeof(float));
}
