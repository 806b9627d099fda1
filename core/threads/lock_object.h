#pragma once

#include <pthread.h>

// The recursive lock used throughout the program: one pthread mutex of type
// PTHREAD_MUTEX_RECURSIVE. Owned by whatever object it guards; any thread may take it, and the
// thread that holds it may take it again.
class LLockObject {
 public:
  LLockObject();
  ~LLockObject();
  LLockObject(const LLockObject&) = delete;
  LLockObject& operator=(const LLockObject&) = delete;

  void Lock();
  void Unlock();

 private:
  pthread_mutex_t mutex_;
};

// Holds an LLockObject for the life of a scope.
class LAutoLock {
 public:
  explicit LAutoLock(LLockObject& lock) : lock_(lock) { lock_.Lock(); }
  ~LAutoLock() { lock_.Unlock(); }
  LAutoLock(const LAutoLock&) = delete;
  LAutoLock& operator=(const LAutoLock&) = delete;

 private:
  LLockObject& lock_;
};
