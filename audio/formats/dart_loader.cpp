/*
 * Copies the payload of a dictation file behind a WAV header built in memory. LoadDartFile opens
 * and locks the input, creates and locks the output, writes the header from BuildDartWavHeader and
 * then copies block by block, reporting progress and checking for cancel before each block. One
 * result code gathers the outcome and decides at the end whether the output is removed.
 */
#include "audio/formats/dart_loader.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>

#include "audio/formats/format_bytes.h"
#include "core/files/fd_io.h"
#include "core/files/file_lock.h"
#include "core/text/containers.h"
#include "core/threads/wait_interface.h"

namespace {

constexpr int kLockTimeoutMs = 1000;
constexpr int64_t kCopyBytes = 32768;
constexpr double kOpenedProgress = 0.03;
constexpr double kCopyStartProgress = 0.1;

// Stores the low 16 bits and returns the place behind them; Put32 relies on the higher bits being
// dropped.
uint8_t* Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  return p + 2;
}
uint8_t* Put32(uint8_t* p, uint32_t v) {
  return Put16(Put16(p, v), v >> 16);
}
uint8_t* PutText(uint8_t* p, const char* text) {
  memcpy(p, text, 4);
  return p + 4;
}

}  // namespace

void BuildDartWavHeader(int64_t inputBytes, uint8_t* header) {
  const int64_t payload = inputBytes > kDartPayloadOffset ? inputBytes - kDartPayloadOffset : 0;
  // Sizes beyond 32 bits cannot be told; the reader of the WAV must then go by the file's size.
  const uint32_t dataBytes = payload > 0xFFFFFFFF - 70 ? 0xFFFFFFFF - 70 : uint32_t(payload);
  memset(header, 0, kDartWavHeaderBytes);
  uint8_t* p = PutText(header, "RIFF");
  // 70 is the 78-byte header less the 8 bytes of the RIFF id and size. The cap above keeps this
  // sum from wrapping past 32 bits.
  p = Put32(p, 70 + dataBytes);
  p = PutText(p, "WAVE");
  p = PutText(p, "fmt ");
  // 16 bytes of basic format, the 2-byte extra size and 32 extra bytes.
  p = Put32(p, 50);
  p = Put16(p, kTrueSpeechFormatTag);
  p = Put16(p, 1);     // channels
  p = Put32(p, 8000);  // rate
  p = Put32(p, 1067);  // average bytes per second
  p = Put16(p, 32);    // block align
  p = Put16(p, 1);     // bits per sample
  p = Put16(p, 32);    // extra bytes
  p = Put16(p, 1);
  p = Put16(p, 240);
  p += 28;
  p = PutText(p, "data");
  Put32(p, dataBytes);
}

int LoadDartFile(LWaitInterface* wait, const DartLoadRequest& request) {
  if (wait) {
    wait->SetStatusText(kDartLoadCaption, 0);
    wait->SetStatusText(request.input, 1);
    wait->SetProgress(0);
  }
  // Opened before the output, so a missing input leaves no new WAV behind and does not truncate an
  // old one.
  const int in = OpenForReading(request.input);
  if (in < 0)
    return 2;
  if (FlockWithRetry(in, LOCK_SH | LOCK_NB, kLockTimeoutMs) != 0) {
    close(in);
    return 2;
  }
  if (wait)
    wait->SetProgress(kOpenedProgress);
  const int64_t inputBytes = FileSizeOf(in);
  const int out = open(request.outputWav, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  bool ok = out >= 0 && inputBytes >= 0 && flock(out, LOCK_EX | LOCK_NB) == 0;
  uint8_t header[kDartWavHeaderBytes];
  BuildDartWavHeader(inputBytes, header);
  ok = ok && WriteFully(out, header, sizeof header);

  int result = ok ? 0 : 2;
  LArray<uint8_t> buffer(ok ? kCopyBytes : 0);
  double progress = kCopyStartProgress;
  const double step = inputBytes > 0 ? double(kCopyBytes) / double(inputBytes) : 0;
  for (int64_t offset = kDartPayloadOffset; ok;) {
    // Asked before the first block too, so an early cancel leaves just the 78-byte header.
    if (wait && wait->IsCancelled()) {
      result = 1;
      break;
    }
    if (wait)
      wait->SetProgress(progress);
    progress += step;
    const int64_t got = int64_t(ReadAt(in, offset, buffer.data, kCopyBytes));
    if (got > 0 && !WriteFully(out, buffer.data, uint64_t(got)))
      result = 2;
    offset += got;
    // A short block ends the copy. A payload of exactly 32768 bytes takes a second read that
    // returns 0.
    if (got < kCopyBytes || result != 0)
      break;
  }
  // Closing can report a write error that came late, which turns success into failure; a cancel
  // keeps its result.
  if (out >= 0 && close(out) != 0 && result == 0)
    result = 2;
  // A WAV that could not be written whole is not left for anyone to open.
  if (out >= 0 && result == 2)
    unlink(request.outputWav);
  close(in);
  return result;
}
