// Camera RAW and DNG files through libraw: unpacked, demosaiced and turned into 8-bit RGB.
#include <cstring>

#include "platform/imageio/codec_libraries.h"
#include "platform/imageio/image_limits.h"
#include "platform/imageio/picture_file.h"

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

// libraw's state, one per thread, made on first use and recycled after each decode: making one
// clears well over a megabyte, which cost more than the whole decode of a small or foreign file.
class RawState {
 public:
  explicit RawState(const RawLibrary& library) : library_(library), data_(library.libraw_init(0)) {}
  ~RawState() {
    if (data_)
      library_.libraw_close(data_);
  }
  RawState(const RawState&) = delete;
  RawState& operator=(const RawState&) = delete;
  libraw_data_t* Get() const { return data_; }

 private:
  const RawLibrary& library_;
  libraw_data_t* data_;
};

}  // namespace

bool DecodeRawPicture(const uint8_t* data,
                      size_t size,
                      DecodedPicture* picture,
                      PictureCancelCheck cancel,
                      void* cancelContext) {
  *picture = DecodedPicture();
  const RawLibrary* library = Raw();
  if (!library)
    return false;
  thread_local RawState state(*library);
  libraw_data_t* raw = state.Get();
  if (!raw)
    return false;
  CancelHook hook{cancel, cancelContext};
  library->libraw_set_progress_handler(raw, Progress, &hook);
  // libraw's own buffers for the raw data stay within the decoders' budget.
  raw->params.max_raw_memory_mb = static_cast<unsigned>(kMaxDecoderWorkBytes >> 20);
  raw->params.output_bps = 8;
  libraw_processed_image_t* image = nullptr;
  bool ok = library->libraw_open_buffer(raw, const_cast<uint8_t*>(data), size) == LIBRAW_SUCCESS &&
            ImageSizeAllowed(raw->sizes.raw_width, raw->sizes.raw_height) &&
            ImageSizeAllowed(raw->sizes.width, raw->sizes.height) &&
            library->libraw_unpack(raw) == LIBRAW_SUCCESS &&
            library->libraw_dcraw_process(raw) == LIBRAW_SUCCESS;
  if (ok) {
    int error = 0;
    image = library->libraw_dcraw_make_mem_image(raw, &error);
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
    library->libraw_dcraw_clear_mem(image);
  library->libraw_set_progress_handler(raw, nullptr, nullptr);  // the hook goes with this call
  library->libraw_recycle(raw);
  return ok;
}

}  // namespace imageio
