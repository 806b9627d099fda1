/*
 * Measures WAV-GSM data and decodes it one block at a time. The base class is given the block
 * sizes and the data start; the length is worked out again from the file size on each GetLength
 * call while the source is usable.
 */
#include "audio/formats/gsm/gsm_wav_reader.h"

#include "audio/formats/format_bytes.h"

WavGsmReader::WavGsmReader(int fd, uint32_t dataSize, int32_t sampleRate)
    : GsmBlockReader(fd,
                     sampleRate,
                     kMaxAmplitude,
                     kGsmWavBlockSamples,
                     kGsmWavBlockBytes,
                     CurrentOffset(fd)) {
  if (dataStart < 0) {
    dataStart = 0;
    status_ = kSourceCannotOpen;
    return;
  }
  if (dataSize < kGrowingDataSize)
    declaredBytes_ = dataSize;
  length = HeldLength();
}

int64_t WavGsmReader::HeldLength() const {
  // A header may claim more than the file holds (a cut-off copy, a wrong length field).
  int64_t bytes = FileSizeOf(fd_) - dataStart;
  if (declaredBytes_ >= 0 && declaredBytes_ < bytes)
    bytes = declaredBytes_;
  // Dividing first drops a partial block: 140 bytes give 2 blocks, 640 samples.
  return bytes > 0 ? bytes / kGsmWavBlockBytes * kGsmWavBlockSamples : 0;
}

int64_t WavGsmReader::GetLength() {
  if (status_ == kSourceUsable)
    length = HeldLength();
  return length;
}

void WavGsmReader::DecodeBlock(const uint8_t* bytes, float* out) {
  GsmFrame first;
  GsmFrame second;
  GsmUnpackWavBlock(bytes, &first, &second);
  // Both frames go through the same decoder state, so they must be decoded in stream order.
  GsmDecodeFrame(&decoder_, first, out);
  GsmDecodeFrame(&decoder_, second, out + kGsmFrameSamples);
}

LSoundSource CreateWavGsmReader(int fd, uint32_t dataSize, int32_t sampleRate) {
  return MakeSource<WavGsmReader>(fd, dataSize, sampleRate);
}
