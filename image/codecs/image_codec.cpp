/*
 * Gives the image codecs their common ground: throttled progress, byte-order reads and writes,
 * resolution and aspect arithmetic, and row access. Numbers are put together and taken apart with
 * shifts, so the host's byte order never matters. Trouble in the byte helpers travels as a false
 * result, which lets a codec chain a whole header with && and stop at the first failure. The two
 * resolution functions are inverses of each other for a positive aspect: a decoder stores
 * horizontal, vertical and aspect, and an encoder derives horizontal again from the other two.
 */
#include "image/codecs/image_codec.h"

#include <cmath>
#include <numeric>

#include "core/files/buffered_file.h"
#include "core/memory/grow_buffer.h"
#include "core/text/short_string.h"
#include "core/threads/wait_interface.h"
#include "image/buffer/image_buffer.h"
#include "image/format/image_format.h"
#include "image/pixels/pixel_access.h"
#include "platform/graphics/decode_limits.h"

namespace {

void SetStatus(LWaitInterface* wait, const char* format, const char* typeName) {
  if (!wait)
    return;
  LShortString text;
  text.Format(format, typeName);
  wait->SetStatusText(text, 0);
}

}  // namespace

void CodecProgress::Encoding(const char* typeName) {
  SetStatus(wait_, "Encoding %s image", typeName);
}

void CodecProgress::Decoding(const char* typeName) {
  SetStatus(wait_, "Decoding %s image", typeName);
}

// A step that is too small returns false without asking about a stop, so a cancel is noticed only
// at the next reported step. After 0.50, a call with 0.505 does nothing and one with 0.52 reports
// and asks.
bool CodecProgress::Report(double fraction) {
  if (!wait_)
    return false;
  // The negative start value of reported_ lets the first call through whatever its fraction.
  if (reported_ >= 0 && fraction - reported_ < 0.01)
    return false;
  reported_ = fraction;
  wait_->SetProgress(fraction);
  return wait_->IsCancelled();
}

bool CodecProgress::Cancelled() {
  return wait_ && wait_->IsCancelled();
}

// A count of zero succeeds without touching the stream, so an empty block may come with any
// pointer.
bool PutBytes(GrowBuffer* out, const void* bytes, uint64_t count) {
  return count == 0 || out->Append(bytes, count) == count;
}

// Bits above the low 16 are dropped: 0x12345 is written as 45 23.
bool PutLe16(GrowBuffer* out, uint32_t value) {
  const uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  return PutBytes(out, b, 2);
}

bool PutLe32(GrowBuffer* out, uint32_t value) {
  const uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return PutBytes(out, b, 4);
}

bool PutBe16(GrowBuffer* out, uint32_t value) {
  const uint8_t b[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return PutBytes(out, b, 2);
}

bool PutBe32(GrowBuffer* out, uint32_t value) {
  const uint8_t b[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                        static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return PutBytes(out, b, 4);
}

// Moves the write position back, overwrites four bytes and restores the position even when the
// write failed, so that later appends still go to the end.
bool PatchLe32(GrowBuffer* out, uint64_t position, uint32_t value) {
  if (!out->holder || position > out->holder->size)
    return false;
  const uint64_t end = out->holder->size;
  out->position = position;
  const bool written = PutLe32(out, value);
  // A patch near the end can lengthen the stream: with 100 bytes and position 98 it ends at 102,
  // and that becomes the new position.
  out->position = end > out->position ? end : out->position;
  return written;
}

bool ReadExact(BufferedFile* in, void* out, uint64_t count) {
  return in->Read(out, count) == count;
}

// On a short read *value keeps its old content, as in the three readers below.
bool ReadLe16(BufferedFile* in, uint32_t* value) {
  uint8_t b[2];
  if (!ReadExact(in, b, 2))
    return false;
  *value = uint32_t{b[0]} | uint32_t{b[1]} << 8;
  return true;
}

bool ReadLe32(BufferedFile* in, uint32_t* value) {
  uint8_t b[4];
  if (!ReadExact(in, b, 4))
    return false;
  *value = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
  return true;
}

bool ReadBe16(BufferedFile* in, uint32_t* value) {
  uint8_t b[2];
  if (!ReadExact(in, b, 2))
    return false;
  *value = uint32_t{b[0]} << 8 | b[1];
  return true;
}

bool ReadBe32(BufferedFile* in, uint32_t* value) {
  uint8_t b[4];
  if (!ReadExact(in, b, 4))
    return false;
  *value = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
  return true;
}

// Skips by reading, so a file that ends inside the skipped stretch is noticed. 1300 bytes go as
// 512, 512 and 276.
bool SkipBytes(BufferedFile* in, uint64_t count) {
  uint8_t scratch[512];
  while (count > 0) {
    const uint64_t step = count < sizeof scratch ? count : sizeof scratch;
    if (!ReadExact(in, scratch, step))
      return false;
    count -= step;
  }
  return true;
}

void SetImageResolution(LImageFormat* format, uint32_t horizontal, uint32_t vertical) {
  format->horizontalResolution = horizontal;
  format->verticalResolution = vertical;
  // Horizontal 3000 and vertical 6000 have the divisor 3000 and give the aspect 2:1. If either is
  // zero the aspect stays as it was.
  if (horizontal > 0 && vertical > 0) {
    const uint32_t g = std::gcd(horizontal, vertical);
    const uint32_t num = vertical / g, den = horizontal / g;
    // The aspect holds signed 32-bit terms; a reduced pair that does not fit leaves it unchanged.
    if (num <= INT32_MAX && den <= INT32_MAX)
      format->aspect = LRational{static_cast<int32_t>(num), static_cast<int32_t>(den)};
  }
}

uint32_t DerivedHorizontalResolution(const LImageFormat& format) {
  if (format.aspect.den == 0)
    return 0;
  const double a = static_cast<double>(format.aspect.num) / format.aspect.den;
  if (a <= 0)
    return format.horizontalResolution;
  // Vertical 6000 with aspect 2:1 gives 3000.
  const double h = std::round(format.verticalResolution / a);
  // Converting a double beyond the 32-bit range is undefined, so a tiny aspect ends at the largest
  // value.
  return h >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(h);
}

bool AllocateDecodedImage(LImageBuffer* destination,
                          int32_t formatId,
                          int64_t width,
                          int64_t height) {
  // Must come before the casts to 32 bits below, which could turn an oversized value into a
  // harmless-looking one.
  if (!gfx::ImageSizeAllowed(width, height))
    return false;
  const LImageFormat format =
      LImageFormat::Make(formatId, static_cast<int32_t>(width), static_cast<int32_t>(height));
  return destination->AllocateStore(format, 0, 0, 0);
}

void ReadRowColours(const LImageBuffer& image, int32_t y, uint32_t* out) {
  const LImageFormat& format = image.GetFormat();
  const PixelReadFunction read = GetPixelReadFunction(format.formatId);
  const uint32_t step = ImageFormatAccessBytes(format.formatId);
  // The row number is widened first, because row times stride can exceed 32 bits.
  const uint8_t* row = image.GetPlane() + static_cast<uint64_t>(y) * format.rowStride;
  for (int32_t x = 0; x < format.width; ++x, row += step)
    out[x] = read(row);
}

uint8_t* DecodedRow(LImageBuffer* image, int64_t y) {
  return image->GetWritablePlane() + static_cast<uint64_t>(y) * image->GetFormat().rowStride;
}
