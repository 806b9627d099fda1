#include "audio/formats/block_wav_file_sink.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "core/files/fd_io.h"

namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the process's umask

}  // namespace

BlockWavFileSink::BlockWavFileSink(const char* path, int32_t sampleRate)
    : LSoundSinkBase(sampleRate, 1, -1) {
  if (path) {
    while ((fd_ = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode)) < 0 &&
           errno == EINTR) {
    }
  }
  if (fd_ < 0) {
    error_ = 1;
    return;
  }
  // A shared lock tells others that the file is in use; writing goes on without it.
  flock(fd_, LOCK_SH | LOCK_NB);
}

void BlockWavFileSink::FinishFile() {
  if (fd_ < 0)
    return;
  if (dataBytes_ % 2 != 0) {
    const uint8_t pad = 0;
    (void)Store(&pad, 1);  // the RIFF pad byte, not counted in the sizes; a failure sets the flag
  }
  if (lseek(fd_, 0, SEEK_SET) == 0)
    WriteHeader(true);
  close(fd_);
  fd_ = -1;
}

bool BlockWavFileSink::Store(const void* bytes, uint64_t count) {
  if (fd_ < 0 || error_)
    return false;
  if (!WriteFully(fd_, bytes, count)) {
    error_ = 1;
    return false;
  }
  return true;
}

void BlockWavFileSink::StoreData(const void* bytes, uint64_t count) {
  if (Store(bytes, count))
    dataBytes_ += int64_t(count);
}
