/*
 * Runs a speech encoder process and splits its output by size alone, since all frames of a mode
 * are equally long. Start fixes that size in frameBytes_; whichever reader gets the first packet
 * also drops the file header, once per run.
 */
#include "audio/processes/amr_encoder_process.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// A frame covers 160 samples, or 20 ms: at 12200 bit/s that is 244 bits, rounded up to 31 bytes,
// plus the header byte gives 32.
constexpr AmrMode kModes[] = {
    {4750, "MR475", 0, 13},  {5150, "MR515", 1, 14},  {5900, "MR59", 2, 16},
    {6700, "MR67", 3, 18},   {7400, "MR74", 4, 20},   {7950, "MR795", 5, 21},
    {10200, "MR102", 6, 27}, {12200, "MR122", 7, 32},
};
constexpr size_t kDefaultMode = 4;

}  // namespace

const AmrMode& AmrEncoderProcess::ModeForBitRate(int bitRate) {
  // Only an exact rate matches: 12000 gives MR74, not the nearby MR122.
  for (const AmrMode& mode : kModes)
    if (mode.bitRate == bitRate)
      return mode;
  return kModes[kDefaultMode];
}

bool AmrEncoderProcess::Start(int bitRate) {
  const AmrMode& mode = ModeForBitRate(bitRate);
  modeIndex_ = mode.index;
  frameBytes_ = static_cast<size_t>(mode.frameBytes);
  headerRead_ = false;
  LCommandArgs arguments;
  arguments.Add(mode.word);
  arguments.Add("-");
  arguments.Add("-");
  return StartTool(kToolName, arguments);
}

size_t AmrEncoderProcess::MakeHeader(uint8_t* out) const {
  memset(out, 0, kCodecHeaderBytes);
  return 0;
}

bool AmrEncoderProcess::SkipFileHeader() {
  if (headerRead_)
    return true;
  uint8_t header[kFileHeaderBytes];
  if (ReadFully(header, sizeof header) != sizeof header) {
    ClosePipes();
    return false;
  }
  headerRead_ = true;
  return true;
}

size_t AmrEncoderProcess::ReadPacket(uint8_t* out, size_t capacity) {
  if (readFd_ < 0 || capacity < frameBytes_)
    return 0;
  // The first packet waits for the header and a frame together, 6 + 20 = 26 bytes for MR74, so
  // that skipping the header does not block.
  size_t needed = frameBytes_ + (headerRead_ ? 0 : kFileHeaderBytes);
  if (BytesAvailable() < needed)
    return 0;
  if (!SkipFileHeader())
    return 0;
  ssize_t n;
  do {
    n = read(readFd_, out, frameBytes_);
  } while (n < 0 && errno == EINTR);
  if (n > 0)
    return static_cast<size_t>(n);
  ClosePipes();
  return 0;
}

size_t AmrEncoderProcess::ReadPacketBlocking(uint8_t* out, size_t capacity) {
  if (readFd_ < 0 || capacity < frameBytes_)
    return 0;
  if (!SkipFileHeader())
    return 0;
  // A partial frame at the end of the output is dropped.
  return ReadFully(out, frameBytes_) == frameBytes_ ? frameBytes_ : 0;
}
