#pragma once

#include <cstdint>

#include "image/image_result.h"

class BufferedFile;
class GrowBuffer;
class LImageBuffer;
class LWaitInterface;
struct LImageFormat;

// The calling shape shared by every image file codec: an encoder writes a source buffer to a
// growable byte stream, a decoder reads a file into a destination buffer. Both report through the
// operation's wait interface and answer kDone, kCancelled or kFailed; no codec shows texts of its
// own. One thread at a time per request.

// Encoder settings, in the order the save dispatcher hands them on.
struct ImageSaveOptions {
  int32_t jpegQuality = 100;          // 0-100
  int32_t bmpDepth = 2;               // 0: 16-bit 5-6-5 written as 24-bit, 1: 24-bit, 2: 32-bit
  uint32_t bmpBackground = 0xFFFFFF;  // blue, green, red in the low three bytes
  int32_t pnmKind = 5;                // the digit after "P" minus one
  int32_t pnmThreshold = 32;          // black-and-white threshold 0-255
  int32_t heifMode = 0;               // 1: highest quality
  int32_t heifQuality = 90;           // 1-100
};

struct ImageEncodeRequest {
  const LImageBuffer* source = nullptr;
  const ImageSaveOptions* options = nullptr;  // null: the defaults
  GrowBuffer* output = nullptr;
};

struct ImageDecodeRequest {
  BufferedFile* reader = nullptr;  // positioned at the start of the file
  uint64_t pixelOffset = 0;        // DIB only: absolute offset of the pixels, 0 = none given
  LImageBuffer* destination = nullptr;
  uint32_t sourceDepth = 0;  // out: bits per pixel as stored in the file
};

// The progress of one codec run: sets its status text, reports fractions that grew by at least
// 0.01 since the last report and asks for a stop at each report.
class CodecProgress {
 public:
  // `wait` may be null: nothing is reported and nothing is cancelled.
  explicit CodecProgress(LWaitInterface* wait) : wait_(wait) {}

  // "Encoding %s image" or "Decoding %s image" with the codec's type name ("BMP", "PNG", ...).
  void Encoding(const char* typeName);
  void Decoding(const char* typeName);
  // Reports `fraction` under the 0.01 rule; true when the operation is to stop.
  [[nodiscard]] bool Report(double fraction);
  // Asks whether the operation is to stop.
  [[nodiscard]] bool Cancelled();

 private:
  LWaitInterface* wait_;
  double reported_ = -1;
};

// Output helpers: each false when the stream could not take every byte.
[[nodiscard]] bool PutBytes(GrowBuffer* out, const void* bytes, uint64_t count);
[[nodiscard]] bool PutLe16(GrowBuffer* out, uint32_t value);
[[nodiscard]] bool PutLe32(GrowBuffer* out, uint32_t value);
[[nodiscard]] bool PutBe16(GrowBuffer* out, uint32_t value);
[[nodiscard]] bool PutBe32(GrowBuffer* out, uint32_t value);
// Writes a little-endian 32-bit value at `position` (not beyond the bytes written) and returns the
// write position to the end.
[[nodiscard]] bool PatchLe32(GrowBuffer* out, uint64_t position, uint32_t value);

// Input helpers: each false when the file ended first.
[[nodiscard]] bool ReadExact(BufferedFile* in, void* out, uint64_t count);
[[nodiscard]] bool ReadLe16(BufferedFile* in, uint32_t* value);
[[nodiscard]] bool ReadLe32(BufferedFile* in, uint32_t* value);
[[nodiscard]] bool ReadBe16(BufferedFile* in, uint32_t* value);
[[nodiscard]] bool ReadBe32(BufferedFile* in, uint32_t* value);
[[nodiscard]] bool SkipBytes(BufferedFile* in, uint64_t count);

// Sets a decoded picture's resolution in pixels per metre and, both being positive, its pixel
// aspect to vertical : horizontal reduced.
void SetImageResolution(LImageFormat* format, uint32_t horizontal, uint32_t vertical);
// The horizontal resolution an encoder writes: vertical / aspect rounded when the aspect is
// positive, the stored horizontal value when the aspect has a denominator but is not positive,
// 0 without a denominator.
uint32_t DerivedHorizontalResolution(const LImageFormat& format);

// One row of a picture as colour words 0xAARRGGBB (width of them), through its pixel reader.
void ReadRowColours(const LImageBuffer& image, int32_t y, uint32_t* out);
// The start of row `y` of a decoded picture, for writing.
uint8_t* DecodedRow(LImageBuffer* image, int64_t y);

// Sizes `destination` to format `formatId` of width x height within the decoders' budget; false
// for a size outside it or memory that could not be had.
[[nodiscard]] bool AllocateDecodedImage(LImageBuffer* destination,
                                        int32_t formatId,
                                        int64_t width,
                                        int64_t height);
