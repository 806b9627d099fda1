/*
 * Writes and reads one-bit WBMP pictures. Both directions share one layout: a zero type, a zero
 * byte, width and height as 7-bit groups, then rows packed eight pixels to a byte with the
 * leftmost in the top bit. Encoding appends to the request's output and dithers mid greys with
 * random draws, so two encodings of one picture can differ. Decoding expands each bit to a black
 * or white BGR pixel.
 */
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <vector>

#include "core/files/buffered_file.h"
#include "core/memory/grow_buffer.h"
#include "image/buffer/image_buffer.h"
#include "image/codecs/small_codecs.h"

namespace {

// Splits the value into 7-bit groups from the low end, then writes them highest first, with the
// top bit set on all but the last byte. 300 gives groups 0x2C and 0x02 and is written as 0x82
// 0x2C. Zero still takes one byte because the loop tests at its end.
bool PutMultiByte(GrowBuffer* out, uint32_t value) {
  uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = value & 0x7F;
    value >>= 7;
  } while (value != 0 && n < 4);
  for (int i = n - 1; i >= 0; --i) {
    const uint8_t b = static_cast<uint8_t>(groups[i] | (i > 0 ? 0x80 : 0));
    if (!PutBytes(out, &b, 1))
      return false;
  }
  return true;
}

// A multi-byte integer of at most 28 bits (four groups).
bool ReadMultiByte(BufferedFile* in, uint32_t* value) {
  *value = 0;
  for (int i = 0; i < 4; ++i) {
    uint8_t b;
    if (!ReadExact(in, &b, 1))
      return false;
    *value = *value << 7 | (b & 0x7F);
    if ((b & 0x80) == 0)
      return true;
  }
  // Four bytes with the continuation bit set leave the number unfinished, so it is refused.
  return false;
}

// rand(), seeded once per process from the time of day, the time and the process id.
int DitherRand() {
  static std::once_flag seeded;
  std::call_once(seeded, [] {
    timeval now;
    gettimeofday(&now, nullptr);
    srand(static_cast<unsigned>(now.tv_usec ^ now.tv_sec ^ time(nullptr) ^ getpid()));
  });
  return rand();
}

}  // namespace

ImageResult EncodeWbmpImage(LWaitInterface* wait, const ImageEncodeRequest& request) {
  CodecProgress(wait).Encoding("WBMP");
  const LImageBuffer& source = *request.source;
  const LImageFormat& format = source.GetFormat();
  GrowBuffer* out = request.output;
  if (!PutMultiByte(out, 0) || !PutBytes(out, "\0", 1) ||
      !PutMultiByte(out, uint32_t(format.width)) || !PutMultiByte(out, uint32_t(format.height))) {
    return ImageResult::kFailed;
  }
  std::vector<uint32_t> colours(static_cast<size_t>(format.width));
  // Each row starts on a byte boundary: 10 pixels take 2 bytes.
  std::vector<uint8_t> row((static_cast<size_t>(format.width) + 7) / 8);
  for (int32_t y = 0; y < format.height; ++y) {
    ReadRowColours(source, y, colours.data());
    // Pixels only set bits, so the previous row's bits must be cleared first.
    std::fill(row.begin(), row.end(), 0);
    for (int32_t x = 0; x < format.width; ++x) {
      const uint32_t c = colours[static_cast<size_t>(x)];
      const double l = (0.3 * (c >> 16 & 0xFF) + 0.59 * (c >> 8 & 0xFF) + 0.11 * (c & 0xFF)) / 255;
      const int r = DitherRand();
      bool white;
      if (l <= 0.1) {
        white = false;
      } else if (l >= 0.9) {
        white = true;
      } else if ((DitherRand() >> 14 & 1) == 0) {
        // The random threshold lies between 0.25 and 0.75, so here a lightness of 0.2 stays black
        // and 0.5 turns white about half the time.
        white = ((r % 1000) / 999.0 - 0.5) * 0.5 + 0.5 < l;
      } else {
        // Repeating runs of white and black: lightness 0.25 gives on 1 and off 3, one white pixel
        // in four. The limits 0.1 and 0.9 above keep both divisors away from zero.
        const double on = l < 0.5 ? 1 : l / (1 - l), off = l < 0.5 ? (1 - l) / l : 1;
        const double n = double(y) * format.width + x;
        white = n - std::trunc(n / (on + off)) * (on + off) < on;
      }
      if (white)
        row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    if (!PutBytes(out, row.data(), row.size()))
      return ImageResult::kFailed;
  }
  return ImageResult::kDone;
}

ImageResult DecodeWbmpImage(LWaitInterface* wait, ImageDecodeRequest* request) {
  CodecProgress progress(wait);
  progress.Decoding("WBMP");
  BufferedFile* in = request->reader;
  uint32_t type, width, height;
  uint8_t fixed;
  if (!ReadMultiByte(in, &type) || type != 0 || !ReadExact(in, &fixed, 1) || fixed != 0 ||
      !ReadMultiByte(in, &width) || !ReadMultiByte(in, &height)) {
    return ImageResult::kFailed;
  }
  LImageBuffer* image = request->destination;
  if (!AllocateDecodedImage(image, kImageFormatBgr24, width, height))
    return ImageResult::kFailed;
  request->sourceDepth = 1;
  if (progress.Report(0))
    return ImageResult::kCancelled;
  std::vector<uint8_t> row((uint64_t{width} + 7) / 8);
  for (uint32_t y = 0; y < height; ++y) {
    if (!ReadExact(in, row.data(), row.size()))
      return ImageResult::kFailed;
    uint8_t* out = DecodedRow(image, y);
    for (uint32_t x = 0; x < width; ++x) {
      // Pixel 10 is bit 5 of byte 1.
      const uint8_t v = (row[x / 8] >> (7 - x % 8) & 1) ? 255 : 0;
      out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = v;
    }
    if (progress.Report(double(y + 1) / height))
      return ImageResult::kCancelled;
  }
  return ImageResult::kDone;
}
