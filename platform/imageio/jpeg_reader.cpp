#include "platform/imageio/jpeg_reader.h"

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include <jpeglib.h>

#include "platform/imageio/image_limits.h"

namespace imageio {
namespace {

// The library reports errors by calling error_exit, which must not return: it jumps back to the
// decoder. Everything the decoder owns lives in this record, made before the jump point, so that
// nothing with a destructor is skipped by the jump.
struct Decoder {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  std::vector<uint8_t> rgba;
};

void ErrorExit(j_common_ptr info) {
  std::longjmp(reinterpret_cast<Decoder*>(info->client_data)->jump, 1);
}

// Warnings (level -1) are corrupt or missing data: a truncated file would decode as grey.
void EmitMessage(j_common_ptr info, int level) {
  if (level < 0)
    ErrorExit(info);
}

void OutputMessage(j_common_ptr) {}

// A progressive file of a few bytes can hold thousands of tiny scans, each a pass over the whole
// picture; no real file has more than a few dozen.
constexpr int kMaxScans = 500;

void CountScans(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number > kMaxScans)
    ErrorExit(info);
}

}  // namespace

bool DecodeJpegPicture(const uint8_t* data, size_t size, DecodedPicture* picture) {
  *picture = DecodedPicture();
  if (!data || size == 0)
    return false;
  auto d = std::make_unique<Decoder>();
  d->info.err = jpeg_std_error(&d->errors);
  d->errors.error_exit = ErrorExit;
  d->errors.emit_message = EmitMessage;
  d->errors.output_message = OutputMessage;
  d->info.client_data = d.get();
  jpeg_create_decompress(&d->info);
  // The library's working memory (whole-picture coefficient buffers of progressive files) stays
  // within the decoders' budget: beyond it the library fails rather than allocating.
  d->info.mem->max_memory_to_use = kMaxDecoderWorkBytes;
  d->progress.progress_monitor = CountScans;
  d->info.progress = &d->progress;
  if (setjmp(d->jump)) {
    jpeg_destroy_decompress(&d->info);
    return false;
  }
  jpeg_mem_src(&d->info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&d->info, TRUE);
  const bool cmyk = d->info.jpeg_color_space == JCS_CMYK || d->info.jpeg_color_space == JCS_YCCK;
  d->info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_calc_output_dimensions(&d->info);
  const int64_t width = d->info.output_width, height = d->info.output_height;
  if (!ImageSizeAllowed(width, height)) {
    jpeg_destroy_decompress(&d->info);
    return false;
  }
  // JFIF density: unit 1 is dots per inch, 2 dots per centimetre; 0 gives only the aspect.
  double dpiX = 0, dpiY = 0;
  if (d->info.saw_JFIF_marker && (d->info.density_unit == 1 || d->info.density_unit == 2)) {
    const double scale = d->info.density_unit == 1 ? 1.0 : 2.54;
    dpiX = d->info.X_density * scale;
    dpiY = d->info.Y_density * scale;
  }
  jpeg_start_decompress(&d->info);
  d->rgba.resize(static_cast<size_t>(width * height * 4));
  while (d->info.output_scanline < d->info.output_height) {
    JSAMPROW row = &d->rgba[static_cast<size_t>(d->info.output_scanline) * width * 4];
    jpeg_read_scanlines(&d->info, &row, 1);
  }
  jpeg_finish_decompress(&d->info);
  jpeg_destroy_decompress(&d->info);
  if (cmyk) {
    // Adobe's CMYK JPEGs store inverted ink values: each channel times the black one is the colour.
    for (size_t i = 0; i < d->rgba.size(); i += 4) {
      const unsigned k = d->rgba[i + 3];
      for (int c = 0; c < 3; ++c)
        d->rgba[i + c] = static_cast<uint8_t>(d->rgba[i + c] * k / 255);
      d->rgba[i + 3] = 255;
    }
  }
  picture->width = static_cast<int32_t>(width);
  picture->height = static_cast<int32_t>(height);
  picture->channels = PictureChannels::kRgba;
  picture->bytesPerRow = static_cast<uint64_t>(width) * 4;
  picture->horizontalDpi = dpiX;
  picture->verticalDpi = dpiY;
  picture->bytes = std::move(d->rgba);
  return true;
}

gfx::Image DecodeJpeg(const uint8_t* data, size_t size) {
  DecodedPicture picture;
  if (!DecodeJpegPicture(data, size, &picture))
    return gfx::Image();
  return gfx::Image::FromPixels(picture.bytes.data(), picture.width, picture.height,
                                static_cast<int>(picture.bytesPerRow),
                                gfx::Image::PixelFormat::kRgba8);
}

}  // namespace imageio
