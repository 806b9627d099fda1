#pragma once

namespace sys {

// Whether something exists at `path` for this process: true when stat() succeeds on it. This is the
// second opinion that callers ask when access() refuses a path, for file systems where the two can
// disagree. Any thread may call it.
bool IsPathReachable(const char* path);

}  // namespace sys
