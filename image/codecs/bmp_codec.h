#pragma once

#include <cstdint>

#include "image/codecs/image_codec.h"

// Windows bitmaps: the 14-byte BMP file header around a device-independent bitmap (DIB). One
// thread at a time per request.

struct BmpFileHeader {
  uint32_t magic = 0;  // "BM" reads as 0x4D42
  uint32_t fileSize = 0;
  uint32_t pixelOffset = 0;
};

// The DIB info header as read or written; the masks are those of bit-field files.
struct DibInfoHeader {
  uint32_t headerSize = 0;
  int32_t width = 0;
  int32_t height = 0;  // negative: rows top-down
  uint32_t planes = 1;
  uint32_t bitCount = 0;
  uint32_t compression = 0;  // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
  uint32_t imageSize = 0;
  int32_t horizontalResolution = 0;  // pixels per metre
  int32_t verticalResolution = 0;
  uint32_t coloursUsed = 0;
  uint32_t coloursImportant = 0;
  uint32_t redMask = 0;
  uint32_t greenMask = 0;
  uint32_t blueMask = 0;
  uint32_t alphaMask = 0;
};

// Writes a BMP file: 24 bits for depth choices 0 (colours at 5-6-5 precision) and 1, 32 bits with
// alpha for 2; translucent pixels of the 24-bit choices are laid over the background colour.
[[nodiscard]] ImageResult EncodeBmpImage(LWaitInterface* wait, const ImageEncodeRequest& request);
// Writes the DIB (info header and rows bottom-up) of a source of format 0 (32 bits, 124-byte
// header with bit fields), 1 or 2 (24 bits, 40-byte header); kFailed for any other format.
[[nodiscard]] ImageResult EncodeDibImage(LWaitInterface* wait, const ImageEncodeRequest& request);
// "BM" and three zero words, patched when the file is complete.
[[nodiscard]] bool WriteBmpFileHeader(GrowBuffer* out);
[[nodiscard]] bool WriteDibInfoHeader(GrowBuffer* out, const DibInfoHeader& header);

[[nodiscard]] bool ReadBmpFileHeader(BufferedFile* in, BmpFileHeader* header);
// Reads the info header (12-byte core header, 40-byte header with the three masks behind it for
// bit fields, or a header of 56 bytes or more) and skips to its end; false for a short file or a
// header size below 40 other than 12.
[[nodiscard]] bool ReadDibInfoHeader(BufferedFile* in, DibInfoHeader* header);
// Reads a DIB at the reader's position into the destination: format 0 for 32-bit files (alpha
// 255 everywhere when no alpha byte is set), format 1 for all others. Palette, 16/24/32 bits
// plain or with bit fields, RLE8 and RLE4 (no delta escapes, lines and the bitmap ended exactly).
// kFailed for anything it cannot read whole.
[[nodiscard]] ImageResult DecodeDibImage(LWaitInterface* wait, ImageDecodeRequest* request);
// The BMP file entry: the file header ("BM" required), then the DIB at its pixel offset.
[[nodiscard]] ImageResult DecodeBmpFile(LWaitInterface* wait, ImageDecodeRequest* request);

// One colour channel of a bit-field pixel scaled to 0-255: the pixel's bits at the mask's set
// positions, lowest first, form an n-bit value v, which becomes (255 v + m / 2) / m with
// m = 2^n - 1. 0 for an empty mask.
uint32_t ScaleDibMaskChannel(uint32_t mask, uint32_t pixel);
