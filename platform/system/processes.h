#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>

namespace sys {

// The process table, read from /proc. Any thread; the table changes while it is read, so a
// process may end between its listing and a question about it.

// The kernel keeps at most this many characters of a command name.
inline constexpr size_t kCommandNameMaxChars = 15;

// One process: its id and its command name (the executable's file name, cut to 15 characters).
struct ProcessEntry {
  pid_t pid = 0;
  char name[kCommandNameMaxChars + 1] = {};
};

// Calls `visit` for every process whose command name can be read, until it returns false.
void ForEachProcess(const std::function<bool(const ProcessEntry&)>& visit);

// The absolute path of the process's executable; false (and an empty `out`) when it has ended or
// belongs to another user.
bool GetProcessExecutable(pid_t pid, char* out, size_t size);

// The file name of the process's first argument (its name as started); false when unknown.
bool GetProcessArgumentName(pid_t pid, char* out, size_t size);

}  // namespace sys
