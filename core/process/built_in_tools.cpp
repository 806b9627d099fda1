/*
 * Keeps the named tools of the process and runs one of them as the whole work of a child process.
 * RunBuiltInTool prepares the thread tag and the signals, finds the tool, then hands it a channel
 * and streams over standard input and output.
 */
#include "core/process/built_in_tools.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include "core/process/child_channel.h"
#include "core/threads/thread_tag_table.h"

namespace {

constexpr int kUnknownTool = 2;
constexpr int kCrashSignals[] = {SIGQUIT, SIGILL, SIGFPE, SIGSEGV, SIGBUS};

}  // namespace

BuiltInToolRegistry& BuiltInToolRegistry::Instance() {
  static BuiltInToolRegistry registry;
  return registry;
}

void BuiltInToolRegistry::Register(const char* name, LPtr<BuiltInTool> tool) {
  Entry* entry = new Entry;
  entry->tool = std::move(tool);
  entry->name.AssignCString(name ? name : "");
  // The entry is built before the lock is taken, which keeps the locked part short. Putting it at
  // the head lets a later tool hide an earlier one of the same name.
  LAutoLock hold(lock_);
  entries_.PushFront(entry);
}

BuiltInTool* BuiltInToolRegistry::Find(const char* name) {
  if (!name)
    return nullptr;
  LAutoLock hold(lock_);
  for (Entry* entry = entries_.head; entry; entry = entry->next) {
    // The pointer stays usable after the lock is released, since the registry has no way to remove
    // an entry.
    if (strcmp(entry->name.c_str(), name) == 0)
      return entry->tool.Get();
  }
  return nullptr;
}

int RunBuiltInTool(const char* name) {
  char tag[ThreadTagTable::kTagLength + 1] = {};
  // The array is zeroed and one byte longer than the copy, so a cut name still ends in a NUL.
  strncpy(tag, name ? name : "", ThreadTagTable::kTagLength);
  ThreadTagTable::SetCurrentThreadTag(tag);
  for (int signalNumber : kCrashSignals)
    signal(signalNumber, SIG_DFL);
  signal(SIGPIPE, SIG_IGN);

  BuiltInTool* tool = BuiltInToolRegistry::Instance().Find(name);
  if (!tool)
    return kUnknownTool;
  setvbuf(stdout, nullptr, _IONBF, 0);
  ChildChannel channel(STDOUT_FILENO, STDIN_FILENO);
  BuiltInToolContext context;
  context.channel = &channel;
  context.output = stdout;
  context.input = stdin;
  return tool->Run(context);
}
