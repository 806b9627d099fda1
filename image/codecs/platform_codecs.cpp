/*
 * Connects the codec interface to the platform's picture library. Encoding turns the source buffer
 * into a platform picture, encodes that into memory and appends the result to the output. Decoding
 * goes the other way: the whole file is read into memory, decoded to a platform picture and copied
 * into the destination. The entries for single formats add just a status text, the file kind and a
 * quality to these two paths.
 */
#include "image/codecs/platform_codecs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/files/buffered_file.h"
#include "core/memory/grow_buffer.h"
#include "core/threads/wait_interface.h"
#include "image/buffer/image_buffer.h"
#include "image/render/picture_exchange.h"
#include "platform/imageio/decoded_picture.h"

namespace {

// No picture file we read comes near this size; larger files are refused before reading.
constexpr int64_t kMaxPictureFileBytes = int64_t{256} << 20;

// Encoding has no point at which it can be stopped, so the answer is never kCancelled.
ImageResult Encode(LWaitInterface* wait,
                   const ImageEncodeRequest& request,
                   const char* typeName,
                   imageio::PictureFileKind kind,
                   int quality) {
  CodecProgress progress(wait);
  progress.Encoding(typeName);
  return EncodeImageWithImageIO(request, kind, quality) ? ImageResult::kDone : ImageResult::kFailed;
}

// The whole file behind the descriptor, read with pread so that the reader's position stays.
bool ReadWholeFile(int fd, std::vector<uint8_t>* bytes) {
  struct stat st;
  // Only regular files have a dependable size, and the size is checked before memory is taken for
  // it. An empty file is refused here as well.
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
      st.st_size > kMaxPictureFileBytes) {
    return false;
  }
  bytes->resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  // pread may deliver less than asked, so the loop continues at the offset reached. A result of 0
  // means the file became shorter after fstat and counts as failure, like an error.
  while (done < bytes->size()) {
    const ssize_t n =
        pread(fd, bytes->data() + done, bytes->size() - done, static_cast<off_t>(done));
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Adapts the wait interface to the decoder's plain callback. The context must not be null, which
// is why no callback is passed without a wait.
bool WaitCancelled(void* context) {
  return static_cast<LWaitInterface*>(context)->IsCancelled();
}

}  // namespace

int HeifQuality(const ImageSaveOptions& options) {
  if (options.heifMode == 1)
    return 100;
  // 150 gives 100, 55 stays 55, and both 0 and -5 give 0.
  return options.heifQuality < 1 ? 0 : std::min(options.heifQuality, 100);
}

bool EncodeImageWithImageIO(const ImageEncodeRequest& request,
                            imageio::PictureFileKind kind,
                            int quality) {
  // For these two kinds the picture is created without alpha.
  const bool opaque =
      kind == imageio::PictureFileKind::kJpeg || kind == imageio::PictureFileKind::kBmp;
  imageio::DecodedPicture picture;
  if (!request.source || !CreatePlatformPicture(*request.source, opaque, &picture))
    return false;
  const uint32_t resolution = request.source->GetFormat().horizontalResolution;
  // 11811 pixels per metre become 299.9994 dpi; 0 stands for no resolution.
  const double dpi = resolution >= 1 ? resolution * 0.0254 : 0;
  std::vector<uint8_t> bytes;
  if (!imageio::EncodePictureFile(picture, kind, quality, dpi, &bytes))
    return false;
  // The output is untouched until the complete file has been encoded.
  return PutBytes(request.output, bytes.data(), bytes.size());
}

ImageResult EncodeJpegImage(LWaitInterface* wait, const ImageEncodeRequest& request) {
  // Stands in when the request has no options, which gives quality 100.
  const ImageSaveOptions defaults;
  const ImageSaveOptions& options = request.options ? *request.options : defaults;
  return Encode(wait, request, "JPEG", imageio::PictureFileKind::kJpeg, options.jpegQuality);
}

ImageResult EncodePngImage(LWaitInterface* wait, const ImageEncodeRequest& request) {
  return Encode(wait, request, "PNG", imageio::PictureFileKind::kPng, -1);
}

ImageResult EncodeTiffImage(LWaitInterface* wait, const ImageEncodeRequest& request) {
  return Encode(wait, request, "TIFF", imageio::PictureFileKind::kTiff, -1);
}

// Sets its status text directly because the wording differs from the "Encoding %s image" that
// Encode would show.
ImageResult EncodeHeifImage(LWaitInterface* wait, const ImageEncodeRequest& request) {
  if (wait)
    wait->SetStatusText("Encoding HEIF", 0);
  const ImageSaveOptions defaults;
  const ImageSaveOptions& options = request.options ? *request.options : defaults;
  return EncodeImageWithImageIO(request, imageio::PictureFileKind::kHeif, HeifQuality(options))
             ? ImageResult::kDone
             : ImageResult::kFailed;
}

ImageResult DecodeImageWithImageIO(LWaitInterface* wait,
                                   ImageDecodeRequest* request,
                                   bool cameraRaw) {
  CodecProgress progress(wait);
  // Asks once before the file is read, so a stop already requested costs no reading.
  if (progress.Cancelled())
    return ImageResult::kCancelled;
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(request->reader->fd, &bytes))
    return ImageResult::kFailed;
  imageio::DecodedPicture picture;
  const bool decoded = imageio::DecodePictureFile(bytes.data(), bytes.size(), cameraRaw, &picture,
                                                  wait ? WaitCancelled : nullptr, wait);
  // Must precede the test of the decoder's result: a decode broken off by the callback may also
  // come back false and would be taken for a damaged file.
  if (progress.Cancelled())
    return ImageResult::kCancelled;
  if (!decoded)
    return ImageResult::kFailed;
  // The resolution is taken in whole dots per inch.
  picture.horizontalDpi = std::round(picture.horizontalDpi);
  // A stored 299.9994 counts as 300, and 300 / 0.0254 is 11811 pixels per metre again.
  picture.verticalDpi = std::round(picture.verticalDpi);
  const ImageResult result = ReadCGImageIntoBuffer(wait, request->destination, picture);
  // On failure or cancel the caller's sourceDepth keeps its earlier value.
  if (result == ImageResult::kDone)
    request->sourceDepth = 8 * imageio::PictureBytesPerPixel(picture.channels);
  return result;
}

ImageResult DecodeJpegImage(LWaitInterface* wait, ImageDecodeRequest* request) {
  // The temporary object only sets the text. The decoder core shows none itself, so direct callers
  // get no status line.
  CodecProgress(wait).Decoding("JPEG");
  return DecodeImageWithImageIO(wait, request);
}

ImageResult DecodePngImage(LWaitInterface* wait, ImageDecodeRequest* request) {
  CodecProgress(wait).Decoding("PNG");
  return DecodeImageWithImageIO(wait, request);
}

ImageResult DecodeTiffImage(LWaitInterface* wait, ImageDecodeRequest* request) {
  CodecProgress(wait).Decoding("TIFF");
  return DecodeImageWithImageIO(wait, request);
}
