/*
 * Judges a media file from its extension and a few header bytes, read through plain descriptor
 * calls with nothing decoded. The checks share a small descriptor holder whose reads succeed only
 * in full, so a missing or truncated file shows up as a failed read and an early return. The
 * FFmpeg check reuses the AVI header walk to learn the video's codec tag, while the OpenDML check
 * hops from one RIFF piece to the next by their sizes.
 */
#include "video/media/media_file_checks.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

#include "core/files/fd_io.h"
#include "core/files/path.h"
#include "platform/audiofile/riff_chunk_check.h"

namespace {

// Each byte is widened before its shift so the top one stays unsigned: 40 9C 00 00 in hex gives
// 0x9C40, which is 40000.
uint32_t LittleEndian32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
         uint32_t(bytes[3]) << 24;
}

bool HasTag(const uint8_t* bytes, const char* tag) {
  return memcmp(bytes, tag, 4) == 0;
}

// The descriptor of a file opened read-only, closed when the holder goes.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const char* path) : fd_(open(path, O_RDONLY | O_CLOEXEC)) {}
  ~ReadOnlyFile() {
    if (fd_ >= 0)
      close(fd_);
  }
  // A copy would close the same descriptor a second time.
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // Reads exactly `count` bytes; false on a short read or a closed file.
  bool Read(void* out, uint64_t count) {
    return fd_ >= 0 && ReadFully(fd_, out, count) == int64_t(count);
  }
  // Seeking past the end of a file succeeds, so an overlong skip is noticed only by the next Read.
  bool Skip(uint64_t count) { return fd_ >= 0 && lseek(fd_, off_t(count), SEEK_CUR) >= 0; }
  int Fd() const { return fd_; }

 private:
  int fd_;
};

// A list header: "LIST", size, and the list type `type`.
bool ReadListHeader(ReadOnlyFile& file, const char* type) {
  uint8_t bytes[12];
  return file.Read(bytes, sizeof bytes) && HasTag(bytes, "LIST") && HasTag(bytes + 8, type);
}

}  // namespace

void ReadAviHeader(AviHeaderInfo* info, const char* path) {
  ReadOnlyFile file(path);
  uint8_t bytes[12];
  if (!file.Read(bytes, 12) || !HasTag(bytes, "RIFF") || !HasTag(bytes + 8, "AVI "))
    return;
  if (!ReadListHeader(file, "hdrl"))
    return;
  if (!file.Read(bytes, 8) || !HasTag(bytes, "avih"))
    return;
  if (!file.Read(bytes, 4))
    return;
  info->microsecondsPerFrame = LittleEndian32(bytes);
  // The avih body is taken as 56 bytes: the frame time at 0, the width at 4 + 28 = 32, the height
  // at 36, and 40 + 16 = 56 as its end.
  if (!file.Skip(28) || !file.Read(bytes, 4))
    return;
  info->width = LittleEndian32(bytes);
  if (!file.Read(bytes, 4))
    return;
  info->height = LittleEndian32(bytes);
  if (!file.Skip(16) || !ReadListHeader(file, "strl"))
    return;
  // The chunks of the stream lists, up to the first video stream header.
  while (file.Read(bytes, 8)) {
    const uint64_t size = LittleEndian32(bytes + 4);
    // RIFF chunks are padded to an even length that the size field leaves out: a size of 5 takes
    // up 6 bytes.
    const uint64_t padded = size + (size & 1);
    if (HasTag(bytes, "strh")) {
      uint8_t type[4];
      if (!file.Read(type, 4))
        return;
      if (HasTag(type, "vids")) {
        uint8_t handler[4];
        if (!file.Read(handler, 4))
          return;
        // Upper case here lets FfmpegCanOpenFile compare the tag with one spelling.
        for (int i = 0; i < 4; ++i)
          info->fourCc[i] = uint8_t(toupper(handler[i]));
        return;
      }
      // The type's 4 bytes are already consumed. A size of 0 would make the unsigned subtraction
      // wrap, so sizes below 4 end the walk.
      if (size < 4 || !file.Skip(padded - 4))
        return;
    } else if (HasTag(bytes, "LIST")) {
      // A further stream list is entered, not skipped: only its type is consumed, so the next 8
      // bytes read are its first chunk's head.
      uint8_t type[4];
      if (!file.Read(type, 4) || !HasTag(type, "strl"))
        return;
    } else if (!file.Skip(padded)) {
      return;
    }
  }
}

bool FfmpegCanOpenFile(const char* path) {
  if (audiofile::IsChunkFileWithOverlongChunk(path))
    return false;
  char extension[kPathSize];
  // The length includes the dot, so ".tiff" has five characters and is let through here.
  if (!PathGetExtension(extension, path) || strlen(extension) != 4)
    return true;
  for (char* c = extension; *c; ++c)
    *c = char(tolower(static_cast<unsigned char>(*c)));
  if (strcmp(extension, ".wpp") == 0 || strcmp(extension, ".jp2") == 0 ||
      strcmp(extension, ".tif") == 0)
    return false;
  if (strcmp(extension, ".avi") == 0) {
    AviHeaderInfo info;
    ReadAviHeader(&info, path);
    // A header walk that stopped early leaves the tag at all bits set, which does not match, so
    // such a file is still offered.
    return !HasTag(info.fourCc, "TSCC");
  }
  if (strcmp(extension, ".ram") == 0) {
    uint8_t start[4];
    ReadOnlyFile file(path);
    return file.Read(start, 4) && start[0] == '.' && (start[1] == 'r' || start[1] == 'R');
  }
  return true;
}

bool IsOpenDmlAvi(const char* path) {
  char extension[kPathSize];
  if (!path || !PathGetExtension(extension, path) || strcasecmp(extension, ".avi") != 0)
    return false;
  ReadOnlyFile file(path);
  struct stat status;
  if (file.Fd() < 0 || fstat(file.Fd(), &status) != 0)
    return false;
  const uint64_t fileSize = uint64_t(status.st_size);
  uint64_t offset = 0;
  for (int piece = 0; piece < kOpenDmlMaxPieces && offset + 12 <= fileSize; ++piece) {
    uint8_t header[12];
    // The seek is absolute because the previous header read moved the position. Offsets are
    // 64-bit, so sizes near 4 GB add up without wrapping.
    if (lseek(file.Fd(), off_t(offset), SEEK_SET) < 0 || !file.Read(header, sizeof header) ||
        !HasTag(header, "RIFF"))
      return false;
    if (HasTag(header + 8, "AVIX"))
      return true;
    // With a size of 20 at offset 0, the next header is looked for at 28. The lower limit of 5
    // means each step moves at least 13 bytes, more than the header just read.
    const uint64_t size = LittleEndian32(header + 4);
    if (size < 5)
      return false;
    // The piece is its 8-byte head and `size` bytes: the next one starts past both.
    offset += 8 + size;
  }
  return false;
}
