/*
 * Reads a zip archive's central directory from a file or from memory and passes each entry to a
 * visitor. Both entry points fill a Source and share one parser, which finds the end record at the
 * tail, checks the directory's bounds, loads it whole and walks it entry by entry. Entries are
 * reported during the walk, so a visitor may have seen some before a later one makes the parse
 * fail. Callers should act on what was collected only after the result is true.
 */
#include "core/components/zip_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/memory/memory.h"
#include "core/text/containers.h"

namespace {

constexpr uint16_t kExtendedCount16 = 0xFFFF;
constexpr uint32_t kExtended32 = 0xFFFFFFFF;

// Where the bytes come from: a file or a buffer.
struct Source {
  int fd = -1;
  const uint8_t* data = nullptr;
  uint64_t size = 0;

  // Reads `count` bytes at `offset`; false when they are not all there.
  bool ReadAt(uint64_t offset, uint8_t* out, uint64_t count) const {
    // The offset is tested first so that the subtraction cannot wrap. With size 100 and offset 90,
    // a count of 20 exceeds the remaining 10 and is refused.
    if (offset > size || count > size - offset)
      return false;
    if (data) {
      memcpy(out, data + offset, count);
      return true;
    }
    while (count > 0) {
      const ssize_t got = pread(fd, out, count, off_t(offset));
      if (got < 0 && errno == EINTR)
        continue;
      // Zero means that the file ended early, for instance because it was shortened after its size
      // was taken.
      if (got <= 0)
        return false;
      out += got;
      offset += uint64_t(got);
      count -= uint64_t(got);
    }
    return true;
  }
};

uint16_t Read16(const uint8_t* p) {
  return uint16_t(p[0] | p[1] << 8);
}

uint32_t Read32(const uint8_t* p) {
  // Each byte is widened before the shift; a top byte of 0x80 or more would not fit a signed int
  // when shifted by 24.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Finds the end record: the last signature whose comment ends exactly at the end of the archive.
bool FindEndRecord(const Source& source, uint8_t* record, uint64_t* recordOffset) {
  if (source.size < ZipDirectory::kEndRecordBytes)
    return false;
  // The record can start at most 22 + 65535 = 65557 bytes before the end, so no more than that is
  // read, however large the archive is.
  const uint64_t span = source.size < ZipDirectory::kEndRecordBytes + ZipDirectory::kMaxCommentBytes
                            ? source.size
                            : ZipDirectory::kEndRecordBytes + ZipDirectory::kMaxCommentBytes;
  const uint64_t spanStart = source.size - span;
  LArray<uint8_t> tail(span);
  if (!source.ReadAt(spanStart, tail.data, span))
    return false;
  // Starts at span - 22, the last place where a record fits, and runs down to 0 inclusive.
  // Decrementing inside the condition keeps the unsigned index from wrapping.
  for (uint64_t at = span - ZipDirectory::kEndRecordBytes + 1; at-- > 0;) {
    const uint8_t* p = tail.data + at;
    // The signature may also occur by chance inside a comment, so the length must agree too: with
    // a 5-byte comment the record must start at span - 27.
    if (Read32(p) == ZipDirectory::kEndSignature &&
        at + ZipDirectory::kEndRecordBytes + Read16(p + 20) == span) {
      memcpy(record, p, ZipDirectory::kEndRecordBytes);
      *recordOffset = spanStart + at;
      return true;
    }
  }
  return false;
}

bool Parse(const Source& source, ZipDirectory::Visitor visitor, void* context) {
  uint8_t end[ZipDirectory::kEndRecordBytes];
  uint64_t endOffset = 0;
  if (!FindEndRecord(source, end, &endOffset))
    return false;
  const uint16_t disk = Read16(end + 4);
  const uint16_t directoryDisk = Read16(end + 6);
  const uint16_t entriesHere = Read16(end + 8);
  const uint16_t entries = Read16(end + 10);
  const uint64_t directorySize = Read32(end + 12);
  const uint64_t directoryOffset = Read32(end + 16);
  // All-ones fields mark values held in the 64-bit extension and are refused. The directory must
  // end no later than the end record: with that record at 1000 and an offset of 900, the size may
  // be at most 100. The order of the last two tests keeps the subtraction from wrapping.
  if (disk != 0 || directoryDisk != 0 || entriesHere != entries || entries == kExtendedCount16 ||
      directorySize == kExtended32 || directoryOffset == kExtended32 ||
      directorySize > ZipDirectory::kMaxDirectoryBytes || directoryOffset > endOffset ||
      directorySize > endOffset - directoryOffset) {
    return false;
  }
  LArray<uint8_t> directory;
  // The extra byte keeps the request above zero for an archive without entries.
  directory.data = NewArrayNoThrow(directorySize + 1);
  if (!directory.data || !source.ReadAt(directoryOffset, directory.data, directorySize))
    return false;
  uint64_t at = 0;
  for (uint32_t index = 0; index < entries; ++index) {
    // `at` never passes directorySize, because each step is checked before it is taken, so this
    // difference cannot wrap.
    if (directorySize - at < ZipDirectory::kEntryFixedBytes)
      return false;
    const uint8_t* p = directory.data + at;
    if (Read32(p) != ZipDirectory::kEntrySignature)
      return false;
    const uint64_t nameLength = Read16(p + 28);
    const uint64_t variableLength = nameLength + Read16(p + 30) + Read16(p + 32);
    if (directorySize - at - ZipDirectory::kEntryFixedBytes < variableLength)
      return false;
    const uint32_t compressed = Read32(p + 20);
    const uint32_t uncompressed = Read32(p + 24);
    const uint32_t localOffset = Read32(p + 42);
    // Entry data precedes the directory, so a local offset at or beyond its start is refused.
    if (compressed == kExtended32 || uncompressed == kExtended32 || localOffset == kExtended32 ||
        localOffset >= directoryOffset) {
      return false;
    }
    // This copy lasts for one round of the loop. A visitor that wants to keep the name must copy
    // it.
    LArray<char> name(nameLength + 1);
    memcpy(name.data, p + ZipDirectory::kEntryFixedBytes, nameLength);
    name[nameLength] = 0;
    ZipEntry entry;
    entry.name = name.data;
    entry.nameLength = uint32_t(nameLength);
    entry.madeBy = Read16(p + 4);
    entry.externalAttributes = Read32(p + 38);
    entry.compressedSize = compressed;
    entry.uncompressedSize = uncompressed;
    if (!visitor(context, entry))
      return false;
    at += ZipDirectory::kEntryFixedBytes + variableLength;
  }
  // Bytes left over after the counted entries make the parse fail, even though the visitor has
  // accepted them all.
  return at == directorySize;
}

}  // namespace

bool ZipEntry::HasUnixMode() const {
  // For example, madeBy 0x031E has the high byte 3, and attributes 0x81A40000 give the mode
  // 0x81A4, octal 100644: a regular file with permissions 0644. A zero mode counts as absent.
  return (madeBy >> 8) == ZipDirectory::kUnixSystem && (externalAttributes >> 16) != 0;
}

uint32_t ZipEntry::UnixMode() const {
  return HasUnixMode() ? externalAttributes >> 16 : 0;
}

bool ZipDirectory::ParseFile(const char* path, Visitor visitor, void* context) {
  Source source;
  source.fd = open(path, O_RDONLY | O_CLOEXEC);
  if (source.fd < 0)
    return false;
  struct stat info;
  // Only a regular file has a size that can bound the reads, so folders and devices are refused.
  // The descriptor is closed below on either outcome.
  bool ok = fstat(source.fd, &info) == 0 && S_ISREG(info.st_mode);
  if (ok) {
    source.size = uint64_t(info.st_size);
    ok = Parse(source, visitor, context);
  }
  close(source.fd);
  return ok;
}

bool ZipDirectory::ParseBuffer(const uint8_t* data, uint64_t size, Visitor visitor, void* context) {
  // A null pointer with a nonzero size is refused, since ReadAt takes null data to mean a file. An
  // empty buffer gives false later, being shorter than an end record.
  if (!data && size)
    return false;
  Source source;
  source.data = data ? data : reinterpret_cast<const uint8_t*>("");
  source.size = size;
  return Parse(source, visitor, context);
}
