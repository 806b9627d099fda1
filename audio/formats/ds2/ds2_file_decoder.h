#pragma once

#include <cstdint>

#include "audio/formats/ds2/ds2_frame_decoder.h"

class LWaitInterface;

// Decodes a DS2 file, block by block, into headerless signed 16-bit little-endian mono samples.
// The file is a run of 512-byte blocks: block 0 carries the count of header blocks and the marker
// ("ds2", or "enc" for an encrypted file, which is never read further); every block after the
// header blocks is a 6-byte block header (frame count, codec mode) and 506 bytes of frames, all
// stored as byte-swapped 16-bit words. One per decoding run; one thread.
class Ds2FileDecoder {
 public:
  static constexpr char kEncryptedText[] = "This file is encrypted";

  Ds2FileDecoder() = default;
  Ds2FileDecoder(const Ds2FileDecoder&) = delete;
  Ds2FileDecoder& operator=(const Ds2FileDecoder&) = delete;

  // Decodes `inputPath` into `outputPath` (created or truncated, mode 0600), showing progress and
  // asking for cancel through `wait` (may be null) between blocks. Returns the number of audio
  // blocks decoded: 0 when nothing was, or when the output could not be written.
  int DecodeFile(LWaitInterface* wait, const char* inputPath, const char* outputPath);
  // Reads the next block from `fd`; false at the end of the usable blocks (a short block, a
  // marker other than "ds2").
  bool ReadBlock(int fd);
  // Decodes the block just read and appends its samples to `outFd`; false ends the file (a mode
  // other than 0 and 6, a failed write).
  bool DecodeBlock(int outFd);

  const Ds2FrameDecoder& GetFrameDecoder() const { return frameDecoder; }
  bool IsEncrypted() const { return encrypted; }

 private:
  static constexpr int32_t kMarkerBytes = 3;

  // Appends the frame decoder's last frame to `outFd`.
  bool WriteFrame(int outFd);
  // Decodes `length` payload bytes at `offset` as (part of) one frame and writes what it gives.
  bool DecodeAndWrite(int outFd, int32_t offset, int32_t length);

  int32_t blockIndex = 0;
  int32_t blockSize = 512;
  int32_t blockHeaderSize = 6;
  int32_t payloadSize = 506;
  int32_t headerBlocks = 0;
  uint8_t blockHeader[6] = {};
  int8_t mode = -1;
  int8_t frameCount = 0;
  Ds2FrameDecoder frameDecoder;
  uint8_t payload[506] = {};
  bool encrypted = false;
  bool writeFailed_ = false;
};
