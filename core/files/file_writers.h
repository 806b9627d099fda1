#pragma once

#include <sys/stat.h>

#include <cstdint>

// Whether some process holds a file open for writing, as the system tells it: a file still being
// written is neither taken nor deleted, however long its writer pauses and whatever a folder's
// events told or missed. The kernel answers for the processes of this computer through a read
// lease (refused while the file is open for writing anywhere) or, where the lease is not ours to
// take (a file of another user), through the descriptors listed under /proc. Neither sees a writer
// on another computer: on a network file system (NFS, SMB/CIFS, FUSE such as sshfs, 9p, AFS,
// Ceph, Coda, cluster file systems) a file that no process here holds is kUnknown, and the caller
// falls back to watching its size and time. Stateless; any thread.
enum class FileWriters : uint8_t {
  kNone,     // no process holds it open for writing
  kSome,     // some process holds it open for writing
  kUnknown,  // the system cannot tell
};

// The writers of the file open as `fd` (opened read-only by the caller, who keeps it).
FileWriters WritersOf(int fd);
// The writers of the file at `path`; kUnknown when it cannot be opened.
FileWriters WritersOfPath(const char* path);
// The writers of the file `file` describes among the descriptors under /proc; kUnknown when a
// process's descriptors could not be read (another user's, without the right to see them).
FileWriters WritersUnderProc(const struct stat& file);
