#pragma once

#include <string>
#include <vector>

class ScopedRestore;

// Per-user preferences: text values under text keys, grouped in domains ("com.orvanto.tarvel" for
// this program, "com.orvanto.<name>" for the maker's other programs), kept for the current user on
// the current host.
//
// Each domain is one private file (0600), "<domain>.<host id>.prefs" in $XDG_CONFIG_HOME/Tarvel
// (~/.config/Tarvel when that variable is unset; the folder is private, 0700), the host id being
// the machine id (host_id.h). Reads are served from a per-process copy that is read again whenever
// the file's inode, size or nanosecond modification time differs from the version it came from.
// SetValue changes only that copy and remembers the change as pending; Synchronize takes an
// exclusive lock on the stable lock file "<domain>.<host id>.lck", reads the file again, applies
// this process's pending changes over it and renames a complete new file over the old one. So two
// processes writing different keys at the same time keep both changes, and a crash in the middle
// of a write leaves the old or the new file whole.
//
// Any thread may call these; one process-wide lock serialises them.
namespace prefs {

// Whose preferences: only the current user's are within reach of the program.
enum class User { kCurrent };

// The program's own domain.
inline constexpr char kApplicationDomain[] = "com.orvanto.tarvel";
// How long Synchronize waits for the domain's lock file.
inline constexpr int kLockTimeoutMs = 5000;

// Copies the value stored under `key` into `value`; false (and `value` left alone) when there is
// none or the domain cannot name a file (empty, containing "/", or beginning with ".").
[[nodiscard]] bool CopyValue(const char* key, const char* domain, User user, std::string* value);

// Sets `key` to `value`, or removes it when `value` is null. The change is pending until the next
// Synchronize of the domain; reads of this process see it at once.
void SetValue(const char* key, const char* value, const char* domain, User user);

// Writes the domain's pending changes to its file and takes in what other processes wrote. True
// when nothing is pending afterwards; false when the lock was not had within kLockTimeoutMs or the
// file could not be read or written, in which case the changes stay pending for the next call;
// changes still pending when the process ends normally (exit or quick_exit) are written then,
// waiting for the lock as long as it is held.
[[nodiscard]] bool Synchronize(const char* domain, User user);

// Batching of writes: while it is off (the default), SynchronizeSoon writes at once as Synchronize
// does. BatchWrites turns it on for the rest of the process: SynchronizeSoon then leaves the write
// to a writer thread that waits kBatchDelayMs after the first change of a burst, so that the burst
// (a first start stores dozens of values) costs one rewrite of the file, not one per change. A
// write that fails is tried again after another delay; what is still pending at a normal exit is
// written then.
inline constexpr int kBatchDelayMs = 1000;
void BatchWrites();
void SynchronizeSoon(const char* domain, User user);

// Writes the pending changes of every domain now, first waiting up to kFlushWaitMs for another
// thread of this process to leave the preferences (a write of its own, a read). False when some
// stay pending: a write failed, or no thread left in time (a crash handler that interrupted the
// thread inside gives up after the wait instead of hanging; its last work has about 3 s).
inline constexpr int kFlushWaitMs = 2000;
[[nodiscard]] bool FlushPending();

// Every key of the domain, in byte order, as it stands now.
std::vector<std::string> CopyKeyList(const char* domain, User user);

// The path of the domain's file; empty when the domain cannot name a file or no home is known.
std::string DomainFilePath(const char* domain);

// Replaces kBatchDelayMs until the returned restorer puts back the delay before.
ScopedRestore SetBatchDelayForTesting(int delayMs);

// Replaces kLockTimeoutMs until the returned restorer puts back the timeout before; for tests that
// meet a held lock.
ScopedRestore SetLockTimeoutForTesting(int timeoutMs);

}  // namespace prefs
