/*
 * Turns the description of a cache entry into chunk records and back. ReadAudInfoFile opens and
 * locks the file, then ReadAudInfo checks that it is whole and walks the root's records, passing a
 * source group on to ReadSourceGroup. Unknown tags are skipped. The result is reset before
 * reading, but after a failure it may hold the fields read so far, so callers must go by the
 * return value.
 */
#include "audio/cache/aud_info.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/chunks/chunk_iterator.h"
#include "core/chunks/tagged_chunk_reader.h"
#include "core/chunks/tagged_chunk_writer.h"
#include "core/files/file_lock.h"

namespace {

// A little-endian signed value of `bytes` (4 or 8) bytes; false when the chunk is shorter.
bool ReadSigned(ChunkIterator& it, uint32_t bytes, int64_t* value) {
  // The buffer limits `bytes` to 8.
  uint8_t data[8];
  if (it.ReadData(data, bytes) != bytes)
    return false;
  // Built from the last byte down, whatever the host's byte order: E8 03 00 00 gives 0x3E8, which
  // is 1000.
  uint64_t bits = 0;
  for (uint32_t i = bytes; i > 0; --i)
    bits = (bits << 8) | data[i - 1];
  // Four-byte values pass through int32_t to keep their sign: FF FF FF FF becomes -1, not
  // 4294967295.
  if (bytes == 4)
    *value = static_cast<int32_t>(static_cast<uint32_t>(bits));
  else
    *value = static_cast<int64_t>(bits);
  return true;
}

void ReadSourceGroup(LTaggedChunkReader& reader, const ChunkHeader& group, AudInfo* info) {
  info->hasSource = true;
  for (ChunkIterator it(reader, group); it.Valid(); it.Advance()) {
    int64_t value = 0;
    switch (it.Current().tag) {
      case kAudInfoSourcePathTag: {
        // The path is kept up to the buffer's size; the rest of the chunk is skipped by Advance.
        uint64_t got = it.ReadData(info->sourcePath, kPathMaxChars);
        // At most kPathMaxChars bytes were read, which leaves room for the terminator.
        info->sourcePath[got] = 0;
        break;
      }
      // A later time record in the group replaces an earlier one, unlike the entry time, where the
      // first wins.
      case kAudInfoSourceTime32Tag:
      case kAudInfoSourceTime64Tag:
        if (ReadSigned(it, it.Current().tag == kAudInfoSourceTime32Tag ? 4 : 8, &value)) {
          info->hasSourceTime = true;
          info->sourceTime = value;
        }
        break;
      case kAudInfoSourceSizeTag:
        if (ReadSigned(it, 8, &value)) {
          info->hasSourceSize = true;
          info->sourceSize = value;
        }
        break;
      case kAudInfoSourceExtraTag:
        if (ReadSigned(it, 4, &value))
          info->sourceExtra = static_cast<int32_t>(value);
        break;
      default:
        break;
    }
  }
}

}  // namespace

bool ReadAudInfo(int fd, AudInfo* info) {
  *info = AudInfo();
  LTaggedChunkReader reader;
  if (!reader.Open(fd, kAudInfoFileType))
    return false;
  // A file that ends before its root chunk does was cut short: records in it may be partial.
  struct stat status;
  const ChunkHeader& root = reader.Root();
  // The position is tested first so that the subtraction cannot go negative and wrap in the cast.
  // With data starting at byte 16 and a root size of 40, a 55-byte file leaves 39 bytes and is
  // refused.
  if (fstat(fd, &status) != 0 || status.st_size < root.dataPosition ||
      root.size > static_cast<uint64_t>(status.st_size - root.dataPosition))
    return false;
  for (ChunkIterator it(reader); it.Valid(); it.Advance()) {
    const ChunkHeader& header = it.Current();
    int64_t value = 0;
    switch (header.tag) {
      case kAudInfoRateTag:
        info->rateHz = it.ReadU32();
        break;
      case kAudInfoChannelsTag:
        info->channels = it.ReadU32();
        break;
      case kAudInfoTime32Tag:
      case kAudInfoTime64Tag:
        // A record too short to read leaves the flag unset, so the next time record can still
        // supply the value.
        if (!info->hasEntryTime &&
            ReadSigned(it, header.tag == kAudInfoTime32Tag ? 4 : 8, &value)) {
          info->hasEntryTime = true;
          info->entryTime = value;
        }
        break;
      case kAudInfoSourceGroupTag:
        if (header.type == kChunkTypeGroup)
          ReadSourceGroup(reader, header, info);
        break;
      default:
        break;
    }
  }
  return reader.Ok();
}

bool ReadAudInfoFile(const char* path, AudInfo* info) {
  *info = AudInfo();
  if (!path || !path[0])
    return false;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd == -1)
    return false;
  // The lock comes first in the condition, so nothing is read without it. Closing the descriptor
  // gives the lock back.
  bool ok =
      FlockWithRetry(fd, LOCK_SH | LOCK_NB, kAudInfoLockTimeoutMs) == 0 && ReadAudInfo(fd, info);
  close(fd);
  return ok;
}

bool WriteAudInfo(int fd, uint32_t rateHz, uint32_t channels) {
  LTaggedChunkWriter writer;
  writer.Open(fd, kAudInfoFileType, kAudInfoFileFlags);
  writer.WriteU32(kAudInfoRateTag, rateHz);
  writer.WriteU32(kAudInfoChannelsTag, channels);
  writer.EndGroup(kRootChunkTag);
  return writer.Ok();
}
