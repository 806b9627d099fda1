#include "transfer/intake/file_settling.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <utility>

namespace {

constexpr int64_t kNsPerMs = 1000000;

template <clockid_t kClock>
int64_t ClockMs() {
  timespec now{};
  clock_gettime(kClock, &now);
  return int64_t(now.tv_sec) * 1000 + int64_t(now.tv_nsec) / kNsPerMs;
}

constexpr int64_t kRiffHeaderBytes = 12;
constexpr int64_t kChunkHeaderBytes = 8;
// Chunks looked through for "data": recorders put it among the first few.
constexpr int kMostChunksBeforeData = 64;

uint32_t LittleEndian32(const unsigned char* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
         uint32_t(bytes[3]) << 24;
}

}  // namespace

bool RiffSizesUnwritten(const char* path, int64_t size) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return false;
  unsigned char header[kRiffHeaderBytes];
  bool unwritten = false;
  if (pread(fd, header, sizeof header, 0) == ssize_t(sizeof header) &&
      memcmp(header, "RIFF", 4) == 0) {
    unwritten = int64_t(LittleEndian32(header + 4)) + kChunkHeaderBytes != size;
    int64_t at = kRiffHeaderBytes;
    for (int chunk = 0; !unwritten && chunk < kMostChunksBeforeData; ++chunk) {
      unsigned char chunkHeader[kChunkHeaderBytes];
      if (pread(fd, chunkHeader, sizeof chunkHeader, at) != ssize_t(sizeof chunkHeader))
        break;
      const int64_t length = LittleEndian32(chunkHeader + 4);
      const int64_t end = at + kChunkHeaderBytes + length;
      if (memcmp(chunkHeader, "data", 4) == 0) {
        unwritten = end > size || (length == 0 && size > at + kChunkHeaderBytes);
        break;
      }
      at = end + (length & 1);  // chunks are padded to an even length
    }
  }
  close(fd);
  return unwritten;
}

FileSettling::FileSettling(Clocks clocks) : clocks_(std::move(clocks)) {
  if (!clocks_.steadyMs)
    clocks_.steadyMs = ClockMs<CLOCK_MONOTONIC>;
  if (!clocks_.wallMs)
    clocks_.wallMs = ClockMs<CLOCK_REALTIME>;
}

void FileSettling::Note(const std::string& folder, const char* name, uint32_t mask) {
  const Key key{folder, name};
  if (mask & (IN_DELETE | IN_MOVED_FROM)) {
    files_.erase(key);
    return;
  }
  if (!(mask & (IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_MODIFY)))
    return;
  File& file = files_[key];
  file.held = false;  // the next look asks the system again
  file.writing = !(mask & (IN_CLOSE_WRITE | IN_MOVED_TO));
  file.changedMs = NowMs();
  file.reported = true;
  file.due = true;
}

void FileSettling::ForgetWriters(const std::string& folder) {
  const int64_t now = NowMs();
  for (auto& [key, file] : files_) {
    if (key.first != folder)
      continue;
    file.writing = false;
    file.held = false;
    file.changedMs = now;
    file.due = true;
  }
}

void FileSettling::KeepFolders(const std::set<std::string>& folders) {
  std::erase_if(files_, [&](const auto& entry) { return !folders.count(entry.first.first); });
}

void FileSettling::KeepOnly(const std::string& folder, const std::set<std::string>& names) {
  std::erase_if(files_, [&](const auto& entry) {
    return entry.first.first == folder && !names.count(entry.first.second);
  });
}

int64_t FileSettling::SettlesAtMs(const File& file) {
  if (file.held)
    return file.lookedMs + kHeldLookAgainMs;
  return file.changedMs + (file.writing ? kSilentWriterMs : kSettleMs);
}

bool FileSettling::IsSettled(const std::string& folder,
                             const std::string& name,
                             const struct stat& info,
                             FileWriters writers,
                             bool headerUnwritten) {
  const int64_t now = NowMs();
  File& file = files_[{folder, name}];
  const FileStamp stamp = FileStamp::Of(info);
  if (!file.looked || !(file.stamp == stamp)) {
    // Changed since the last look (or never looked at): at its modification time where that lies
    // between the last look and now; else at the last change the folder's events reported since
    // that look (a file system's coarse clock may stamp a write a moment before it); else, as a
    // writer whose clock runs late or early cannot tell when, now.
    const int64_t ageMs = clocks_.wallMs() - stamp.modifiedNs / kNsPerMs;
    const int64_t sinceLookMs = file.looked ? now - file.lookedMs : INT64_MAX;
    if (ageMs >= 0 && ageMs < sinceLookMs)
      file.changedMs = std::max(file.changedMs, now - ageMs);
    else if (!file.reported)
      file.changedMs = now;
  }
  // What the system tells of the writers overrules the events: a writer that opened the file
  // before the folder was watched told none, and a close whose report was lost keeps no file.
  file.held = writers == FileWriters::kSome;
  if (writers == FileWriters::kNone)
    file.writing = false;
  else if (writers == FileWriters::kUnknown && headerUnwritten)
    file.writing = true;
  file.reported = false;
  file.looked = true;
  file.lookedMs = now;
  file.stamp = stamp;
  const bool settled = !file.held && now >= SettlesAtMs(file);
  file.due = !settled;
  return settled;
}

int64_t FileSettling::MsUntilDue() const {
  int64_t earliest = -1;
  for (const auto& [key, file] : files_) {
    if (file.due && (earliest < 0 || SettlesAtMs(file) < earliest))
      earliest = SettlesAtMs(file);
  }
  return earliest < 0 ? -1 : std::max<int64_t>(0, earliest - NowMs());
}

std::set<std::string> FileSettling::TakeDue() {
  const int64_t now = NowMs();
  std::set<std::string> folders;
  for (auto& [key, file] : files_) {
    if (file.due && now >= SettlesAtMs(file)) {
      file.due = false;
      folders.insert(key.first);
    }
  }
  return folders;
}
