// HEIF pictures through libheif: the first (primary) image read, one image written with HEVC.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/imageio/codec_libraries.h"
#include "platform/imageio/image_limits.h"
#include "platform/imageio/picture_file.h"

namespace imageio {
namespace {

// Called by libheif with output bytes; `userdata` is the vector given to heif_context_write. It
// appends, so pieces arriving in several calls join up, and the caller has to start with an empty
// vector.
heif_error WriteBytes(heif_context*, const void* data, size_t size, void* userdata) {
  auto* out = static_cast<std::vector<uint8_t>*>(userdata);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

}  // namespace

// Each stage runs only while `ok` holds, and a failed stage falls through to the shared release
// code instead of returning. `out` holds the file on success and is empty on failure.
bool EncodeHeifPicture(const DecodedPicture& picture, int quality, std::vector<uint8_t>* out) {
  const HeifLibrary* heif = Heif();
  if (!heif) {
    out->clear();
    return false;
  }
  heif_context* context = heif->heif_context_alloc();
  heif_encoder* encoder = nullptr;
  heif_image* image = nullptr;
  bool ok =
      context &&
      heif->heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code ==
          heif_error_Ok;
  if (ok) {
    // A negative quality stands for 50; larger values are clamped, so 130 becomes 100.
    ok = heif->heif_encoder_set_lossy_quality(encoder,
                                              std::clamp(quality < 0 ? 50 : quality, 0, 100))
                 .code == heif_error_Ok &&
         heif->heif_image_create(picture.width, picture.height, heif_colorspace_RGB,
                                 heif_chroma_interleaved_RGBA, &image)
                 .code == heif_error_Ok &&
         heif->heif_image_add_plane(image, heif_channel_interleaved, picture.width, picture.height,
                                    8)
                 .code == heif_error_Ok;
  }
  if (ok) {
    int stride = 0;
    uint8_t* plane = heif->heif_image_get_plane(image, heif_channel_interleaved, &stride);
    ok = plane != nullptr;
    // Rows are placed by libheif's stride, which may exceed width * 4. Testing `ok` in the
    // condition keeps a null plane from being written.
    for (int32_t y = 0; ok && y < picture.height; ++y)
      PictureRowRgba(picture, y, plane + static_cast<size_t>(y) * static_cast<size_t>(stride));
  }
  ok = ok && heif->heif_context_encode_image(context, image, encoder, nullptr, nullptr).code ==
                 heif_error_Ok;
  if (ok) {
    // The 1 is the writer interface version. `out` is emptied first because WriteBytes only
    // appends.
    heif_writer writer{1, WriteBytes};
    out->clear();
    ok = heif->heif_context_write(context, &writer, out).code == heif_error_Ok;
  }
  if (image)
    heif->heif_image_release(image);
  if (encoder)
    heif->heif_encoder_release(encoder);
  if (context)
    heif->heif_context_free(context);
  // A write that fails midway may have left bytes behind.
  if (!ok)
    out->clear();
  return ok;
}

// Decodes into a libheif image, then copies that into tightly packed rows of `picture`, which is
// reset at the start and on failure.
bool DecodeHeifPicture(const uint8_t* data, size_t size, DecodedPicture* picture) {
  *picture = DecodedPicture();
  const HeifLibrary* heif = Heif();
  if (!heif)
    return false;
  heif_context* context = heif->heif_context_alloc();
  if (!context)
    return false;
  // Refuses pictures (and grids of tiles) wider or higher than the budget's side before any
  // pixel memory is had.
  heif->heif_context_set_maximum_image_size_limit(context, static_cast<int>(kMaxImageSide));
  heif_image_handle* handle = nullptr;
  heif_image* image = nullptr;
  // The input is not copied, so `data` must stay valid until the context is freed below. The &&
  // order matters: the handle's size is checked before the decoder gets to allocate pixels for it.
  bool ok = heif->heif_context_read_from_memory_without_copy(context, data, size, nullptr).code ==
                heif_error_Ok &&
            heif->heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok &&
            ImageSizeAllowed(heif->heif_image_handle_get_width(handle),
                             heif->heif_image_handle_get_height(handle)) &&
            heif->heif_decode_image(handle, &image, heif_colorspace_RGB,
                                    heif_chroma_interleaved_RGBA, nullptr)
                    .code == heif_error_Ok;
  if (ok) {
    // The decoded image is measured again, since its size, not the handle's, governs the copy.
    const int width = heif->heif_image_get_width(image, heif_channel_interleaved);
    const int height = heif->heif_image_get_height(image, heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane =
        heif->heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    // A stride below width * 4 would make the copy read past a row.
    ok = plane && ImageSizeAllowed(width, height) && stride >= width * 4;
    if (ok) {
      picture->width = width;
      picture->height = height;
      picture->channels = PictureChannels::kRgba;
      picture->bytesPerRow = static_cast<uint64_t>(width) * 4;
      picture->bytes.resize(picture->bytesPerRow * static_cast<uint64_t>(height));
      for (int y = 0; y < height; ++y) {
        // Drops the padding: with width 100 and stride 448, 400 bytes are kept from each row.
        std::memcpy(picture->bytes.data() + picture->bytesPerRow * static_cast<uint64_t>(y),
                    plane + static_cast<size_t>(y) * static_cast<size_t>(stride),
                    picture->bytesPerRow);
      }
    }
  }
  if (image)
    heif->heif_image_release(image);
  if (handle)
    heif->heif_image_handle_release(handle);
  heif->heif_context_free(context);
  if (!ok)
    *picture = DecodedPicture();
  return ok;
}

}  // namespace imageio
