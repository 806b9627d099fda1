#include "image/codecs/run_packer.h"

#include "platform/check/check.h"

void RunPacker::Reset(uint64_t capacity) {
  output_.assign(capacity, 0);
  length_ = 0;
  fed_ = 0;
  runLength_ = 0;
}

void RunPacker::Put(uint8_t value) {
  ++fed_;
  if (runLength_ == 0) {
    runValue_ = value;
    runLength_ = 1;
    return;
  }
  if (value == runValue_) {
    if (++runLength_ == kMaxRun)
      Flush();
    return;
  }
  Flush();
  runValue_ = value;
  runLength_ = 1;
}

void RunPacker::Flush() {
  if (runLength_ == 0)
    return;
  // Values of 192 and above look like a count byte, so even a single one takes the counted form.
  if (runLength_ > 1 || runValue_ >= 0xC0)
    Write(static_cast<uint8_t>(0xC0 | runLength_));
  Write(runValue_);
  runLength_ = 0;
}

void RunPacker::Write(uint8_t byte) {
  // The caller sizes the output for the worst case; writing past it would corrupt memory.
  TARVEL_CHECK(length_ < output_.size());
  output_[length_++] = byte;
}
