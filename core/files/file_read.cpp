/*
 * Reads files through plain descriptors, a line at a time or whole into a string. ReadTextFile
 * goes through ReadWholeFile to ReadLockedFile, which takes the shared lock, sizes the buffer and
 * fills it; closing the descriptor in ReadWholeFile gives the lock back on success and failure
 * alike. ReadTextFile then looks at the first bytes and converts UTF-16, strips a UTF-8 mark or
 * hands the bytes on. FileReadLine takes no lock and leaves the descriptor open.
 */
#include "core/files/file_read.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/files/fd_io.h"
#include "core/files/file_lock.h"
#include "core/memory/memory.h"
#include "core/text/containers.h"
#include "core/text/utf.h"

namespace {

constexpr int kWholeFileLockTimeoutMs = 5000;
constexpr char kReadLineFeed = 10;
constexpr char kReadCarriageReturn = 13;
// Bytes of UTF-8 per UTF-16 unit at most: 3 for a unit of the basic plane (U+FFFD for a stray
// surrogate included), 4 for a surrogate pair of 2 units.
constexpr uint64_t kUtf8BytesPerUnit = 3;

ssize_t ReadByte(int fd, char* c) {
  ssize_t got;
  while ((got = read(fd, c, 1)) < 0 && errno == EINTR) {
  }
  return got;
}

bool ReadLockedFile(int fd, LLongString& buffer) {
  if (FlockWithRetry(fd, LOCK_SH | LOCK_NB, kWholeFileLockTimeoutMs) != 0)
    return false;
  struct stat info;
  // Asked for only once the lock is held, so a writer that locks exclusively cannot change the
  // size before the read.
  uint64_t size = fstat(fd, &info) == 0 ? uint64_t(info.st_size) : 0;
  if (size > kMaxWholeFileBytes || !IsAllocationAllowed(size + 1))
    return false;
  if (!buffer.Reserve(size + 1))
    return false;
  int64_t got = ReadFully(fd, buffer.data, size);
  if (got < 0)
    return false;
  // A file that shrank since fstat keeps only what was there.
  buffer.length = uint64_t(got);
  buffer.data[buffer.length] = 0;
  return true;
}

// Converts UTF-16 after a byte-order mark into UTF-8. An odd last byte counts as a unit whose other
// byte is 0.
bool ConvertUtf16(const uint8_t* bytes, uint64_t byteCount, bool bigEndian, LLongString& text) {
  // Rounds up, so 3 bytes make 2 units.
  uint64_t unitCount = (byteCount + 1) / 2;
  if (!IsAllocationAllowed((unitCount + 1) * sizeof(uint32_t)) ||
      !IsAllocationAllowed(unitCount * kUtf8BytesPerUnit + 1))
    return false;
  LArray<uint16_t> units(unitCount + 1);
  for (uint64_t i = 0; i < unitCount; ++i) {
    uint16_t first = bytes[2 * i];
    uint16_t second = 2 * i + 1 < byteCount ? bytes[2 * i + 1] : 0;
    units[i] = bigEndian ? uint16_t(first << 8 | second) : uint16_t(second << 8 | first);
  }
  units[unitCount] = 0;
  LArray<uint32_t> codePoints(unitCount + 1);
  Utf16ToUtf32(codePoints.data, units.data, unitCount + 1);
  units.Reset();
  uint64_t budget = unitCount * kUtf8BytesPerUnit;
  text.Empty();
  if (!text.Reserve(budget + 1))
    return false;
  Utf32ToUtf8(text.data, codePoints.data, budget);
  // The budget is only an upper bound and the text ends at the first 0 unit, so the length is
  // counted from the result.
  text.length = strlen(text.data);
  return true;
}

}  // namespace

bool FileReadLine(int fd, char* line, size_t size) {
  if (size == 0)
    return false;
  line[0] = 0;
  if (fd == -1)
    return false;
  size_t stored = 0;
  char c;
  for (;;) {
    // The end of the file and a read error are treated alike: what is stored so far counts as the
    // last line.
    if (ReadByte(fd, &c) != 1) {
      line[stored] = 0;
      return stored > 0;
    }
    if (c == kReadLineFeed || c == kReadCarriageReturn)
      break;
    // Keeps one byte for the NUL: with a size of 4, "abcdef" is stored as "abc", and d, e and f
    // are read and dropped.
    if (stored + 1 < size)
      line[stored++] = c;
  }
  line[stored] = 0;
  char other = c == kReadLineFeed ? kReadCarriageReturn : kReadLineFeed;
  char next;
  // Only the opposite character belongs to this line end, so LF LF makes two ends and CR LF one.
  // Stepping back needs a seekable descriptor.
  if (ReadByte(fd, &next) == 1 && next != other)
    lseek(fd, -1, SEEK_CUR);
  return true;
}

bool ReadWholeFile(const char* path, LLongString& buffer) {
  int fd = open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd == -1)
    return false;
  bool ok = ReadLockedFile(fd, buffer);
  close(fd);
  return ok;
}

bool ReadWholeFileForward(const char* path, LLongString& buffer) {
  return ReadWholeFile(path, buffer);
}

bool ReadTextFile(const char* path, LLongString& text) {
  LLongString raw;
  if (!ReadWholeFile(path, raw))
    return false;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(raw.data);
  uint64_t count = raw.length;
  if (count >= 2 &&
      ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)))
    return ConvertUtf16(bytes + 2, count - 2, bytes[0] == 0xFE, text);
  if (count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    // The areas overlap, hence memmove; the + 1 brings the NUL along.
    memmove(raw.data, raw.data + 3, count - 3 + 1);
    raw.length = count - 3;
  }
  text = std::move(raw);
  return true;
}
