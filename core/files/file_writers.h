#pragma once

#include <sys/stat.h>

#include <cstdint>

// Whether some process holds a file open for writing, as the system tells it: a file still being
// written is neither taken nor deleted, however long its writer pauses and whatever a folder's
// events told or missed. The kernel answers for the processes of this computer through a read
// lease (refused while the file is open for writing anywhere, and broken by a writer that opens
// it while the lease is held) or, where the lease is not ours to take (a file of another user),
// through the descriptors listed under /proc, but only where this process may read those of every
// process (the right to trace any process); elsewhere /proc shows only some of them, and the
// answer is kUnknown at once. Neither sees a writer on another computer, nor one writing an
// overlay's layer in place: on a network file system (NFS, SMB/CIFS, FUSE such as sshfs, 9p, AFS,
// Ceph, Coda, cluster file systems) or an overlay, a file that no process here holds is kUnknown.
// Where the answer is kUnknown the caller falls back to watching the file's size and time.
// Stateless; any thread.
enum class FileWriters : uint8_t {
  kNone,     // no process holds it open for writing
  kSome,     // some process holds it open for writing
  kUnknown,  // the system cannot tell
};

// How far a question may go: the lease costs little whatever the number of processes, the scan of
// /proc grows with it (tenths of a second with tens of thousands of descriptors), which a thread
// that must keep time (a player's) cannot wait for.
enum class WritersScan : uint8_t {
  kLeaseOrProc,  // the lease, else the descriptors under /proc
  kLeaseOnly,    // the lease, else kUnknown
};

// The writers of the file open as `fd` (opened read-only by the caller, who keeps it).
FileWriters WritersOf(int fd, WritersScan scan = WritersScan::kLeaseOrProc);
// The writers of the file at `path`; kUnknown when it cannot be opened.
FileWriters WritersOfPath(const char* path);
// The writers of the file `file` describes among the descriptors under /proc; kUnknown at once
// without the right to read every process's descriptors, and when one could not be read.
FileWriters WritersUnderProc(const struct stat& file);
