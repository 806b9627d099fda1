/*
 * Maps kernel thread ids to short tags in a fixed array. Writers take one lock, while Find uses
 * only atomic loads and never waits for them. A record's id doubles as its state: registering
 * moves it to filling, writes the tag, then stores the caller's id.
 */
#include "core/threads/thread_tag_table.h"

#include <unistd.h>

#include <cstdio>

#include "core/threads/lock_object.h"

ThreadTagTable::Record ThreadTagTable::records_[ThreadTagTable::kRecords];

namespace {

LLockObject& TableLock() {
  // Never deleted, so threads that unregister during process exit still find a live lock.
  static LLockObject* const lock = new LLockObject;
  return *lock;
}

uint32_t CurrentThreadId() {
  return static_cast<uint32_t>(gettid());
}

}  // namespace

bool ThreadTagTable::Register(const char* tag) {
  char numbered[16];
  if (!tag || !*tag) {
    // Thread id 120042 gives 42 after the modulo and "0042" after padding, which fills the four
    // characters exactly.
    snprintf(numbered, sizeof numbered, "%.4d", static_cast<int>(CurrentThreadId() % 10000));
    tag = numbered;
  }
  LAutoLock hold(TableLock());
  uint32_t self = CurrentThreadId();
  Record* target = nullptr;
  // The caller's own record is looked for first, so registering twice cannot take up two records.
  for (Record& record : records_) {
    if (record.threadId.load(std::memory_order_relaxed) == self) {
      target = &record;
      break;
    }
  }
  for (int i = 0; !target && i < kRecords; ++i) {
    if (records_[i].threadId.load(std::memory_order_relaxed) == kFree)
      target = &records_[i];
  }
  if (!target)
    return false;
  target->threadId.store(kFilling, std::memory_order_release);
  int i = 0;
  for (; i < kTagLength && tag[i]; ++i)
    target->tag[i].store(tag[i], std::memory_order_relaxed);
  // Clears the rest of the old tag: "ab" written over "TVBG" must not read as "abBG".
  for (; i <= kTagLength; ++i)
    target->tag[i].store(0, std::memory_order_relaxed);
  // Pairs with the acquire load in Find: a reader that sees this id also sees the tag bytes stored
  // before it.
  target->threadId.store(self, std::memory_order_release);
  return true;
}

void ThreadTagTable::Unregister() {
  LAutoLock hold(TableLock());
  uint32_t self = CurrentThreadId();
  for (Record& record : records_) {
    if (record.threadId.load(std::memory_order_relaxed) == self)
      record.threadId.store(kFree, std::memory_order_release);
  }
}

void ThreadTagTable::SetCurrentThreadTag(const char* tag) {
  if (!tag)
    return;
  LAutoLock hold(TableLock());
  uint32_t self = CurrentThreadId();
  for (Record& record : records_) {
    if (record.threadId.load(std::memory_order_relaxed) != self)
      continue;
    int i = 0;
    for (; i < kTagLength && tag[i]; ++i)
      record.tag[i].store(tag[i], std::memory_order_relaxed);
    for (; i <= kTagLength; ++i)
      record.tag[i].store(0, std::memory_order_relaxed);
    return;
  }
}

bool ThreadTagTable::Find(uint32_t threadId, char tag[kTagLength + 1]) {
  // These values mark record states; without this check, a search for kFree would match an unused
  // record.
  if (threadId == kFree || threadId == kFilling)
    return false;
  for (Record& record : records_) {
    if (record.threadId.load(std::memory_order_acquire) != threadId)
      continue;
    for (int i = 0; i <= kTagLength; ++i)
      tag[i] = record.tag[i].load(std::memory_order_relaxed);
    tag[kTagLength] = 0;
    return true;
  }
  return false;
}
