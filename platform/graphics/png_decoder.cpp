#include "platform/graphics/png_decoder.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>

#include "platform/graphics/decode_limits.h"

namespace gfx {
namespace {

// libpng reports errors by longjmp back to the decoder: what the decoder owns lives in this
// record, made before the jump point, so that no destructor is skipped by the jump.
struct Decoder {
  const uint8_t* data = nullptr;
  size_t left = 0;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<png_bytep> rows;
  PngPixels* out = nullptr;

  ~Decoder() {
    if (png)
      png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

void ReadBytes(png_structp png, png_bytep out, png_size_t length) {
  Decoder* d = static_cast<Decoder*>(png_get_io_ptr(png));
  if (length > d->left)
    png_error(png, "truncated");
  std::memcpy(out, d->data, length);
  d->data += length;
  d->left -= length;
}

uint32_t Be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Walks the chunk list before libpng sees it. libpng allocates a chunk's declared length before it
// reads the chunk (a tEXt of a few bytes may claim gigabytes), so every chunk must lie inside the
// bytes given, side chunks (ancillary: lower-case first letter) within the budget, and the list
// must reach its end chunk.
bool ChunksWithinBudget(const uint8_t* data, size_t size) {
  size_t at = 8;
  while (size - at >= 12) {
    const uint64_t length = Be32(data + at);
    const uint8_t* type = data + at + 4;
    if (length > size - at - 12)
      return false;
    if ((type[0] & 0x20) != 0 && length > static_cast<uint64_t>(kMaxSideChunkBytes))
      return false;
    at += 12 + static_cast<size_t>(length);
    if (std::memcmp(type, "IEND", 4) == 0)
      return true;
  }
  return false;
}

void Error(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

void Warning(png_structp, png_const_charp) {}

bool Decode(Decoder* d) {
  png_structp png = d->png;
  png_infop info = d->info;
  if (setjmp(png_jmpbuf(png)))
    return false;
  png_set_read_fn(png, d, ReadBytes);
  png_set_user_limits(png, static_cast<png_uint_32>(kMaxImageSide),
                      static_cast<png_uint_32>(kMaxImageSide));
  // Compressed side chunks (zTXt, iTXt, iCCP) may not inflate beyond the budget either.
  png_set_chunk_malloc_max(png, static_cast<png_alloc_size_t>(kMaxSideChunkBytes));
  png_set_chunk_cache_max(png, kMaxSideChunks);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (!ImageSizeAllowed(width, height))
    return false;
  const int depth = png_get_bit_depth(png, info);
  const int type = png_get_color_type(png, info);
  if (type == PNG_COLOR_TYPE_PALETTE)
    png_set_palette_to_rgb(png);
  if (type == PNG_COLOR_TYPE_GRAY && depth < 8)
    png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_tRNS_to_alpha(png);
  if (depth == 16)
    png_set_scale_16(png);  // rounded, as every 16-bit reader scales
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // no effect where alpha exists
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t{width} * 4)
    return false;
  d->out->rgba.resize(size_t{width} * height * 4);
  d->rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y)
    d->rows[y] = d->out->rgba.data() + size_t{y} * width * 4;
  png_read_image(png, d->rows.data());
  png_read_end(png, nullptr);
  png_uint_32 xPerMetre = 0, yPerMetre = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &xPerMetre, &yPerMetre, &unit) && unit == PNG_RESOLUTION_METER) {
    d->out->horizontalDpi = xPerMetre * 0.0254;
    d->out->verticalDpi = yPerMetre * 0.0254;
  }
  d->out->width = static_cast<int>(width);
  d->out->height = static_cast<int>(height);
  return true;
}

}  // namespace

bool DecodePngPixels(const uint8_t* data, size_t size, PngPixels* out) {
  if (!out)
    return false;
  *out = PngPixels();
  if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0 || !ChunksWithinBudget(data, size))
    return false;
  auto d = std::make_unique<Decoder>();
  d->data = data;
  d->left = size;
  d->out = out;
  d->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Error, Warning);
  if (!d->png)
    return false;
  d->info = png_create_info_struct(d->png);
  if (!d->info || !Decode(d.get())) {
    *out = PngPixels();
    return false;
  }
  return true;
}

}  // namespace gfx
