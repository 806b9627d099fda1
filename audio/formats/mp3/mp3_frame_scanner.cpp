/*
 * Serves reads of one descriptor from a single buffer and searches the stream for frame headers.
 * Read copies out of the buffer and advances position_, Fill reloads the buffer when position_
 * lies outside it, and ReadAt and FindHeader are built on Read. Seeking changes position_ alone,
 * so the buffer stays in use when the new position falls inside it. Attach comes first, since it
 * supplies the descriptor and the end of the data.
 */
#include "audio/formats/mp3/mp3_frame_scanner.h"

#include <cstring>

#include "audio/formats/format_bytes.h"
#include "audio/formats/mp3/mp3_id3_tags.h"

namespace {

constexpr int kFrameHeaderBytes = 4;
constexpr int kFrameCrcBytes = 2;

}  // namespace

void Mp3FrameScanner::Attach(int fd, int64_t dataEnd, int64_t position) {
  fd_ = fd;
  dataEnd_ = dataEnd;
  position_ = position;
  // An empty buffer makes the next Fill read; otherwise bytes of an earlier descriptor would be
  // served for equal offsets.
  bufferStart_ = 0;
  bufferBytes_ = 0;
}

bool Mp3FrameScanner::Fill() {
  if (position_ < 0 || position_ >= dataEnd_)
    return false;
  if (position_ >= bufferStart_ && position_ < bufferStart_ + bufferBytes_)
    return true;
  int64_t want = dataEnd_ - position_;
  if (want > kBufferBytes)
    want = kBufferBytes;
  bufferStart_ = position_;
  bufferBytes_ = int64_t(::ReadAt(fd_, position_, buffer_, uint64_t(want)));
  return bufferBytes_ > 0;
}

int64_t Mp3FrameScanner::Read(uint8_t* destination, int64_t count) {
  int64_t done = 0;
  while (done < count && Fill()) {
    const int64_t inBuffer = bufferStart_ + bufferBytes_ - position_;
    const int64_t n = count - done < inBuffer ? count - done : inBuffer;
    memcpy(destination + done, buffer_ + (position_ - bufferStart_), size_t(n));
    done += n;
    position_ += n;
  }
  return done;
}

int64_t Mp3FrameScanner::ReadAt(int64_t offset, uint8_t* destination, int64_t count) {
  const int64_t saved = position_;
  position_ = offset;
  const int64_t done = Read(destination, count);
  // The buffer may now cover another region; the next Fill sees that from position_ and reloads.
  position_ = saved;
  return done;
}

bool Mp3FrameScanner::FindHeader(Mp3FrameHeader* header, int64_t* headerOffset) {
  uint8_t window[kId3v2HeaderBytes];
  if (Read(window, kFrameHeaderBytes) < kFrameHeaderBytes)
    return false;
  while (window[0] == 'I' && window[1] == 'D' && window[2] == '3') {
    if (Read(window + kFrameHeaderBytes, kId3v2HeaderBytes - kFrameHeaderBytes) <
        kId3v2HeaderBytes - kFrameHeaderBytes)
      return false;
    int64_t body = 0;
    if (!Id3v2BodyBytes(window, &body)) {
      // Not a tag to skip: search on from its first bytes.
      position_ -= kId3v2HeaderBytes - kFrameHeaderBytes;
      break;
    }
    // If this leads past the end of the data, the next Read returns 0 bytes and the search fails.
    position_ += body;
    if (Read(window, kFrameHeaderBytes) < kFrameHeaderBytes)
      return false;
  }
  int64_t skipped = 0;
  int nonSync = 0;
  for (;;) {
    if (header->Parse(window)) {
      // The count starts after the tags, so their bytes are not in it.
      header->skippedBytes = skipped;
      *headerOffset = position_ - kFrameHeaderBytes;
      if (header->protectedByCrc)
        position_ += kFrameCrcBytes;
      return true;
    }
    // A window that has the sync but fails another check of Parse leaves the counter alone, so
    // more than 50 bytes can be passed over.
    if (!Mp3FrameHeader::HasSync(window) && ++nonSync > kMaxNonSyncWindows)
      return false;
    memmove(window, window + 1, kFrameHeaderBytes - 1);
    if (Read(window + kFrameHeaderBytes - 1, 1) < 1)
      return false;
    ++skipped;
  }
}
