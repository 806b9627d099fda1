/*
 * Plays an input backwards with the input's own position as the only playback state. Read cuts a
 * request into blocks; ReadBlock steps the input back, reads forward into the buffer, copies the
 * frames out last first and steps back again. Seek and GetPosition mirror positions around the
 * input's length.
 */
#include "audio/effects/reverse_source.h"

#include "audio/effects/stage_input.h"
#include "core/memory/memory.h"
#include "platform/check/check.h"

#include <algorithm>
#include <cstring>

LReverseSource::LReverseSource(const LSoundSource& input)
    : LFilterSource(input,
                    StageFormatOf(input).rateHz,
                    StageFormatOf(input).channels,
                    StageFormatOf(input).maxAmplitude),
      buffer_(AllocFloatArray(static_cast<uint64_t>(kBlockFrames) * channels_)) {
  if (IsInputUnusable(input_))
    status_ = kSourceInputUnusable;
  if (!buffer_)
    status_ = kSourceNoBuffer;
}

LReverseSource::~LReverseSource() = default;

int64_t LReverseSource::GetPosition() {
  return input_->GetLength() - input_->GetPosition();
}

void LReverseSource::Seek(int64_t frame) {
  input_->Seek(input_->GetLength() - frame);
}

void LReverseSource::Read(float* out, int64_t frames) {
  while (frames > 0) {
    const int64_t n = std::min(frames, kBlockFrames);
    ReadBlock(out, n);
    out += n * channels_;
    frames -= n;
  }
}

void LReverseSource::ReadBlock(float* out, int64_t frames) {
  TARVEL_CHECK(frames <= kBlockFrames);  // the size of buffer_
  const uint32_t channels = channels_;
  const int64_t position = input_->GetPosition();
  const int64_t start = position - frames;
  int64_t count = frames;
  // Fewer frames than asked lie before the position: at position 3 with 10 frames asked, start is
  // -7 and count 3, read from frame 0.
  if (start < 0)
    count = std::max<int64_t>(0, position);
  if (!buffer_)
    count = 0;
  if (count > 0) {
    const int64_t from = std::max<int64_t>(0, start);
    input_->Seek(from);
    input_->Read(buffer_.get(), count);
    // The read moved the input forward by count; going back to from makes the next block end where
    // this one began.
    input_->Seek(from);
    for (int64_t i = 0; i < count; ++i) {
      std::memcpy(out + i * channels, buffer_.get() + (count - 1 - i) * channels,
                  channels * sizeof(float));
    }
  }
  std::memset(out + count * channels, 0,
              static_cast<uint64_t>(frames - count) * channels * sizeof(float));
}
