#include "core/files/file_writers.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// File systems whose files a writer on another computer may hold: nothing here sees it.
constexpr int64_t kNetworkFileSystems[] = {
    NFS_SUPER_MAGIC,         SMB_SUPER_MAGIC,       0xFF534D42 /* CIFS */,
    0xFE534D42 /* SMB2 */,   FUSE_SUPER_MAGIC,      V9FS_MAGIC,
    AFS_SUPER_MAGIC,         0x6B414653 /* kAFS */, CODA_SUPER_MAGIC,
    0x00C36400 /* Ceph */,   0x01161970 /* GFS2 */, 0x7461636F /* OCFS2 */,
    0x0BD00BD0 /* Lustre */, NCP_SUPER_MAGIC,
};

bool OnNetworkFileSystem(int fd) {
  struct statfs info;
  if (fstatfs(fd, &info) != 0)
    return true;  // unknown ground: trust no "none"
  for (const int64_t type : kNetworkFileSystems) {
    if (int64_t(uint32_t(info.f_type)) == type)
      return true;
  }
  return false;
}

// A read lease is granted only while no one has the file open for writing; it is given back at
// once. A writer that opens the file in the moment the lease is held breaks it, and the break's
// signal is SIGURG, which is ignored by default, in place of SIGIO, which would end the program.
FileWriters AskByLease(int fd, bool* answered) {
  *answered = true;
  (void)fcntl(fd, F_SETSIG, SIGURG);
  if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
    (void)fcntl(fd, F_SETLEASE, F_UNLCK);
    return FileWriters::kNone;
  }
  if (errno == EAGAIN)
    return FileWriters::kSome;
  *answered = false;  // not the owner, or leases not offered here
  return FileWriters::kNone;
}

// Whether the descriptor `fd` of process `pid` is open for writing, from its fdinfo flags.
bool OpenForWriting(unsigned long pid, unsigned long fd) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%lu/fdinfo/%lu", pid, fd);
  FILE* info = fopen(path, "re");
  if (!info)
    return false;
  char line[128];
  unsigned long flags = 0;
  bool found = false;
  while (!found && fgets(line, sizeof line, info))
    found = sscanf(line, "flags: %lo", &flags) == 1;
  fclose(info);
  return found && (flags & O_ACCMODE) != O_RDONLY;
}

// The number an entry of /proc names (a process, a descriptor); false for other entries.
bool NumberNamed(const char* name, unsigned long* number) {
  if (!name[0] || strspn(name, "0123456789") != strlen(name))
    return false;
  *number = strtoul(name, nullptr, 10);
  return true;
}

}  // namespace

FileWriters WritersUnderProc(const struct stat& file) {
  DIR* processes = opendir("/proc");
  if (!processes)
    return FileWriters::kUnknown;
  FileWriters answer = FileWriters::kNone;
  while (const dirent* process = readdir(processes)) {
    unsigned long pid = 0;
    if (!NumberNamed(process->d_name, &pid))
      continue;
    char fdFolder[64];
    snprintf(fdFolder, sizeof fdFolder, "/proc/%lu/fd", pid);
    DIR* fds = opendir(fdFolder);
    if (!fds) {
      if (errno != ENOENT)
        answer = FileWriters::kUnknown;  // a process whose files are not ours to see
      continue;
    }
    while (const dirent* fd = readdir(fds)) {
      unsigned long number = 0;
      if (!NumberNamed(fd->d_name, &number))
        continue;
      char link[96];
      snprintf(link, sizeof link, "%s/%lu", fdFolder, number);
      struct stat target;
      if (stat(link, &target) == 0 && target.st_dev == file.st_dev &&
          target.st_ino == file.st_ino && OpenForWriting(pid, number)) {
        answer = FileWriters::kSome;
        break;
      }
    }
    closedir(fds);
    if (answer == FileWriters::kSome)
      break;
  }
  closedir(processes);
  return answer;
}

FileWriters WritersOf(int fd) {
  struct stat info;
  // A descriptor that may write would count itself among the writers.
  if (fd < 0 || (fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY || fstat(fd, &info) != 0 ||
      !S_ISREG(info.st_mode))
    return FileWriters::kUnknown;
  bool answered = false;
  FileWriters answer = AskByLease(fd, &answered);
  if (!answered)
    answer = WritersUnderProc(info);
  if (answer == FileWriters::kNone && OnNetworkFileSystem(fd))
    return FileWriters::kUnknown;
  return answer;
}

FileWriters WritersOfPath(const char* path) {
  // Without blocking: an open that breaks another holder's write lease (a file server's) fails at
  // once, and such a holder is writing.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return errno == EWOULDBLOCK ? FileWriters::kSome : FileWriters::kUnknown;
  const FileWriters answer = WritersOf(fd);
  close(fd);
  return answer;
}
