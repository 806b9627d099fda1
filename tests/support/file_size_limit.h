#pragma once

// A full disk for tests: while an object lives, writes that would take a file past `bytes` come
// back short and then fail with EFBIG (SIGXFSZ is ignored so the process goes on), as writes to a
// disk that has filled up do.

#include <sys/resource.h>

#include <csignal>

namespace tarvel::test {

class FileSizeLimitForTesting {
 public:
  explicit FileSizeLimitForTesting(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimitForTesting() { setrlimit(RLIMIT_FSIZE, &old_); }
  FileSizeLimitForTesting(const FileSizeLimitForTesting&) = delete;
  FileSizeLimitForTesting& operator=(const FileSizeLimitForTesting&) = delete;

 private:
  rlimit old_{};
};

}  // namespace tarvel::test
