#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/imageio/decoded_picture.h"

namespace imageio {

// The file kinds the platform's picture codecs write.
enum class PictureFileKind {
  kBmp = 0,       // not written here (the image library has its own BMP codec)
  kHeif = 1,      // HEVC through libheif (x265)
  kJpeg = 2,      // libjpeg-turbo; alpha dropped
  kJpeg2000 = 3,  // not offered
  kPng = 4,       // libpng, 8-bit RGBA
  kTiff = 5,      // libtiff, 8-bit RGBA with unassociated alpha, deflate
};

// Encodes `picture` as a file of `kind` into `out` (replaced). `quality` 0-100 for JPEG and HEIF
// (-1: the library's default); `dpi` above 0 is written as the resolution where the kind has one
// (JPEG, PNG, TIFF). False for a kind not offered, an empty picture or a library failure.
[[nodiscard]] bool EncodePictureFile(const DecodedPicture& picture,
                                     PictureFileKind kind,
                                     int quality,
                                     double dpi,
                                     std::vector<uint8_t>* out);

// Asked between the steps of a long decode; true stops it.
using PictureCancelCheck = bool (*)(void* context);

// Decodes the first picture of a PNG, JPEG, TIFF or HEIF file (told from its first bytes) with
// its resolution, within the decoders' memory budget. With `cameraRaw` the bytes go to libraw
// instead (camera RAW and DNG files), whose memory limit is set to the budget; `cancel` (may be
// null) is asked during that decode. False, with the record emptied, for an unknown kind, a
// damaged or truncated file, a picture over the budget, or a cancelled decode.
[[nodiscard]] bool DecodePictureFile(const uint8_t* data,
                                     size_t size,
                                     bool cameraRaw,
                                     DecodedPicture* picture,
                                     PictureCancelCheck cancel = nullptr,
                                     void* cancelContext = nullptr);

// The kind-specific halves (picture_writers.cpp, heif_codec.cpp, raw_reader.cpp).
[[nodiscard]] bool EncodeJpegPicture(const DecodedPicture& picture,
                                     int quality,
                                     double dpi,
                                     std::vector<uint8_t>* out);
[[nodiscard]] bool EncodePngPicture(const DecodedPicture& picture,
                                    double dpi,
                                    std::vector<uint8_t>* out);
[[nodiscard]] bool EncodeTiffPicture(const DecodedPicture& picture,
                                     double dpi,
                                     std::vector<uint8_t>* out);
[[nodiscard]] bool EncodeHeifPicture(const DecodedPicture& picture,
                                     int quality,
                                     std::vector<uint8_t>* out);
[[nodiscard]] bool DecodeHeifPicture(const uint8_t* data, size_t size, DecodedPicture* picture);
[[nodiscard]] bool DecodeRawPicture(const uint8_t* data,
                                    size_t size,
                                    DecodedPicture* picture,
                                    PictureCancelCheck cancel,
                                    void* cancelContext);

// Whether the bytes start like a HEIF file (an "ftyp" box of a HEIF brand).
bool LooksLikeHeif(const uint8_t* data, size_t size);

// One row of `picture` as R, G, B, A bytes (4 x width).
void PictureRowRgba(const DecodedPicture& picture, int32_t y, uint8_t* out);

}  // namespace imageio
