#pragma once

#include <cstdio>

#include "core/text/containers.h"
#include "core/text/long_string.h"
#include "core/text/pointers.h"
#include "core/threads/lock_object.h"

class ChildChannel;

// What a built-in tool works with: the channel to its parent (also its wait interface), and the
// standard output and input streams that the channel uses.
struct BuiltInToolContext {
  ChildChannel* channel = nullptr;
  FILE* output = nullptr;
  FILE* input = nullptr;
  void* reserved = nullptr;
};

// A task that the program performs when it is started as a child in tool mode. Owned by the
// registry; Run is called once, on the tool process's main thread.
class BuiltInTool {
 public:
  virtual ~BuiltInTool() = default;
  // Performs the task and returns the process result (0 done, 1 cancelled, 2 failed, by custom).
  virtual int Run(BuiltInToolContext& context) = 0;
};

// The process-wide list of built-in tools by name, created empty on first use and destroyed at
// exit with its tools. The program itself registers none; test programs register their own.
// Registration and lookup may come from any thread.
class BuiltInToolRegistry {
 public:
  struct Entry {
    Entry* next = nullptr;
    LPtr<BuiltInTool> tool;
    LLongString name;
  };

  static BuiltInToolRegistry& Instance();

  // Puts `tool` at the head of the list under `name`.
  void Register(const char* name, LPtr<BuiltInTool> tool);
  // The first tool from the head whose name equals `name` exactly, or null.
  BuiltInTool* Find(const char* name);

 private:
  LList<Entry> entries_;
  LLockObject lock_;
};

// The tool mode of the program: renames the calling thread's tag to the first four characters of
// `name`, restores the default handling of the crash signals (SIGQUIT, SIGILL, SIGFPE, SIGSEGV,
// SIGBUS) and ignores SIGPIPE (a parent that is gone must not kill the tool mid-write), looks the
// tool up (2 when there is none), makes standard output unbuffered, builds the channel on standard
// output and input and returns the tool's result.
[[nodiscard]] int RunBuiltInTool(const char* name);
