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

// File systems over another whose files a writer may hold through the lower file system (an
// overlay's upper layer written in place): neither the lease nor the descriptors see it.
constexpr int64_t kLayeredFileSystems[] = {OVERLAYFS_SUPER_MAGIC};

// Whether a writer of the file open as `fd` may be one that nothing here sees.
bool WritersMayHide(int fd) {
  struct statfs info;
  if (fstatfs(fd, &info) != 0)
    return true;  // unknown ground: trust no "none"
  const int64_t type = int64_t(uint32_t(info.f_type));
  for (const int64_t hiding : kNetworkFileSystems) {
    if (type == hiding)
      return true;
  }
  for (const int64_t hiding : kLayeredFileSystems) {
    if (type == hiding)
      return true;
  }
  return false;
}

constexpr int kCapSysPtrace = 19;

// Whether this process may read the descriptors of every process under /proc: only with the
// right to trace any process, which also lets it see the processes /proc hides from others
// (hidepid). Asked each time, as a process may give up its rights.
bool SeesEveryProcessUnderProc() {
  FILE* status = fopen("/proc/self/status", "re");
  if (!status)
    return false;
  char line[256];
  unsigned long long effective = 0;
  bool found = false;
  while (!found && fgets(line, sizeof line, status))
    found = sscanf(line, "CapEff: %llx", &effective) == 1;
  fclose(status);
  return found && ((effective >> kCapSysPtrace) & 1) != 0;
}

// A read lease is granted only while no one has the file open for writing; it is given back at
// once. A writer that opens the file in the moment the lease is held breaks it, and the break's
// signal is SIGURG, which is ignored by default, in place of SIGIO, which would end the program.
FileWriters AskByLease(int fd, bool* answered) {
  *answered = true;
  (void)fcntl(fd, F_SETSIG, SIGURG);
  if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
    // A writer that opened the file while the lease was held is breaking it: the lease then
    // reads as the kind it is being broken to.
    const int held = fcntl(fd, F_GETLEASE);
    (void)fcntl(fd, F_SETLEASE, F_UNLCK);
    return held == F_RDLCK ? FileWriters::kNone : FileWriters::kSome;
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
  // Where some processes' descriptors are not ours to read, or not even listed, a scan that
  // finds no writer would only say none among those it saw.
  if (!SeesEveryProcessUnderProc())
    return FileWriters::kUnknown;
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

FileWriters WritersOf(int fd, WritersScan scan) {
  struct stat info;
  // A descriptor that may write would count itself among the writers.
  if (fd < 0 || (fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY || fstat(fd, &info) != 0 ||
      !S_ISREG(info.st_mode))
    return FileWriters::kUnknown;
  bool answered = false;
  FileWriters answer = AskByLease(fd, &answered);
  if (!answered)
    answer = scan == WritersScan::kLeaseOrProc ? WritersUnderProc(info) : FileWriters::kUnknown;
  if (answer == FileWriters::kNone && WritersMayHide(fd))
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
