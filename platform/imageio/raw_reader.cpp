// Camera RAW and DNG files through libraw: unpacked, demosaiced and turned into 8-bit RGB.
#include <libraw/libraw_types.h>

#include <cstring>

#include "platform/imageio/image_limits.h"
#include "platform/imageio/picture_file.h"

// libraw's C entry points. Its own header pulls in its C++ allocator, which needs exceptions; the
// types header is plain C and these declarations are those of libraw.h.
extern "C" {
libraw_data_t* libraw_init(unsigned int flags);
int libraw_open_buffer(libraw_data_t* data, void* buffer, size_t size);
int libraw_unpack(libraw_data_t* data);
int libraw_dcraw_process(libraw_data_t* data);
libraw_processed_image_t* libraw_dcraw_make_mem_image(libraw_data_t* data, int* errc);
void libraw_dcraw_clear_mem(libraw_processed_image_t* image);
void libraw_close(libraw_data_t* data);
void libraw_set_progress_handler(libraw_data_t* data, progress_callback cb, void* context);
}

namespace imageio {
namespace {

struct CancelHook {
  PictureCancelCheck cancel;
  void* context;
};

// libraw asks between its stages; a non-zero answer stops the decode.
int Progress(void* data, enum LibRaw_progress, int, int) {
  const auto* hook = static_cast<const CancelHook*>(data);
  return hook->cancel && hook->cancel(hook->context) ? 1 : 0;
}

}  // namespace

bool DecodeRawPicture(const uint8_t* data,
                      size_t size,
                      DecodedPicture* picture,
                      PictureCancelCheck cancel,
                      void* cancelContext) {
  *picture = DecodedPicture();
  libraw_data_t* raw = libraw_init(0);
  if (!raw)
    return false;
  CancelHook hook{cancel, cancelContext};
  libraw_set_progress_handler(raw, Progress, &hook);
  // libraw's own buffers for the raw data stay within the decoders' budget.
  raw->params.max_raw_memory_mb = static_cast<unsigned>(kMaxDecoderWorkBytes >> 20);
  raw->params.output_bps = 8;
  libraw_processed_image_t* image = nullptr;
  bool ok = libraw_open_buffer(raw, const_cast<uint8_t*>(data), size) == LIBRAW_SUCCESS &&
            ImageSizeAllowed(raw->sizes.raw_width, raw->sizes.raw_height) &&
            ImageSizeAllowed(raw->sizes.width, raw->sizes.height) &&
            libraw_unpack(raw) == LIBRAW_SUCCESS && libraw_dcraw_process(raw) == LIBRAW_SUCCESS;
  if (ok) {
    int error = 0;
    image = libraw_dcraw_make_mem_image(raw, &error);
    ok = image && error == LIBRAW_SUCCESS && image->type == LIBRAW_IMAGE_BITMAP &&
         image->bits == 8 && (image->colors == 3 || image->colors == 1) &&
         ImageSizeAllowed(image->width, image->height) &&
         image->data_size >= uint64_t{image->width} * image->height * image->colors;
  }
  if (ok) {
    picture->width = image->width;
    picture->height = image->height;
    picture->channels = image->colors == 3 ? PictureChannels::kRgb : PictureChannels::kGrey;
    picture->bytesPerRow = uint64_t{image->width} * image->colors;
    picture->bytes.assign(
        image->data, image->data + picture->bytesPerRow * static_cast<uint64_t>(image->height));
  }
  if (image)
    libraw_dcraw_clear_mem(image);
  libraw_close(raw);
  return ok;
}

}  // namespace imageio
