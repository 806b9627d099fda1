/*
 * Serves 33-byte GSM frames as samples in fixed blocks; one decoder state carries over from each
 * block to the next.
 */
#include "audio/formats/gsm/gsm_file_reader.h"

#include "audio/formats/format_bytes.h"

GsmFileReader::GsmFileReader(int fd)
    : GsmBlockReader(fd, kRateHz, kMaxAmplitude, kGsmFrameSamples, kGsmFileFrameBytes, 0) {
  if (fd_ < 0) {
    status_ = kSourceCannotOpen;
    return;
  }
  const int64_t size = FileSizeOf(fd_);
  // Dividing first drops a partial frame: 65 bytes give 160.
  length = size > 0 ? size / kGsmFileFrameBytes * kGsmFrameSamples : 0;
}

void GsmFileReader::DecodeBlock(const uint8_t* bytes, float* out) {
  GsmFrame frame;
  GsmUnpackFileFrame(bytes, &frame);
  GsmDecodeFrame(&decoder_, frame, out);
}

LSoundSource OpenGsmFile(const char* path) {
  return MakeSource<GsmFileReader>(OpenForReading(path));
}
