/*
 * Gathers samples into blocks of 320, encodes each as two GSM frames and stores the 65 packed
 * bytes behind a WAV header. Samples that do not fill a block wait in a buffer until a later write
 * or destruction completes it. Blocks must be encoded in stream order, since one encoder state
 * runs through them all.
 */
#include "audio/formats/gsm/gsm_file_writer.h"

#include <cstring>

#include "audio/formats/format_bytes.h"
#include "audio/formats/wav_header.h"

namespace {

constexpr uint32_t kFmtChunkBytes = 20;
constexpr uint16_t kExtraBytes = 2;
// 48 header bytes less the 8 of the RIFF tag and size.
constexpr uint32_t kRiffSizeBeyondData = 40;  // header bytes after the RIFF size, up to the data
constexpr uint32_t kProvisionalRiffSize = 0xFFFFFFFFu;

}  // namespace

GsmFileWriter::GsmFileWriter(const char* path, int32_t sampleRate)
    : BlockWavFileSink(path, sampleRate) {
  if (IsOpen())
    WriteHeader(false);
}

GsmFileWriter::~GsmFileWriter() {
  // Zeros fill the last block, so 100 samples are stored as 320.
  if (pendingCount > 0) {
    memset(pending + pendingCount, 0, sizeof(float) * uint64_t(kGsmWavBlockSamples - pendingCount));
    WriteBlock(pending);
    pendingCount = 0;
  }
  // Runs after the last block so the final sizes include it, and while this class's WriteHeader
  // override can still be reached.
  FinishFile();
}

void GsmFileWriter::Write(const float* in, int64_t frames) {
  if (frames <= 0)
    return;
  framesWritten_ += frames;
  if (pendingCount > 0) {
    const int64_t room = kGsmWavBlockSamples - pendingCount;
    const int64_t n = frames < room ? frames : room;
    memcpy(pending + pendingCount, in, sizeof(float) * uint64_t(n));
    pendingCount += n;
    in += n;
    frames -= n;
    if (pendingCount < kGsmWavBlockSamples)
      return;
    WriteBlock(pending);
    pendingCount = 0;
  }
  // Whole blocks are encoded straight from the caller's memory, which is possible only once the
  // buffer is empty.
  while (frames >= kGsmWavBlockSamples) {
    WriteBlock(in);
    in += kGsmWavBlockSamples;
    frames -= kGsmWavBlockSamples;
  }
  // Fewer than 320 samples remain, so they fit and the buffer is never left full.
  memcpy(pending, in, sizeof(float) * uint64_t(frames));
  pendingCount = frames;
}

void GsmFileWriter::WriteBlock(const float* samples) {
  GsmFrame first;
  GsmFrame second;
  GsmEncodeFrame(&encoder_, samples, &first);
  GsmEncodeFrame(&encoder_, samples + kGsmFrameSamples, &second);
  uint8_t block[kGsmWavBlockBytes];
  GsmPackWavBlock(first, second, block);
  StoreData(block, sizeof block);
}

void GsmFileWriter::WriteHeader(bool final) {
  const uint32_t riffSize =
      final ? uint32_t(DataBytes() + kRiffSizeBeyondData) : kProvisionalRiffSize;
  // Provisionally 0xFFFFFFFF - 40 = 0xFFFFFFD7.
  const uint32_t dataSize = riffSize - kRiffSizeBeyondData;
  uint8_t h[kHeaderBytes];
  memcpy(h, "RIFF", 4);
  StoreLE32(h + 4, riffSize);
  memcpy(h + 8, "WAVEfmt ", 8);
  StoreLE32(h + 16, kFmtChunkBytes);
  StoreLE16(h + 20, kWaveTagGsm610);
  StoreLE16(h + 22, channels_);
  StoreLE32(h + 24, uint32_t(rate_));
  // The 64-bit product avoids overflow; 8000 Hz gives 8000 * 65 / 320 = 1625 bytes per second.
  StoreLE32(h + 28, uint32_t(int64_t(rate_) * kGsmWavBlockBytes / kGsmWavBlockSamples));
  StoreLE16(h + 32, kGsmWavBlockBytes);
  StoreLE16(h + 34, 0);
  StoreLE16(h + 36, kExtraBytes);
  StoreLE16(h + 38, kGsmWavBlockSamples);
  memcpy(h + 40, "data", 4);
  StoreLE32(h + 44, dataSize);
  (void)Store(h, sizeof h);  // a failure sets the error flag
}

LSoundSink CreateGsmFileWriter(const char* path, int32_t sampleRate) {
  return MakeSink<GsmFileWriter>(path, sampleRate);
}
