/*
 * Creates the mutex with the object and destroys it in the destructor, so no thread may still hold
 * it then. Two Locks need two Unlocks.
 */
#include "core/threads/lock_object.h"

LLockObject::LLockObject() {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&mutex_, &attributes);
  pthread_mutexattr_destroy(&attributes);
}

LLockObject::~LLockObject() {
  pthread_mutex_destroy(&mutex_);
}

void LLockObject::Lock() {
  pthread_mutex_lock(&mutex_);
}

void LLockObject::Unlock() {
  pthread_mutex_unlock(&mutex_);
}
