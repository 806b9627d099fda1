/*
 * Routes picture records to and from file formats. DecodePictureFile picks a decoder from the
 * leading bytes, or goes straight to the camera RAW one when told to, and fills a DecodedPicture.
 * EncodePictureFile checks such a record and passes it to the encoder for the wanted kind.
 * PictureRowRgba lets encoders take any channel layout by turning one row at a time into RGBA.
 */
#include "platform/imageio/picture_file.h"

#include <cstring>

#include "platform/graphics/png_decoder.h"
#include "platform/imageio/image_limits.h"
#include "platform/imageio/jpeg_reader.h"
#include "platform/imageio/tiff_reader.h"

namespace imageio {

// Does no bounds checks: y must be a row of the picture, and out must hold 4 x width bytes. Rows
// are found through bytesPerRow, so padding at their ends is skipped. Colours are not scaled by
// alpha.
void PictureRowRgba(const DecodedPicture& picture, int32_t y, uint8_t* out) {
  const uint8_t* in = picture.bytes.data() + static_cast<uint64_t>(y) * picture.bytesPerRow;
  const uint32_t step = PictureBytesPerPixel(picture.channels);
  for (int32_t x = 0; x < picture.width; ++x, in += step, out += 4) {
    switch (picture.channels) {
      case PictureChannels::kGrey:
        out[0] = out[1] = out[2] = in[0];
        out[3] = 255;
        break;
      case PictureChannels::kRgb:
        out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 255;
        break;
      case PictureChannels::kRgba:
        std::memcpy(out, in, 4);
        break;
      case PictureChannels::kArgb:
        out[0] = in[1], out[1] = in[2], out[2] = in[3], out[3] = in[0];
        break;
      case PictureChannels::kBgra:
        out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = in[3];
        break;
      case PictureChannels::kCmyk:
        // Here 0 means no ink. Ink 55 with black 127 gives 200 * 128 / 255 = 100, and black 255
        // gives 0 whatever the ink.
        for (int c = 0; c < 3; ++c)
          out[c] = static_cast<uint8_t>((255 - in[c]) * (255 - in[3]) / 255);
        out[3] = 255;
        break;
    }
  }
}

// Bytes 0 to 3 hold the box size, 4 to 7 its type and 8 to 11 the major brand, hence the minimum
// of 12. The compatible brands that follow are not looked at.
bool LooksLikeHeif(const uint8_t* data, size_t size) {
  if (!data || size < 12 || std::memcmp(data + 4, "ftyp", 4) != 0)
    return false;
  static const char* const kBrands[] = {"heic", "heix", "heim", "heis", "hevc",
                                        "hevx", "mif1", "msf1", "avif"};
  for (const char* brand : kBrands) {
    if (std::memcmp(data + 8, brand, 4) == 0)
      return true;
  }
  return false;
}

bool EncodePictureFile(const DecodedPicture& picture,
                       PictureFileKind kind,
                       int quality,
                       double dpi,
                       std::vector<uint8_t>* out) {
  out->clear();
  // Encoders read rows without further checks, so the record must be consistent first. A 10 pixel
  // wide RGB picture needs at least 30 bytes per row; more is padding, and the buffer must hold it
  // for the last row too.
  if (!ImageSizeAllowed(picture.width, picture.height) ||
      picture.bytesPerRow < uint64_t{PictureBytesPerPixel(picture.channels)} * picture.width ||
      picture.bytes.size() < picture.bytesPerRow * static_cast<uint64_t>(picture.height)) {
    return false;
  }
  switch (kind) {
    case PictureFileKind::kJpeg:
      return EncodeJpegPicture(picture, quality, dpi, out);
    case PictureFileKind::kPng:
      return EncodePngPicture(picture, dpi, out);
    case PictureFileKind::kTiff:
      return EncodeTiffPicture(picture, dpi, out);
    case PictureFileKind::kHeif:
      return EncodeHeifPicture(picture, quality, out);
    case PictureFileKind::kBmp:
    case PictureFileKind::kJpeg2000:
      break;
  }
  return false;
}

bool DecodePictureFile(const uint8_t* data,
                       size_t size,
                       bool cameraRaw,
                       DecodedPicture* picture,
                       PictureCancelCheck cancel,
                       void* cancelContext) {
  *picture = DecodedPicture();
  // Eight bytes is the longest signature compared below, so those memcmp calls stay within the
  // data. LooksLikeHeif checks for its own 12.
  if (!data || size < 8)
    return false;
  // Comes before the signature checks because DNG and many RAW files begin like a TIFF and would
  // go to that decoder.
  if (cameraRaw)
    return DecodeRawPicture(data, size, picture, cancel, cancelContext);
  if (std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) {
    gfx::PngPixels png;
    if (!gfx::DecodePngPixels(data, size, &png))
      return false;
    picture->width = png.width;
    picture->height = png.height;
    picture->channels = PictureChannels::kRgba;
    picture->bytesPerRow = static_cast<uint64_t>(png.width) * 4;
    picture->horizontalDpi = png.horizontalDpi;
    picture->verticalDpi = png.verticalDpi;
    picture->bytes = std::move(png.rgba);
    return true;
  }
  if (std::memcmp(data, "\xFF\xD8\xFF", 3) == 0)
    return DecodeJpegPicture(data, size, picture);
  if (std::memcmp(data, "II*\0", 4) == 0 || std::memcmp(data, "MM\0*", 4) == 0 ||
      std::memcmp(data, "II+\0", 4) == 0 || std::memcmp(data, "MM\0+", 4) == 0) {
    return DecodeTiffPicture(data, size, picture);
  }
  if (LooksLikeHeif(data, size))
    return DecodeHeifPicture(data, size, picture);
  return false;
}

}  // namespace imageio
