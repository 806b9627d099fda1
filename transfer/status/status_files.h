#pragma once

#include <cstdint>
#include <string>
#include <vector>

class LWaitInterface;

// One dictation's entry in its sender's status file.
struct StatusEntry {
  uint32_t number = 0;
  std::string status;
};

// A sender's entries, newest first.
struct StatusSender {
  uint32_t senderId = 0;
  std::vector<StatusEntry> entries;
};

// The status files that recorder users read to see how far the typist has got: one binary file
// "s%.7u.sta" per sender (little-endian: a u32 0, then per entry the u32 dictation number and the
// status text in 16 bytes, at most 15 characters and zero-padded), rebuilt from every record of
// the current and old-dictations folders. Stateless; the status thread's.
class StatusFiles {
 public:
  static constexpr size_t kStatusFieldBytes = 16;
  static constexpr size_t kEntryBytes = 4 + kStatusFieldBytes;

  // Reads "senderid", "status" and "number" of every record, the current folder first (status
  // "List" when missing), then the old-dictations folder ("Done"); a number seen again takes the
  // later status. A new sender or entry goes to the head of its list. 1 when `wait` was
  // cancelled, else 0.
  [[nodiscard]] static int CollectStatus(LWaitInterface* wait, std::vector<StatusSender>* senders);
  // Adds or updates one record's entry.
  static void AddEntry(std::vector<StatusSender>* senders,
                       uint32_t senderId,
                       uint32_t number,
                       const char* status);
  // Deletes every "*.sta" of `folder`, then writes one file per sender; a file that cannot be
  // made is skipped. 1 when `wait` was cancelled, else 0.
  [[nodiscard]] static int WriteStatusFiles(LWaitInterface* wait,
                                            const char* folder,
                                            const std::vector<StatusSender>& senders);
  // The bytes of a sender's file.
  static std::string FileBytes(const StatusSender& sender);
  // "s%.7u.sta".
  static std::string FileName(uint32_t senderId);
  // The name of a copy on a source: "<title>-<host>.sta".
  static std::string CopyName(const char* fileName, const char* host);
};
