#include "core/memory/memory.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/testing/scoped_restore.h"

namespace {

// Reads a small text file from /proc whole into `text` (NUL-terminated); false when it cannot.
bool ReadProcFile(const char* path, char* text, size_t size) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  size_t used = 0;
  while (used + 1 < size) {
    ssize_t got = read(fd, text + used, size - 1 - used);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    used += static_cast<size_t>(got);
  }
  close(fd);
  text[used] = '\0';
  return used > 0;
}

// The figure of a "Name:   1234 kB" line of /proc/meminfo, in bytes.
bool MeminfoBytes(const char* name, uint64_t* bytes) {
  char text[8192];
  if (!ReadProcFile("/proc/meminfo", text, sizeof text))
    return false;
  const size_t nameLength = strlen(name);
  for (const char* line = text; *line;) {
    if (strncmp(line, name, nameLength) == 0 && line[nameLength] == ':') {
      char* end = nullptr;
      unsigned long long kib = strtoull(line + nameLength + 1, &end, 10);
      if (end == line + nameLength + 1)
        return false;
      *bytes = kib > UINT64_MAX / 1024 ? UINT64_MAX : kib * 1024;
      return true;
    }
    const char* next = strchr(line, '\n');
    if (!next)
      break;
    line = next + 1;
  }
  return false;
}

// The measures of the running Linux system and process.
class LinuxMemoryMeasures : public LMemoryMeasures {
 public:
  bool DataLimit(uint64_t* bytes, bool* unlimited) override {
    struct rlimit limit;
    if (getrlimit(RLIMIT_DATA, &limit) != 0)
      return false;
    *unlimited = limit.rlim_cur == RLIM_INFINITY;
    *bytes = *unlimited ? 0 : static_cast<uint64_t>(limit.rlim_cur);
    return true;
  }

  // The data field of statm (data and stack pages): what RLIMIT_DATA is measured against. The
  // whole virtual size would also count code, shared libraries and reserved address space that the
  // limit does not cover.
  bool DataSize(uint64_t* bytes) override {
    char text[256];
    if (!ReadProcFile("/proc/self/statm", text, sizeof text))
      return false;
    const char* cursor = text;
    unsigned long long pages = 0;
    for (int field = 0; field < kStatmDataField + 1; ++field) {
      char* end = nullptr;
      pages = strtoull(cursor, &end, 10);
      if (end == cursor)
        return false;
      cursor = end;
    }
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0)
      return false;
    *bytes = pages * static_cast<uint64_t>(pageSize);
    return true;
  }

  bool ReclaimableBytes(uint64_t* bytes) override { return MeminfoBytes("MemAvailable", bytes); }
  bool FreeBytes(uint64_t* bytes) override { return MeminfoBytes("MemFree", bytes); }

 private:
  // statm: size resident shared text lib data dt.
  static constexpr int kStatmDataField = 5;
};

std::atomic<LMemoryMeasures*> gTestMeasures{nullptr};

LMemoryMeasures& Measures() {
  if (LMemoryMeasures* measures = gTestMeasures.load(std::memory_order_acquire))
    return *measures;
  static LinuxMemoryMeasures linuxMeasures;
  return linuxMeasures;
}

int64_t ClampToInt64(uint64_t bytes) {
  return bytes > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(bytes);
}

}  // namespace

ScopedRestore SetMemoryMeasuresForTesting(LMemoryMeasures* measures) {
  gTestMeasures.store(measures, std::memory_order_release);
  return ScopedRestore([] { gTestMeasures.store(nullptr, std::memory_order_release); });
}

int64_t GetReclaimableMemory() {
  uint64_t bytes = 0;
  return Measures().ReclaimableBytes(&bytes) ? ClampToInt64(bytes) : 0;
}

int64_t GetFreePhysicalMemory() {
  uint64_t bytes = 0;
  return Measures().FreeBytes(&bytes) ? ClampToInt64(bytes) : 0;
}

int64_t GetAvailableMemory() {
  LMemoryMeasures& measures = Measures();
  uint64_t reclaimable = 0;
  const bool reclaimableKnown = measures.ReclaimableBytes(&reclaimable);

  uint64_t limit = 0;
  bool unlimited = false;
  // With no limit, or none that can be read, the system's memory decides alone.
  if (!measures.DataLimit(&limit, &unlimited) || unlimited)
    return reclaimableKnown ? ClampToInt64(reclaimable) : INT64_MAX;

  uint64_t dataSize = 0;
  if (!measures.DataSize(&dataSize))
    dataSize = 0;
  // A process already above its limit has nothing left, not a negative amount.
  uint64_t headroom = limit > dataSize ? limit - dataSize : 0;
  if (reclaimableKnown && reclaimable < headroom)
    headroom = reclaimable;
  return ClampToInt64(headroom);
}

bool IsAllocationAllowed(uint64_t byteCount) {
  if (byteCount <= kAlwaysAttemptBytes)
    return true;
  return byteCount <= static_cast<uint64_t>(GetAvailableMemory()) / 2;
}

uint8_t* NewArrayNoThrow(uint64_t byteCount) {
  if (!IsAllocationAllowed(byteCount))
    return nullptr;
  return new (std::nothrow) uint8_t[byteCount];
}

float* AllocFloatArray(uint64_t count) {
  const uint64_t byteCount =
      count > UINT64_MAX / sizeof(float) ? UINT64_MAX : count * sizeof(float);
  if (!IsAllocationAllowed(byteCount))
    return nullptr;
  return new (std::nothrow) float[count];
}

uint8_t* ReallocArray(LArray<uint8_t>* owned, uint64_t byteCount) {
  owned->Reset();
  owned->data = NewArrayNoThrow(byteCount);
  return owned->data;
}

void* MemAlloc(size_t size, size_t /*alignment*/) {
  return malloc(size);
}

void MemFree(void* block) {
  free(block);
}
