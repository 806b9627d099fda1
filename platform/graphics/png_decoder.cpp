#include "platform/graphics/png_decoder.h"

#include <libdeflate.h>
#include <png.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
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

// The quick road for what most PNG files hold, 8-bit RGB or RGBA without interlacing or a
// transparent colour: the image data is inflated whole by libdeflate and the rows are unfiltered
// with vector code, several times cheaper than libpng's row-by-row road (a 512-pixel icon costs
// tens of millions of instructions there, most of them in its Paeth filter). Whatever this road
// does not take as plainly sound goes to libpng, which then decides.
struct DirectPng {
  uint32_t width = 0;
  uint32_t height = 0;
  size_t channels = 0;
  std::vector<uint8_t> zlibData;  // the IDAT chunks' bodies, joined
  double horizontalDpi = 0;
  double verticalDpi = 0;
};

// Walks the chunk list (already checked to lie inside the bytes and to end with IEND): a header
// of a kind this road decodes, CRCs that match on every critical chunk, one run of IDAT chunks
// and no chunk whose meaning this road would miss (a transparent colour, a palette, any other
// critical chunk).
bool ReadDirectChunks(const uint8_t* data, size_t size, DirectPng* png) {
  size_t at = 8;
  bool imageData = false, imageDataEnded = false, resolutionSeen = false;
  while (size - at >= 12) {
    const uint32_t length = Be32(data + at);
    const uint8_t* type = data + at + 4;
    const uint8_t* body = data + at + 8;
    at += 12 + size_t{length};
    if (length > 0x7FFFFFFFu || !std::all_of(type, type + 4, [](uint8_t c) {
          return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        }))
      return false;
    const bool sound = libdeflate_crc32(0, type, size_t{length} + 4) == Be32(body + length);
    const bool critical = (type[0] & 0x20) == 0;
    if (png->channels == 0) {  // the first chunk: the header
      if (std::memcmp(type, "IHDR", 4) != 0 || length != 13 || !sound)
        return false;
      png->width = Be32(body);
      png->height = Be32(body + 4);
      const uint8_t depth = body[8], colourType = body[9];
      if (depth != 8 || (colourType != 2 && colourType != 6) || body[10] != 0 || body[11] != 0 ||
          body[12] != 0 || !ImageSizeAllowed(png->width, png->height))
        return false;
      png->channels = colourType == 6 ? 4 : 3;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      if (imageDataEnded || !sound)
        return false;
      imageData = true;
      png->zlibData.insert(png->zlibData.end(), body, body + length);
    } else {
      imageDataEnded = imageData;
      if (std::memcmp(type, "IEND", 4) == 0)
        return imageData && sound;
      if (critical || std::memcmp(type, "tRNS", 4) == 0)
        return false;
      // The resolution counts only before the image data and only once, and a damaged one is
      // dropped, as libpng does.
      if (std::memcmp(type, "pHYs", 4) == 0 && length == 9 && sound && !imageData &&
          !resolutionSeen) {
        resolutionSeen = true;
        if (body[8] == 1) {
          png->horizontalDpi = Be32(body) * 0.0254;
          png->verticalDpi = Be32(body + 4) * 0.0254;
        }
      }
    }
  }
  return false;
}

// The Paeth predictor of each byte: the left, upper or upper-left neighbour, whichever is closest
// to left + upper - upper-left (ties in that order). A constant pixel size keeps the copies of
// a pixel single moves.
template <size_t kPixelBytes>
void UnfilterPaeth(uint8_t* row, const uint8_t* above, size_t bytes) {
#if defined(__SSE2__)
  // A pixel's channels in 16-bit lanes; each pixel needs the one decoded before it.
  const __m128i zero = _mm_setzero_si128();
  const __m128i lowBytes = _mm_set1_epi16(0xFF);
  auto load = [&](const uint8_t* p) {
    uint32_t word = 0;
    std::memcpy(&word, p, kPixelBytes);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(word)), zero);
  };
  auto absolute = [&](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
  auto choose = [](__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
  };
  __m128i left = zero, upperLeft = zero;
  for (size_t i = 0; i < bytes; i += kPixelBytes) {
    const __m128i upper = load(above + i);
    const __m128i towardUpper = _mm_sub_epi16(upper, upperLeft);
    const __m128i towardLeft = _mm_sub_epi16(left, upperLeft);
    const __m128i distanceLeft = absolute(towardUpper);
    const __m128i distanceUpper = absolute(towardLeft);
    const __m128i distanceUpperLeft = absolute(_mm_add_epi16(towardUpper, towardLeft));
    const __m128i least =
        _mm_min_epi16(distanceUpperLeft, _mm_min_epi16(distanceLeft, distanceUpper));
    __m128i predicted = choose(_mm_cmpeq_epi16(least, distanceUpper), upper, upperLeft);
    predicted = choose(_mm_cmpeq_epi16(least, distanceLeft), left, predicted);
    left = _mm_and_si128(_mm_add_epi16(load(row + i), predicted), lowBytes);
    const uint32_t word = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(left, left)));
    std::memcpy(row + i, &word, kPixelBytes);
    upperLeft = upper;
  }
#else
  for (size_t i = 0; i < bytes; ++i) {
    const int left = i >= kPixelBytes ? row[i - kPixelBytes] : 0;
    const int upper = above[i];
    const int upperLeft = i >= kPixelBytes ? above[i - kPixelBytes] : 0;
    const int distanceLeft = std::abs(upper - upperLeft);
    const int distanceUpper = std::abs(left - upperLeft);
    const int distanceUpperLeft = std::abs(upper - upperLeft + left - upperLeft);
    const int predicted = distanceLeft <= distanceUpper && distanceLeft <= distanceUpperLeft ? left
                          : distanceUpper <= distanceUpperLeft                               ? upper
                                                               : upperLeft;
    row[i] = static_cast<uint8_t>(row[i] + predicted);
  }
#endif
}

// Undoes the row's filter in place, `above` being the row decoded before it (zeros for the first).
bool UnfilterRow(uint8_t filter,
                 uint8_t* row,
                 const uint8_t* above,
                 size_t bytes,
                 size_t pixelBytes) {
  switch (filter) {
    case 0:
      return true;
    case 1:
      for (size_t i = pixelBytes; i < bytes; ++i)
        row[i] = static_cast<uint8_t>(row[i] + row[i - pixelBytes]);
      return true;
    case 2:
      for (size_t i = 0; i < bytes; ++i)
        row[i] = static_cast<uint8_t>(row[i] + above[i]);
      return true;
    case 3:
      for (size_t i = 0; i < bytes; ++i) {
        const unsigned left = i >= pixelBytes ? row[i - pixelBytes] : 0;
        row[i] = static_cast<uint8_t>(row[i] + ((left + above[i]) >> 1));
      }
      return true;
    case 4:
      if (pixelBytes == 4)
        UnfilterPaeth<4>(row, above, bytes);
      else
        UnfilterPaeth<3>(row, above, bytes);
      return true;
    default:
      return false;
  }
}

// True with `out` filled when the quick road decodes the picture; false sends it to libpng.
bool DecodeDirect(const uint8_t* data, size_t size, PngPixels* out) {
  DirectPng png;
  if (!ReadDirectChunks(data, size, &png))
    return false;
  const size_t rowBytes = size_t{png.width} * png.channels;
  const size_t filteredBytes = (rowBytes + 1) * png.height;
  // Deflate cannot grow data more than 1032-fold: a header that claims more pixels than the data
  // can hold is not worth the buffer.
  if (filteredBytes / 1032 > png.zlibData.size())
    return false;
  // RGBA rows are unfiltered and then packed where they were inflated, so that a large picture
  // takes one buffer of fresh memory, not two; RGB rows widen into a buffer of their own.
  std::vector<uint8_t> filtered;
  std::vector<uint8_t>& inflated = png.channels == 4 ? out->rgba : filtered;
  inflated.resize(filteredBytes);
  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  if (!inflater)
    return false;
  size_t read = 0, written = 0;
  const libdeflate_result result =
      libdeflate_zlib_decompress_ex(inflater, png.zlibData.data(), png.zlibData.size(),
                                    inflated.data(), filteredBytes, &read, &written);
  libdeflate_free_decompressor(inflater);
  if (result != LIBDEFLATE_SUCCESS || read != png.zlibData.size() || written != filteredBytes)
    return false;
  const std::vector<uint8_t> zeros(rowBytes);
  const uint8_t* above = zeros.data();
  for (size_t y = 0; y < png.height; ++y) {
    uint8_t* row = inflated.data() + y * (rowBytes + 1);
    if (!UnfilterRow(row[0], row + 1, above, rowBytes, png.channels))
      return false;
    above = row + 1;
  }
  if (png.channels == 4) {
    // Each row moves down by its filter bytes and those of the rows before it: onto memory that
    // the rows before it have left.
    for (size_t y = 0; y < png.height; ++y)
      std::memmove(out->rgba.data() + y * rowBytes, out->rgba.data() + y * (rowBytes + 1) + 1,
                   rowBytes);
    out->rgba.resize(size_t{png.width} * png.height * 4);
  } else {
    out->rgba.resize(size_t{png.width} * png.height * 4);
    uint8_t* to = out->rgba.data();
    for (size_t y = 0; y < png.height; ++y) {
      const uint8_t* from = filtered.data() + y * (rowBytes + 1) + 1;
      for (size_t x = 0; x < png.width; ++x, from += 3, to += 4) {
        std::memcpy(to, from, 3);
        to[3] = 0xFF;
      }
    }
  }
  out->width = static_cast<int>(png.width);
  out->height = static_cast<int>(png.height);
  out->horizontalDpi = png.horizontalDpi;
  out->verticalDpi = png.verticalDpi;
  return true;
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
  if (DecodeDirect(data, size, out))
    return true;
  *out = PngPixels();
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
