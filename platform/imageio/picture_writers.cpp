// The JPEG, PNG and TIFF writers of the platform's picture codecs.
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// After the standard headers: jpeglib.h uses size_t and FILE without including their headers.
#include <jpeglib.h>
#include <png.h>

#include "platform/imageio/codec_libraries.h"
#include "platform/imageio/picture_file.h"

namespace imageio {
namespace {

// --- JPEG ---

struct JpegEncoder {
  // The whole state of one JPEG encode. It lives on the heap and owns the row buffer, so a longjmp
  // out of the library passes over no destructor and the record is still whole afterwards.
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  std::jmp_buf jump;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::vector<uint8_t> row;
};

// libjpeg requires that error_exit does not return. client_data leads back to the record whose
// jump point EncodeJpegPicture has set.
void JpegErrorExit(j_common_ptr info) {
  std::longjmp(static_cast<JpegEncoder*>(info->client_data)->jump, 1);
}

// Replaces the library's default, which prints to stderr.
void JpegOutputMessage(j_common_ptr) {}

// --- PNG ---

struct PngEncoder {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<uint8_t>* out = nullptr;
  std::vector<uint8_t> row;
  // Releases the libpng structures on every way out of EncodePngPicture. info is still null if
  // creating it failed, and is then left out.
  ~PngEncoder() {
    if (png)
      png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

// libpng's output callback: appends to the vector given to png_set_write_fn, so the file grows in
// order and is never rewritten.
void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void PngFlush(png_structp) {}

// Must not return to libpng, so it jumps to the point set in WritePng.
void PngError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// Kept apart from EncodePngPicture so that the frame holding the setjmp has no locals with
// destructors; the row buffer belongs to the record. Needs png, info and out set in the record. A
// failure returns false and may leave part of a file in out.
bool WritePng(PngEncoder* e, const DecodedPicture& picture, double dpi) {
  png_structp png = e->png;
  png_infop info = e->info;
  if (setjmp(png_jmpbuf(png)))
    return false;
  png_set_write_fn(png, e->out, PngWrite, PngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (dpi > 0) {
    // PNG stores whole pixels per metre, and an inch is 0.0254 m: 72 dpi becomes 2834.6, rounded
    // to 2835.
    const auto perMetre = static_cast<png_uint_32>(std::lround(dpi / 0.0254));
    png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
  }
  png_write_info(png, info);
  e->row.resize(static_cast<size_t>(picture.width) * 4);
  for (int32_t y = 0; y < picture.height; ++y) {
    PictureRowRgba(picture, y, e->row.data());
    png_write_row(png, e->row.data());
  }
  png_write_end(png, nullptr);
  return true;
}

// --- TIFF ---

struct GrowingFile {
  // A file in memory for libtiff's callbacks. The vector belongs to the caller; position may lie
  // beyond its end after a seek.
  std::vector<uint8_t>* bytes;
  uint64_t position = 0;
};

tmsize_t TiffRead(thandle_t handle, void* out, tmsize_t length) {
  auto* f = static_cast<GrowingFile*>(handle);
  // Refusing a position past the end also keeps the subtraction below from wrapping. Exactly at
  // the end, 0 bytes are read.
  if (length < 0 || f->position > f->bytes->size())
    return -1;
  const uint64_t count =
      std::min<uint64_t>(static_cast<uint64_t>(length), f->bytes->size() - f->position);
  std::memcpy(out, f->bytes->data() + f->position, count);
  f->position += count;
  return static_cast<tmsize_t>(count);
}

// Overwrites at the current position and grows the vector only as needed, since libtiff goes back
// to fill in offsets after writing data. A gap left by a seek becomes zeros: with 8 bytes held,
// writing 10 at position 100 makes the size 110 and bytes 8 to 99 zero.
tmsize_t TiffWrite(thandle_t handle, void* data, tmsize_t length) {
  auto* f = static_cast<GrowingFile*>(handle);
  if (length < 0)
    return -1;
  const uint64_t end = f->position + static_cast<uint64_t>(length);
  if (end > f->bytes->size())
    f->bytes->resize(end);
  std::memcpy(f->bytes->data() + f->position, data, static_cast<size_t>(length));
  f->position = end;
  return length;
}

// Only moves the position, even past the end; the vector does not grow until TiffWrite.
toff_t TiffSeek(thandle_t handle, toff_t offset, int whence) {
  auto* f = static_cast<GrowingFile*>(handle);
  const uint64_t base = whence == SEEK_CUR   ? f->position
                        : whence == SEEK_END ? f->bytes->size()
                                             : 0;
  f->position = base + offset;
  return f->position;
}

// Nothing to release, as the bytes stay with the caller.
int TiffClose(thandle_t) {
  return 0;
}

toff_t TiffSize(thandle_t handle) {
  return static_cast<GrowingFile*>(handle)->bytes->size();
}

// A nonzero result tells libtiff the message is handled, so its global handlers, which may print,
// are not called.
int TiffSilent(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

}  // namespace

// Feeds the picture to libjpeg row by row. out is replaced only on success and left alone on
// failure; EncodePictureFile has emptied it beforehand.
bool EncodeJpegPicture(const DecodedPicture& picture,
                       int quality,
                       double dpi,
                       std::vector<uint8_t>* out) {
  auto e = std::make_unique<JpegEncoder>();
  e->info.err = jpeg_std_error(&e->errors);
  e->errors.error_exit = JpegErrorExit;
  e->errors.output_message = JpegOutputMessage;
  e->info.client_data = e.get();
  jpeg_create_compress(&e->info);
  if (setjmp(e->jump)) {
    jpeg_destroy_compress(&e->info);
    std::free(e->buffer);
    return false;
  }
  // With a null buffer the library allocates the output itself and enlarges it as needed.
  jpeg_mem_dest(&e->info, &e->buffer, &e->size);
  e->info.image_width = static_cast<JDIMENSION>(picture.width);
  e->info.image_height = static_cast<JDIMENSION>(picture.height);
  e->info.input_components = 4;
  e->info.in_color_space = JCS_EXT_RGBX;  // the alpha byte is skipped
  // Needs in_color_space set already, and resets quality and density, so both are set after it. A
  // negative quality keeps the library's default.
  jpeg_set_defaults(&e->info);
  if (quality >= 0)
    jpeg_set_quality(&e->info, std::min(quality, 100), TRUE);
  if (dpi > 0) {
    e->info.density_unit = 1;
    // The density field has 16 bits, so the rounded value is capped: 70000 dpi is written as
    // 65535.
    e->info.X_density = e->info.Y_density =
        static_cast<UINT16>(std::min<long>(65535, std::lround(dpi)));
  }
  jpeg_start_compress(&e->info, TRUE);
  e->row.resize(static_cast<size_t>(picture.width) * 4);
  // jpeg_write_scanlines advances next_scanline, which serves as the row counter.
  while (e->info.next_scanline < e->info.image_height) {
    PictureRowRgba(picture, static_cast<int32_t>(e->info.next_scanline), e->row.data());
    JSAMPROW row = e->row.data();
    jpeg_write_scanlines(&e->info, &row, 1);
  }
  jpeg_finish_compress(&e->info);
  // The buffer pointer and size are final only once jpeg_finish_compress has run. The bytes are
  // copied out because the library's buffer comes from malloc and has to go back through free.
  out->assign(e->buffer, e->buffer + e->size);
  jpeg_destroy_compress(&e->info);
  std::free(e->buffer);
  return true;
}

// Output is appended, so out must be empty on entry, as EncodePictureFile makes it. If writing
// fails midway, the partial file is dropped.
bool EncodePngPicture(const DecodedPicture& picture, double dpi, std::vector<uint8_t>* out) {
  auto e = std::make_unique<PngEncoder>();
  e->out = out;
  e->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!e->png)
    return false;
  e->info = png_create_info_struct(e->png);
  if (!e->info || !WritePng(e.get(), picture, dpi)) {
    out->clear();
    return false;
  }
  return true;
}

// Writes through the GrowingFile callbacks straight into out, which must be empty on entry because
// opening does not clear it. Fails at once when Tiff() gives no library.
bool EncodeTiffPicture(const DecodedPicture& picture, double dpi, std::vector<uint8_t>* out) {
  const TiffLibrary* tiff = Tiff();
  if (!tiff) {
    out->clear();
    return false;
  }
  // Must outlive tif, since TIFFClose may still write through it.
  GrowingFile file{out};
  TIFFOpenOptions* options = tiff->TIFFOpenOptionsAlloc();
  tiff->TIFFOpenOptionsSetErrorHandlerExtR(options, TiffSilent, nullptr);
  tiff->TIFFOpenOptionsSetWarningHandlerExtR(options, TiffSilent, nullptr);
  TIFF* tif = tiff->TIFFClientOpenExt("memory", "w", &file, TiffRead, TiffWrite, TiffSeek,
                                      TiffClose, TiffSize, nullptr, nullptr, options);
  tiff->TIFFOpenOptionsFree(options);
  if (!tif)
    return false;
  // Marks the fourth sample as plain alpha, with colours not multiplied by it, which is how
  // PictureRowRgba delivers them.
  const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
  // The order counts: TIFFDefaultStripSize works from the row size, so width, bits and samples
  // must be set before it is called. The && chain runs left to right and stops at the first
  // failure.
  bool ok = tiff->TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(picture.width)) &&
            tiff->TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(picture.height)) &&
            tiff->TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) &&
            tiff->TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4) &&
            tiff->TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra) &&
            tiff->TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
            tiff->TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            tiff->TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE) &&
            tiff->TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, tiff->TIFFDefaultStripSize(tif, 0));
  if (ok && dpi > 0) {
    ok = tiff->TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(dpi)) &&
         tiff->TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(dpi)) &&
         tiff->TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  }
  std::vector<uint8_t> row(static_cast<size_t>(picture.width) * 4);
  for (int32_t y = 0; ok && y < picture.height; ++y) {
    PictureRowRgba(picture, y, row.data());
    ok = tiff->TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) == 1;
  }
  ok = ok && tiff->TIFFWriteDirectory(tif);
  // Closes on failure too, and before out is cleared, because closing can flush pending data into
  // the vector.
  tiff->TIFFClose(tif);
  if (!ok)
    out->clear();
  return ok;
}

}  // namespace imageio
