#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory/guarded_new.h"
#include "core/text/containers.h"

class ScopedRestore;

// Allocation guard and memory measures used all over the program.
//
// Blocks of at most kAlwaysAttemptBytes are always handed to the system; larger ones only when they
// are no more than half of GetAvailableMemory(), so that a huge request fails at once with null
// instead of pushing the machine into swap. Callers treat null as a failed allocation. All of these
// functions may be called from any thread.

// Requests up to this many bytes are never refused by the guard.
inline constexpr uint64_t kAlwaysAttemptBytes = 1000000;

// IsAllocationAllowed(byteCount), true when the guard lets a block of `byteCount` bytes be
// attempted, is declared in core/memory/guarded_new.h.

// A new uninitialised byte block of `byteCount` bytes, or null when the guard refuses it or the
// allocation fails. Freed with delete[].
uint8_t* NewArrayNoThrow(uint64_t byteCount);

// A new uninitialised block of `count` 32-bit floats under the same guard (applied to 4 bytes per
// element, saturating on overflow), or null. Freed with delete[].
float* AllocFloatArray(uint64_t count);

// Frees the block `owned` holds and gives it a new uninitialised one of `byteCount` bytes from
// NewArrayNoThrow (the old contents are not kept). Returns the new block, null when it was refused.
uint8_t* ReallocArray(LArray<uint8_t>* owned, uint64_t byteCount);

// malloc(size); `alignment` is accepted for callers that pass an allocation callback with one, and
// is not used (malloc's alignment suffices for them). Freed with MemFree.
void* MemAlloc(size_t size, size_t alignment);
void MemFree(void* block);

// Bytes the process can still use: its data-size limit minus its data size, or the system's free
// and reclaimable memory when that is smaller. Never negative. With no data-size limit the
// reclaimable memory decides; when nothing can be measured the figure is INT64_MAX (no refusal).
int64_t GetAvailableMemory();

// Free plus reclaimable memory of the system in bytes (MemAvailable); 0 when it cannot be read.
int64_t GetReclaimableMemory();

// Free physical memory of the system in bytes (MemFree); 0 when it cannot be read.
int64_t GetFreePhysicalMemory();

// Where the memory figures come from. The default provider measures Linux (getrlimit, statm,
// meminfo); tests install their own to drive the guard. Each method returns false when its figure
// cannot be measured.
class LMemoryMeasures {
 public:
  virtual ~LMemoryMeasures() = default;
  // Soft data-size limit (RLIMIT_DATA) in bytes; `unlimited` set when there is none.
  [[nodiscard]] virtual bool DataLimit(uint64_t* bytes, bool* unlimited) = 0;
  // Data size of the process in bytes: the part of it that the data-size limit counts.
  [[nodiscard]] virtual bool DataSize(uint64_t* bytes) = 0;
  // Free plus reclaimable memory of the system in bytes.
  [[nodiscard]] virtual bool ReclaimableBytes(uint64_t* bytes) = 0;
  // Free physical memory of the system in bytes.
  [[nodiscard]] virtual bool FreeBytes(uint64_t* bytes) = 0;
};

// Installs `measures` (not owned; it must outlive the restorer) in place of the Linux measures
// until the returned restorer puts them back. Not for concurrent use with allocations on other
// threads.
ScopedRestore SetMemoryMeasuresForTesting(LMemoryMeasures* measures);
