#pragma once

#include <cstddef>
#include <cstdint>

// The id of a database, recording or transcript on the dictation server: a text of exactly 16
// characters, or "0" when there is none. A plain value; any thread.
class ServerId {
 public:
  static constexpr size_t kLength = 16;

  // "0": no id.
  void Clear();
  // Copies `text` (at most 16 characters kept); null or empty clears.
  void Assign(const char* text);
  // True for an id of exactly 16 characters.
  bool IsValid() const;
  const char* Text() const { return text_; }

 private:
  char text_[kLength + 1] = "0";
};

// The priority of a transcript on the dictation server, and its names in queue items.
class ServerPriority {
 public:
  static constexpr int kLow = 0;
  static constexpr int kNormal = 1;
  static constexpr int kHigh = 2;

  // 0, 1 or 2 for "Low", "Normal" and "High" (exact case); -1 for any other text.
  static int Parse(const char* name);
  // The name of 0, 1 or 2; "" for any other value.
  static const char* Name(int priority);
  // The record priority of 0, 1 or 2: 20, 50, 100; -1 for any other value.
  static int ToLocal(int priority);
};
