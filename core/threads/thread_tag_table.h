#pragma once

#include <atomic>
#include <cstdint>

// The crash handler's program-wide table of thread tags: up to 64 records of {kernel thread id;
// four-character tag}, so that a crash report can name the thread that crashed. The crash handler
// registers threads (Register); a thread may rename its own record (SetCurrentThreadTag). Records
// are written under a lock; Find reads without one, so it may run inside a signal handler.
class ThreadTagTable {
 public:
  static constexpr int kRecords = 64;
  static constexpr uint32_t kFree = 0xFFFFFFFF;     // -1
  static constexpr uint32_t kFilling = 0xFFFFFFFE;  // -2, while a record is being written
  static constexpr int kTagLength = 4;

  // Registers the calling thread with a tag of at most four characters, or with its thread number
  // modulo 10000 as "%.4d" when tag is null or empty. A thread that is registered already is
  // renamed. False when the table is full.
  [[nodiscard]] static bool Register(const char* tag);
  // Frees the calling thread's record.
  static void Unregister();
  // Overwrites the tag of the calling thread's record with at most four characters of `tag`;
  // nothing when the thread has no record.
  static void SetCurrentThreadTag(const char* tag);
  // Copies the tag of a thread's record into `tag` (five bytes); false when it has none.
  static bool Find(uint32_t threadId, char tag[kTagLength + 1]);

 private:
  struct Record {
    std::atomic<uint32_t> threadId{kFree};
    std::atomic<char> tag[kTagLength + 1] = {};
  };
  static Record records_[kRecords];
};
