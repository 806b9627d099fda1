/*
 * Classifies DSS dictation files by a few header bytes, decoding no sound. IsEncryptedDssFile
 * looks at the marker alone, while ReadDssHeader goes through size, marker and record times before
 * it looks at the coding byte. The two share constants but no state, and each opens and closes the
 * file itself.
 */
#include "audio/open/dss_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr char kDssEncryptedMarker[] = "enc";
constexpr char kDssPlainMarker[] = "dss";
constexpr int kDssMarkerAt = 1;
constexpr size_t kDssHeaderBlockBytes = 512;
// The fields read here end in the second header block, so a header has at least two.
constexpr uint8_t kDssFewestHeaderBlocks = 2;
constexpr size_t kDssRecordTimesAt[] = {0x26, 0x32};  // started and ended, YYMMDDhhmmss
constexpr size_t kDssRecordTimeBytes = 12;
constexpr size_t kDssCodingAt = 0x2a4;
constexpr uint8_t kDssStandardPlayCoding = 0;
constexpr uint8_t kDssLongPlayCoding = 2;

bool AllDigits(const uint8_t* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9')
      return false;
  }
  return true;
}

}  // namespace

// False also covers a file that cannot be opened or holds fewer than four bytes, so it does not
// prove a plain recording.
bool IsEncryptedDssFile(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  char start[kDssMarkerAt + 3];
  const bool encrypted = read(fd, start, sizeof start) == ssize_t(sizeof start) &&
                         memcmp(start + kDssMarkerAt, kDssEncryptedMarker, 3) == 0;
  close(fd);
  return encrypted;
}

DssHeader ReadDssHeader(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return DssHeader::kDamaged;
  // Two blocks are enough even for a longer header: the last field read, the coding at 0x2a4
  // (676), lies in the second.
  uint8_t header[kDssFewestHeaderBlocks * kDssHeaderBlockBytes];
  struct stat info {};
  const bool whole =
      fstat(fd, &info) == 0 && pread(fd, header, sizeof header, 0) == ssize_t(sizeof header);
  close(fd);
  // The first byte counts blocks: a file that starts with 6 must hold at least 6 * 512 = 3072
  // bytes.
  if (!whole || header[0] < kDssFewestHeaderBlocks ||
      uint64_t(info.st_size) < header[0] * kDssHeaderBlockBytes ||
      memcmp(header + kDssMarkerAt, kDssPlainMarker, 3) != 0)
    return DssHeader::kDamaged;
  for (size_t at : kDssRecordTimesAt) {
    if (!AllDigits(header + at, kDssRecordTimeBytes))
      return DssHeader::kDamaged;
  }
  const uint8_t coding = header[kDssCodingAt];
  return coding == kDssStandardPlayCoding || coding == kDssLongPlayCoding ? DssHeader::kFfmpegCoding
                                                                          : DssHeader::kOtherCoding;
}
