#pragma once

#include <cstdio>
#include <cstdlib>

// TARVEL_CHECK(cond) states an invariant whose breach would corrupt memory or state silently: a
// call from the wrong thread, an index out of range. It stays on in every build, and on failure
// prints the condition, file and line to standard error and aborts. Usable from every layer,
// platform included; it needs nothing but the C library.
[[noreturn]] inline void TarvelCheckFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}

#define TARVEL_CHECK(cond)                            \
  do {                                                \
    if (!(cond)) [[unlikely]]                         \
      ::TarvelCheckFailed(#cond, __FILE__, __LINE__); \
  } while (0)
