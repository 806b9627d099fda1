/*
 * Turns the 512-byte blocks of one input file into raw samples on disk. DecodeFile loops over
 * ReadBlock and DecodeBlock, which hand over through member fields: ReadBlock fills the payload,
 * mode and frame count, and DecodeBlock cuts the payload into frames for frameDecoder. A frame may
 * start in one block and end in the next, so blocks must be decoded in file order. An object
 * serves one file, since its block index and flags are not reset.
 */
#include "audio/formats/ds2/ds2_file_decoder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "audio/formats/format_bytes.h"
#include "core/files/fd_io.h"
#include "core/threads/wait_interface.h"

namespace {

constexpr char kPlainMarker[] = "ds2";
constexpr char kEncryptedMarker[] = "enc";
// Positions of the two fields in the block header as the file stores it.
constexpr int32_t kFrameCountByte = 2;
constexpr int32_t kModeByte = 4;

// Exchanges the bytes of each 16-bit word.
void SwapPairs(uint8_t* bytes, int32_t count) {
  for (int32_t i = 0; i + 1 < count; i += 2)
    std::swap(bytes[i], bytes[i + 1]);
}

}  // namespace

int Ds2FileDecoder::DecodeFile(LWaitInterface* wait,
                               const char* inputPath,
                               const char* outputPath) {
  const int in = open(inputPath, O_RDONLY | O_CLOEXEC);
  int out = open(outputPath, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // The lock does not wait: if it is held elsewhere, the output counts as not opened and the
  // result is 0.
  if (out >= 0 && flock(out, LOCK_EX | LOCK_NB) != 0) {
    close(out);
    out = -1;
  }
  const int64_t size = in >= 0 ? FileSizeOf(in) : -1;
  int32_t count = 0;
  // A positive size also keeps the progress division below defined.
  if (in >= 0 && out >= 0 && size > 0 && !(wait && wait->IsCancelled())) {
    for (;;) {
      if (!ReadBlock(in))
        break;
      if (wait)
        wait->SetProgress(double(CurrentOffset(in)) / double(size));
      if (!DecodeBlock(out))
        break;
      ++count;
      if (wait && wait->IsCancelled())
        break;
    }
  }
  if (encrypted && wait)
    wait->ReportMessage(kEncryptedText);
  if (in >= 0)
    close(in);
  if (out >= 0 && close(out) != 0)
    writeFailed_ = true;
  if (out < 0 || writeFailed_)
    return 0;
  // The header blocks were counted too; with no header block nothing was decoded.
  const int32_t audioBlocks = count - std::max(headerBlocks, 0);
  // With 3 header blocks and 2 audio blocks, count is 5 and the result 2. A refused marker stops
  // at count 0, so the difference can be negative.
  return audioBlocks > 0 ? audioBlocks : 0;
}

bool Ds2FileDecoder::ReadBlock(int fd) {
  const int32_t index = blockIndex++;
  if (index == 0) {
    uint8_t start[1 + kMarkerBytes];
    if (ReadFully(fd, start, sizeof start) != int64_t(sizeof start))
      return false;
    headerBlocks = int8_t(start[0]);
    // 4 bytes were read, so skipping 508 more lands on block 1.
    lseek(fd, blockSize - int32_t(sizeof start), SEEK_CUR);
    if (memcmp(start + 1, kPlainMarker, kMarkerBytes) == 0)
      return true;
    if (memcmp(start + 1, kEncryptedMarker, kMarkerBytes) == 0)
      encrypted = true;
    return false;
  }
  // Seeking past the end succeeds, so missing header blocks are noticed only when the first audio
  // block reads short.
  if (index < headerBlocks) {
    lseek(fd, blockSize, SEEK_CUR);
    return true;
  }
  if (ReadFully(fd, blockHeader, size_t(blockHeaderSize)) != blockHeaderSize)
    return false;
  // Both fields are taken before the swap, which moves them to bytes 3 and 5. As a signed byte, a
  // count of 0x80 or more is negative.
  frameCount = int8_t(blockHeader[kFrameCountByte]);
  mode = int8_t(blockHeader[kModeByte]);
  SwapPairs(blockHeader, blockHeaderSize);
  if (ReadFully(fd, payload, size_t(payloadSize)) != payloadSize)
    return false;
  SwapPairs(payload, payloadSize);
  return true;
}

bool Ds2FileDecoder::WriteFrame(int outFd) {
  const int32_t samples = frameDecoder.GetOutputSamples();
  const int16_t* frame = frameDecoder.GetOutput();
  uint8_t bytes[2 * kDs2MaxFrameSamples];
  for (int32_t i = 0; i < samples; ++i) {
    bytes[2 * i] = uint8_t(uint16_t(frame[i]));
    bytes[2 * i + 1] = uint8_t(uint16_t(frame[i]) >> 8);
  }
  if (!WriteFully(outFd, bytes, size_t(2 * samples)))
    writeFailed_ = true;
  return !writeFailed_;
}

bool Ds2FileDecoder::DecodeAndWrite(int outFd, int32_t offset, int32_t length) {
  // The count tells a finished frame from a stored piece; only a finished one has new output to
  // write.
  const int32_t before = frameDecoder.GetFramesDecoded();
  if (!frameDecoder.DecodeFrame(payload + offset, length))
    return true;  // a piece that does not fit is left out
  return frameDecoder.GetFramesDecoded() == before || WriteFrame(outFd);
}

bool Ds2FileDecoder::DecodeBlock(int outFd) {
  if (blockIndex - 1 < headerBlocks)
    return true;
  // A new mode drops a frame that the previous block began.
  if (!frameDecoder.SetMode(mode))
    return false;
  const int32_t frameBytes = frameDecoder.GetFrameBytes();
  int32_t offset = 0;
  // In mode 6 (56-byte frames) a payload holds 9 frames and 2 bytes; the next block's first 54
  // bytes then complete the tenth, before frameCount is tested and without being counted.
  if (frameDecoder.GetPartialBytes() > 0) {
    offset = frameBytes - frameDecoder.GetPartialBytes();
    if (!DecodeAndWrite(outFd, 0, offset))
      return false;
  }
  if (frameCount <= 0)
    return true;
  for (int32_t counted = 0; offset < payloadSize; offset += frameBytes) {
    const int32_t left = payloadSize - offset;
    if (left < frameBytes)
      return DecodeAndWrite(outFd, offset, left);  // kept as the partial frame
    if (!DecodeAndWrite(outFd, offset, frameBytes))
      return false;
    // Leaving here skips the tail, so no piece is pending and the next block starts at its first
    // byte.
    if (++counted == frameCount)
      break;
  }
  return true;
}
