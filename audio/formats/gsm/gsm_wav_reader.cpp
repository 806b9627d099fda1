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
  int64_t bytes = dataSize;
  if (dataSize >= kGrowingDataSize) {
    const int64_t size = FileSizeOf(fd_) - dataStart;
    bytes = size > 0 ? size : 0;
  }
  length = bytes / kGsmWavBlockBytes * kGsmWavBlockSamples;
}

void WavGsmReader::DecodeBlock(const uint8_t* bytes, float* out) {
  GsmFrame first;
  GsmFrame second;
  GsmUnpackWavBlock(bytes, &first, &second);
  GsmDecodeFrame(&decoder_, first, out);
  GsmDecodeFrame(&decoder_, second, out + kGsmFrameSamples);
}

LSoundSource CreateWavGsmReader(int fd, uint32_t dataSize, int32_t sampleRate) {
  return MakeSource<WavGsmReader>(fd, dataSize, sampleRate);
}
