#include "audio/processes/codec_pipe.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace {

// Blocks SIGPIPE on this thread while it writes to a pipe, and swallows one the write raised, so a
// tool that ended early gives EPIPE instead of ending the program.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&pipeSet_);
    sigaddset(&pipeSet_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSet_, &old_);
  }
  ~SigpipeBlock() {
    if (brokePipe && !wasPending_) {
      timespec none{};
      while (sigtimedwait(&pipeSet_, nullptr, &none) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  bool brokePipe = false;

 private:
  sigset_t pipeSet_;
  sigset_t old_;
  bool wasPending_ = false;
};

}  // namespace

bool CodecPipe::Write(const uint8_t* data, size_t size) {
  if (size == 0)
    return true;
  return WriteAll(writeFd_, data, size);
}

bool CodecPipe::WriteAll(int fd, const uint8_t* data, size_t size) {
  if (!data)
    return false;
  if (size == 0)
    return true;
  if (fd < 0)
    return false;
  SigpipeBlock block;
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      block.brokePipe = n < 0 && errno == EPIPE;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}
