#pragma once

#include <cstdint>

#include "audio/formats/mp3/mp3_frame_header.h"

// Reads the bytes of an MP3 stream through a buffer with positioned reads, and finds frame
// headers in them: ID3v2 tags are skipped and up to kMaxNonSyncWindows bytes of other data are
// passed over. Never reads at or past the end of the data (an ID3v1 tag lies beyond it). Does not
// own the descriptor. Used by one reader on one thread.
class Mp3FrameScanner {
 public:
  static constexpr int kMaxNonSyncWindows = 50;
  static constexpr int kBufferBytes = 65536;

  // Reads `fd` up to offset `dataEnd`, from `position` on.
  void Attach(int fd, int64_t dataEnd, int64_t position);

  int64_t Tell() const { return position_; }
  void Seek(int64_t position) { position_ = position; }
  int64_t DataEnd() const { return dataEnd_; }

  // Copies up to `count` bytes from the position on and advances; fewer at the end of the data.
  int64_t Read(uint8_t* destination, int64_t count);
  // Copies up to `count` bytes at `offset` without moving the position.
  int64_t ReadAt(int64_t offset, uint8_t* destination, int64_t count);

  // The frame header search from the position: skips ID3v2 tags met at its start, then slides a
  // 4-byte window until it holds a Layer III header. Windows without the 11 sync bits are counted
  // and the 51st ends the search; so does the end of the data. On success `header` and
  // `headerOffset` describe the frame and the position is after its header and, when present, its
  // 2 CRC bytes.
  [[nodiscard]] bool FindHeader(Mp3FrameHeader* header, int64_t* headerOffset);

 private:
  // Makes the buffer hold the byte at `position_`; false at the end of the data or on an error.
  [[nodiscard]] bool Fill();

  int fd_ = -1;
  int64_t dataEnd_ = 0;
  int64_t position_ = 0;
  int64_t bufferStart_ = 0;
  int64_t bufferBytes_ = 0;
  uint8_t buffer_[kBufferBytes];
};
