/*
 * Handles the file side of a sink that writes samples after a header. The constructor opens the
 * file, has the callback write the first header and sets the write offset; Finish rewinds, has the
 * final header written and closes. A descriptor of -1 means not opened or already closed, and
 * keeps Finish and Truncate away from the file.
 */
#include "audio/formats/raw_file_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "audio/formats/format_bytes.h"

namespace {

constexpr mode_t kRawNewFileMode = 0666;  // narrowed by the process's umask

int OpenForWriting(const char* path) {
  if (!path)
    return -1;
  int fd;
  // An open interrupted by a signal is tried again; other errors end the loop.
  while ((fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kRawNewFileMode)) < 0 &&
         errno == EINTR) {
  }
  return fd;
}

}  // namespace

LRawFileSink::LRawFileSink(const char* path,
                           int32_t rateHz,
                           uint8_t channels,
                           uint32_t bytesPerSample,
                           int64_t startFrame,
                           RawHeaderCallback header,
                           void* context)
    : LSoundSinkBase(rateHz, channels, OpenForWriting(path)),
      header_(header),
      context_(context),
      frameBytes_(uint32_t(channels_) * bytesPerSample) {
  if (descriptor_ < 0) {
    error_ = 1;
    return;
  }
  if (header_)
    headerBytes_ = header_(this, kRawHeaderOpen, context_);
  if (headerBytes_ < 0)
    headerBytes_ = 0;
  if (startFrame > 0 && frameBytes_ > 0) {
    int64_t size = FileSizeOf(descriptor_);
    // Dividing first keeps the product from overflowing: a 44-byte header and 2-byte frames put
    // frame 100 at 244, and a start too large becomes INT64_MAX, which the file size then limits.
    int64_t target = startFrame > (INT64_MAX - headerBytes_) / frameBytes_
                         ? INT64_MAX
                         : headerBytes_ + startFrame * frameBytes_;
    if (target > size)
      target = size;
    if (target < headerBytes_)
      target = headerBytes_;
    if (lseek(descriptor_, off_t(target), SEEK_SET) < 0)
      error_ = 1;
    framesWritten_ = (target - headerBytes_) / frameBytes_;
  }
}

LRawFileSink::~LRawFileSink() {
  (void)Finish();  // no one reads a result here: callers that need it use FinishSink first
}

bool LRawFileSink::Finish() {
  if (descriptor_ < 0)
    return !HasError();
  if (header_) {
    if (lseek(descriptor_, 0, SEEK_SET) < 0) {
      error_ = 1;
    } else {
      header_(this, kRawHeaderFinal, context_);
    }
  }
  if (close(descriptor_) != 0)
    error_ = 1;
  // Makes a second Finish, such as the destructor's, skip the header and the close.
  descriptor_ = -1;
  return !HasError();
}

void LRawFileSink::Truncate(int64_t frames) {
  if (frames > framesWritten_ || descriptor_ < 0)
    return;
  framesWritten_ = frames > 0 ? frames : 0;
  off_t end = off_t(headerBytes_ + framesWritten_ * frameBytes_);
  // ftruncate leaves the offset alone, so without the seek the next write would leave a gap of
  // zeros.
  if (lseek(descriptor_, end, SEEK_SET) < 0 || ftruncate(descriptor_, end) != 0)
    error_ = 1;
}
