/*
 * Turns a picture file, on disk or in memory, into an image. LoadImageFile reads the bytes and
 * passes them to DecodeImage, which asks SniffImageKind for the kind and calls the matching
 * decoder. The file name's extension plays no part. Each failure ends in an empty image, and no
 * state is kept between calls.
 */
#include "platform/imageio/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/imageio/bmp_reader.h"
#include "platform/imageio/icon_reader.h"
#include "platform/imageio/image_limits.h"
#include "platform/imageio/jpeg_reader.h"
#include "platform/imageio/tiff_reader.h"

namespace imageio {
namespace {

// No picture file we read comes near this size; larger files are refused before reading.
constexpr int64_t kMaxFileBytes = int64_t{256} << 20;

// The length is passed separately because several signatures contain zero bytes, where strlen
// would stop early.
bool StartsWith(const uint8_t* data, size_t size, const char* magic, size_t length) {
  return size >= length && std::memcmp(data, magic, length) == 0;
}

}  // namespace

ImageFileKind SniffImageKind(const uint8_t* data, size_t size) {
  if (!data)
    return ImageFileKind::kUnknown;
  if (StartsWith(data, size, "\x89PNG\r\n\x1a\n", 8))
    return ImageFileKind::kPng;
  if (StartsWith(data, size, "\xFF\xD8\xFF", 3))
    return ImageFileKind::kJpeg;
  // Both byte orders of classic TIFF (42, '*') and of BigTIFF (43, '+').
  if (StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4) ||
      StartsWith(data, size, "II+\0", 4) || StartsWith(data, size, "MM\0+", 4)) {
    return ImageFileKind::kTiff;
  }
  if (StartsWith(data, size, "BM", 2))
    return ImageFileKind::kBmp;
  // Two zero bytes, then the little-endian type: 1 for icons, 2 for cursors.
  if (StartsWith(data, size, "\0\0\1\0", 4) || StartsWith(data, size, "\0\0\2\0", 4))
    return ImageFileKind::kIcon;
  return ImageFileKind::kUnknown;
}

gfx::Image DecodeImage(const uint8_t* data, size_t size) {
  switch (SniffImageKind(data, size)) {
    case ImageFileKind::kPng:
      return gfx::Image::DecodePng(data, size);
    case ImageFileKind::kJpeg:
      return DecodeJpeg(data, size);
    case ImageFileKind::kTiff:
      return DecodeTiff(data, size);
    case ImageFileKind::kBmp:
      return DecodeBmp(data, size);
    case ImageFileKind::kIcon:
      return DecodeIcon(data, size);
    case ImageFileKind::kUnknown:
      break;
  }
  return gfx::Image();
}

gfx::Image LoadImageFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return gfx::Image();
  struct stat st;
  std::vector<uint8_t> bytes;
  // Only regular files have a size that can be relied on to size the buffer. Otherwise bytes stays
  // empty and DecodeImage gives an empty image.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= kMaxFileBytes) {
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    // read may return fewer bytes than asked for, so it is repeated from where it stopped. The
    // buffer is then cut to what really arrived, which matters if the file shrank after fstat.
    while (done < bytes.size()) {
      const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0)
        break;
      done += static_cast<size_t>(n);
    }
    bytes.resize(done);
  }
  close(fd);
  return DecodeImage(bytes.data(), bytes.size());
}

}  // namespace imageio
