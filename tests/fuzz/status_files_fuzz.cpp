// The status files built from the dictation records the store holds, records that other programs
// and sources put there: the input's records (key files, "\n%%\n" between two) go into the current
// folder, those after "\n%%%%\n" into the old-dictations folder; their "senderid", "number" and
// "status" are collected and a file written per sender. Each written file holds a zero, then 20
// bytes for each of its sender's entries, every number once, every status NUL-terminated; there
// are as many files as senders.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/files/dir_iterator.h"
#include "core/threads/default_wait.h"
#include "dictation/record/store_settings.h"
#include "platform/result/operation_result.h"
#include "tests/fuzz/fuzz_script.h"
#include "tests/fuzz/fuzz_temp_folder.h"
#include "transfer/status/status_files.h"

namespace {

constexpr size_t kMaxRecords = 8;

std::string MakeFolder(const char* name) {
  const std::string path = FuzzTempFolder() + "/" + name;
  mkdir(path.c_str(), 0700);
  return path;
}

// Replaces every record of `folder` with `records`. Each file is new (unlinked, then made), and
// the last input's files stay open in `held` until the new ones exist, so that no new file gets
// an old one's inode and the key-file store never serves an older input's text.
void WriteRecords(const std::string& folder,
                  const std::vector<std::string>& records,
                  std::vector<int>* held) {
  std::vector<int> opened;
  for (size_t i = 0; i < kMaxRecords; ++i) {
    char path[512];
    snprintf(path, sizeof path, "%s/0000000%zu.dat", folder.c_str(), i + 1);
    unlink(path);
    if (i >= records.size())
      continue;
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, records[i].data(), records[i].size()) != ssize_t(records[i].size()))
      abort();
    close(fd);
    opened.push_back(open(path, O_RDONLY | O_CLOEXEC));
  }
  for (int fd : *held)
    close(fd);
  *held = opened;
}

// The file's bytes.
std::string ReadAll(const std::string& path) {
  std::string bytes;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    abort();
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
    bytes.append(buffer, size_t(n));
  close(fd);
  return bytes;
}

void CheckFile(const std::string& bytes) {
  if (bytes.size() < 4 || (bytes.size() - 4) % StatusFiles::kEntryBytes != 0 ||
      memcmp(bytes.data(), "\0\0\0\0", 4) != 0)
    abort();
  std::set<uint32_t> numbers;
  for (size_t at = 4; at < bytes.size(); at += StatusFiles::kEntryBytes) {
    uint32_t number = 0;
    for (int i = 3; i >= 0; --i)
      number = number << 8 | uint8_t(bytes[at + size_t(i)]);
    if (!numbers.insert(number).second || bytes[at + StatusFiles::kEntryBytes - 1] != 0)
      abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536)
    return 0;
  static const std::string current = MakeFolder("current");
  static const std::string old = MakeFolder("old");
  static const std::string status = MakeFolder("status");
  static std::vector<int> heldCurrent, heldOld;
  StoreSettings& store = StoreSettings::Instance();
  snprintf(store.currentFolder, sizeof store.currentFolder, "%s", current.c_str());
  snprintf(store.oldFolder, sizeof store.oldFolder, "%s", old.c_str());

  const std::vector<std::string> folders =
      fuzzing::SplitAt(std::string(reinterpret_cast<const char*>(data), size), "\n%%%%\n");
  WriteRecords(current, fuzzing::SplitAt(folders[0], "\n%%\n"), &heldCurrent);
  WriteRecords(
      old, folders.size() > 1 ? fuzzing::SplitAt(folders[1], "\n%%\n") : std::vector<std::string>{},
      &heldOld);

  LDefaultWait wait;
  std::vector<StatusSender> senders;
  if (StatusFiles::CollectStatus(&wait, &senders) != kResultDone ||
      StatusFiles::WriteStatusFiles(&wait, status.c_str(), senders) != kResultDone)
    abort();
  size_t files = 0;
  DirIterator it;
  for (bool more = it.Open(status.c_str(), "*.sta"); more; more = it.NextMatch()) {
    CheckFile(ReadAll(status + "/" + it.Name()));
    ++files;
  }
  if (files != senders.size())
    abort();
  return 0;
}
