/*
 * Gathers the status of the dictations in the current and old folders and writes it as one small
 * binary file per sender. CollectStatus comes first and turns the records into a list of senders
 * through AddEntry. WriteStatusFiles then replaces the files in the target folder, taking each
 * file's content from FileBytes. The functions share no state; the caller carries the list from
 * one to the other.
 */
#include "transfer/status/status_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/files/dir_iterator.h"
#include "core/files/fd_io.h"
#include "core/files/path.h"
#include "core/settings/ini_file.h"
#include "core/threads/wait_interface.h"
#include "dictation/list/dictation_list.h"
#include "dictation/record/dictation.h"
#include "dictation/record/store_settings.h"
#include "platform/result/operation_result.h"

namespace {

// Puts the lowest byte first whatever the byte order of the machine: 258 gives the bytes 2, 1, 0,
// 0.
void PutU32(std::string* out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out->push_back(static_cast<char>((value >> shift) & 0xFF));
}

// One folder's records into `senders`.
int CollectFolder(LWaitInterface* wait,
                  int mode,
                  const char* defaultStatus,
                  std::vector<StatusSender>* senders) {
  DictationList list;
  list.LoadFromFolder(mode);
  for (Dictation* record = list.head; record; record = record->next) {
    // A cancel leaves `senders` partly filled, so the list must not be written out then.
    if (wait && wait->IsCancelled())
      return kResultCancelled;
    const char* path = record->path;
    // A record without a senderid or number is filed under 0.
    const int64_t sender = IniFile::GetInt64(path, Dictation::kFileSection, "senderid", 0);
    const int64_t number = IniFile::GetInt64(path, Dictation::kFileSection, "number", 0);
    char status[IniFile::kValueSize];
    IniFile::GetString(path, Dictation::kFileSection, "status", defaultStatus, status);
    StatusFiles::AddEntry(senders, static_cast<uint32_t>(sender), static_cast<uint32_t>(number),
                          status);
  }
  return kResultDone;
}

}  // namespace

void StatusFiles::AddEntry(std::vector<StatusSender>* senders,
                           uint32_t senderId,
                           uint32_t number,
                           const char* status) {
  StatusSender* sender = nullptr;
  for (StatusSender& candidate : *senders) {
    if (candidate.senderId == senderId)
      sender = &candidate;
  }
  if (!sender) {
    // The insert may move the senders in memory, so the pointer is fetched only after it.
    senders->insert(senders->begin(), StatusSender{senderId, {}});
    sender = &senders->front();
  }
  for (StatusEntry& entry : sender->entries) {
    if (entry.number == number) {
      // An update keeps the entry's place; only a new entry goes to the head.
      entry.status = status;
      return;
    }
  }
  sender->entries.insert(sender->entries.begin(), StatusEntry{number, status});
}

int StatusFiles::CollectStatus(LWaitInterface* wait, std::vector<StatusSender>* senders) {
  senders->clear();
  if (CollectFolder(wait, kCurrentFolderMode, "List", senders) != kResultDone)
    return kResultCancelled;
  return CollectFolder(wait, kOldFolderMode, "Done", senders);
}

std::string StatusFiles::FileName(uint32_t senderId) {
  char name[32];
  // Pads to at least seven digits, so sender 42 gives "s0000042.sta". The longest id has ten
  // digits, which still fits the buffer.
  std::snprintf(name, sizeof name, "s%.7u.sta", senderId);
  return name;
}

std::string StatusFiles::CopyName(const char* fileName, const char* host) {
  char title[kPathSize];
  if (!PathGetFileTitle(title, fileName))
    return "";
  return std::string(title) + "-" + host + ".sta";
}

std::string StatusFiles::FileBytes(const StatusSender& sender) {
  std::string bytes;
  PutU32(&bytes, 0);
  for (const StatusEntry& entry : sender.entries) {
    PutU32(&bytes, entry.number);
    char field[kStatusFieldBytes] = {};
    // At most 15 characters go into the zeroed field: a status of 20 characters is cut, and the
    // last byte stays 0 as the terminator.
    std::memcpy(field, entry.status.data(), std::min(entry.status.size(), kStatusFieldBytes - 1));
    bytes.append(field, sizeof field);
  }
  return bytes;
}

int StatusFiles::WriteStatusFiles(LWaitInterface* wait,
                                  const char* folder,
                                  const std::vector<StatusSender>& senders) {
  // The old files go first, so a sender that no longer has records leaves no stale file behind.
  DirIterator it;
  for (bool more = it.Open(folder, "*.sta"); more; more = it.NextMatch()) {
    char path[kPathSize];
    if (PathJoin(path, folder, it.Name(), ""))
      unlink(path);
  }
  for (const StatusSender& sender : senders) {
    if (wait && wait->IsCancelled())
      return kResultCancelled;
    char path[kPathSize];
    if (!PathJoin(path, folder, FileName(sender.senderId).c_str(), ""))
      continue;
    const int fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
      continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      const std::string bytes = FileBytes(sender);
      (void)WriteFully(fd, bytes.data(), bytes.size());  // a short file is rewritten next time
    }
    close(fd);
  }
  return kResultDone;
}
