/*
 * Loads picture files through the decoder chosen by their extension and turns pictures into bytes
 * through the encoder chosen by a type id. A load goes from LoadImageFileInto to LoadImageFile,
 * which names the type, opens and locks the file, and hands the descriptor to DecodeImageFile,
 * where DecoderOf picks the codec. A save goes from SaveImageToMemory through EncodeImage to the
 * codec EncoderOf picks, except for GIF, which is encoded directly. The reporter may be null on
 * the load path and in EncodeImage, so messages and stop checks go through Report and Cancelled.
 */
#include "image/files/image_file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>

#include "core/files/buffered_file.h"
#include "core/files/file_lock.h"
#include "core/files/file_system.h"
#include "core/memory/grow_buffer.h"
#include "core/text/short_string.h"
#include "core/text/text_shorten.h"
#include "core/threads/default_wait.h"
#include "core/threads/progress_range_wait.h"
#include "core/threads/wait_interface.h"
#include "image/buffer/image_buffer.h"
#include "image/codecs/bmp_codec.h"
#include "image/codecs/gif_encoder.h"
#include "image/codecs/platform_codecs.h"
#include "image/codecs/psd_codec.h"
#include "image/codecs/small_codecs.h"
#include "image/files/image_file_types.h"

namespace {

using Decoder = ImageResult (*)(LWaitInterface*, ImageDecodeRequest*);
using Encoder = ImageResult (*)(LWaitInterface*, const ImageEncodeRequest&);

ImageResult DecodeHeif(LWaitInterface* wait, ImageDecodeRequest* request) {
  return DecodeImageWithImageIO(wait, request);
}

// The PBM, PGM and PPM types keep the options' plain or raw choice within their own family.
ImageResult EncodePnmFamily(LWaitInterface* wait, const ImageEncodeRequest& request, int32_t raw) {
  // Null options fall back to the default ImageSaveOptions, so the kind is read from a real object
  // either way.
  const ImageSaveOptions defaults;
  const int32_t asked = (request.options ? *request.options : defaults).pnmKind;
  // Each raw kind lies 3 above the plain kind of its family. With pnmKind 1, a PGM file (raw 4)
  // keeps 1, while a PBM file gets 3 and a PPM file 5.
  return EncodePnmImageOfKind(wait, request, asked == raw - 3 ? asked : raw);
}

ImageResult EncodePbm(LWaitInterface* wait, const ImageEncodeRequest& request) {
  return EncodePnmFamily(wait, request, 3);
}

ImageResult EncodePgm(LWaitInterface* wait, const ImageEncodeRequest& request) {
  return EncodePnmFamily(wait, request, 4);
}

ImageResult EncodePpm(LWaitInterface* wait, const ImageEncodeRequest& request) {
  return EncodePnmFamily(wait, request, 5);
}

Decoder DecoderOf(int32_t id) {
  // The camera RAW ids 1 and 15-27 have no case in the switch below, so they must be caught first.
  if (IsCameraRawImageType(id))
    return DecodeRawImage;
  switch (id) {
    case kImageTypeBmp:
      return DecodeBmpFile;
    case kImageTypeHeif:
      return DecodeHeif;
    case kImageTypeJpeg:
      return DecodeJpegImage;
    case kImageTypePng:
      return DecodePngImage;
    case kImageTypeTiff:
      return DecodeTiffImage;
    case kImageTypePcx:
      return DecodePcxImage;
    case kImageTypePnm:
    case kImageTypePbm:
    case kImageTypePgm:
    case kImageTypePpm:
      return DecodePnmImage;
    case kImageTypeSunRaster:
      return DecodeRasImage;
    case kImageTypePsd:
      return DecodePsdImage;
    case kImageTypeTga:
      return DecodeTgaImage;
    case kImageTypeWbmp:
      return DecodeWbmpImage;
    default:
      return nullptr;
  }
}

Encoder EncoderOf(int32_t id) {
  switch (id) {
    case kImageTypeBmp:
      return EncodeBmpImage;
    case kImageTypeHeif:
      return EncodeHeifImage;
    case kImageTypeJpeg:
      return EncodeJpegImage;
    case kImageTypePng:
      return EncodePngImage;
    case kImageTypeTiff:
      return EncodeTiffImage;
    case kImageTypePcx:
      return EncodePcxImage;
    case kImageTypePnm:
      return EncodePnmImage;
    case kImageTypePbm:
      return EncodePbm;
    case kImageTypePgm:
      return EncodePgm;
    case kImageTypePpm:
      return EncodePpm;
    case kImageTypeSunRaster:
      return EncodeRasImage;
    case kImageTypePsd:
      return EncodePsdImage;
    case kImageTypeTga:
      return EncodeTgaImage;
    case kImageTypeWbmp:
      return EncodeWbmpImage;
    // Camera RAW ids can be read but end up here when saving, and EncodeImage turns the null into
    // kFailed.
    default:
      return nullptr;
  }
}

// Without a reporter nothing can ask for a stop, so the work runs to its end.
bool Cancelled(LWaitInterface* wait) {
  return wait && wait->IsCancelled();
}

void Report(LWaitInterface* wait, const char* text) {
  if (wait)
    wait->ReportMessage(text);
}

}  // namespace

uint32_t LoadImageFileInto(LWaitInterface* wait,
                           LImageBuffer* destination,
                           const char* path,
                           uint32_t lockTimeoutMs) {
  ImageLoadRequest request;
  CopyBounded(request.path, path, sizeof request.path);
  request.lockTimeoutMs = lockTimeoutMs;
  request.destination = destination;
  // LoadImageFile copies the depth even after a failed decode, so it is passed on only for kDone.
  return LoadImageFile(wait, &request) == ImageResult::kDone ? request.result : 0;
}

ImageResult LoadImageFile(LWaitInterface* wait, ImageLoadRequest* request) {
  if (Cancelled(wait))
    return ImageResult::kCancelled;
  const char* name = request->path;
  // Both separators count, so "c:\dir\a.bmp" shows as "a.bmp". A path that ends in a separator
  // gives an empty name.
  for (const char* p = request->path; *p; ++p) {
    if (*p == '/' || *p == '\\')
      name = p + 1;
  }
  char shortName[260];
  // The short name is for the status text alone; the type lookup and the open use the full path.
  ShortenWithEllipsis(shortName, name, 40, sizeof shortName);
  if (wait) {
    LShortString status;
    status.Format("Loading %s", shortName);
    wait->SetStatusText(status, 0);
  }
  // This comes before the type lookup, so a missing file with an unknown extension is reported as
  // not found.
  if (!FileExists(request->path)) {
    Report(wait, "The file could not be found.");
    return ImageResult::kFailed;
  }
  int32_t id = -1;
  const bool known = ImageFileTypeFromExtension(request->path, &id);
  // A stop is looked for before `known` is judged, so a cancelled load does not also report an
  // unknown type.
  if (Cancelled(wait))
    return ImageResult::kCancelled;
  if (!known) {
    Report(wait, "The file type is not recognized.");
    return ImageResult::kFailed;
  }
  if (Cancelled(wait))
    return ImageResult::kCancelled;
  const int fd = open(request->path, O_RDONLY | O_CLOEXEC);
  // LOCK_NB makes each flock attempt return at once, which leaves the waiting to FlockWithRetry
  // and its time limit. A failed open and a lock that was not obtained share one message, but only
  // the second has a descriptor to close.
  if (fd < 0 ||
      FlockWithRetry(fd, LOCK_SH | LOCK_NB, static_cast<int>(request->lockTimeoutMs)) != 0) {
    if (fd >= 0)
      close(fd);
    Report(wait, "The file could not be opened.");
    return ImageResult::kFailed;
  }
  // Waiting for the lock can take time, so a stop is looked for again. From here on each way out
  // has to close the descriptor.
  if (Cancelled(wait)) {
    close(fd);
    return ImageResult::kCancelled;
  }
  if (wait)
    wait->SetProgress(0.1);
  ImageFileDecodeRequest decode;
  // The request only points at the local `fd`, which outlives the decode call below.
  decode.fd = &fd;
  decode.typeId = id;
  decode.destination = request->destination;
  ImageResult result;
  // The range wrapper is built only around a real reporter; otherwise the decoder gets null and
  // works without progress.
  if (wait) {
    ProgressRangeWait range(wait, 0.1, 0.9);
    result = DecodeImageFile(&range, &decode);
  } else {
    result = DecodeImageFile(nullptr, &decode);
  }
  request->result = decode.result;
  // Closing the descriptor also gives up the flock lock, so there is no separate unlock. It must
  // come after the decode, which reads through this descriptor.
  close(fd);
  return result;
}

ImageResult DecodeImageFile(LWaitInterface* wait, ImageFileDecodeRequest* request) {
  if (Cancelled(wait))
    return ImageResult::kCancelled;
  // These are errors of the caller and fail without a message; `result` keeps its old value, as it
  // is cleared only below.
  if (!request->fd || *request->fd < 0 || !request->destination)
    return ImageResult::kFailed;
  request->result = 0;
  const Decoder decoder = request->typeId >= 0 && request->typeId < kImageFileTypeCount
                              ? DecoderOf(request->typeId)
                              : nullptr;
  if (!decoder)
    return ImageResult::kFailed;
  auto file = std::make_unique<BufferedFile>();
  file->Attach(*request->fd);
  ImageDecodeRequest decode;
  decode.reader = file.get();
  decode.destination = request->destination;
  const ImageResult result = decoder(wait, &decode);
  // Copied before the outcome is judged, so the caller may find a depth here even when the decode
  // failed.
  request->result = decode.sourceDepth;
  // Handled before the failure test, which would otherwise turn a stop into kFailed with a
  // message.
  if (result == ImageResult::kCancelled)
    return result;
  if (result != ImageResult::kDone || !request->destination->IsValid()) {
    Report(wait, "The image could not be loaded.");
    return ImageResult::kFailed;
  }
  return ImageResult::kDone;
}

ImageResult EncodeImage(LWaitInterface* wait, const ImageSaveRequest& request) {
  // Bad arguments fail silently here; only a failure of the encoder itself is reported, further
  // down.
  if (!request.image || !request.image->IsValid() || !request.output || request.typeId < 0 ||
      request.typeId >= kImageFileTypeCount) {
    return ImageResult::kFailed;
  }
  const Encoder encoder = EncoderOf(request.typeId);
  if (!encoder)
    return ImageResult::kFailed;
  const ImageResult result = encoder(wait, {request.image, request.options, request.output});
  // A cancelled encode passes through without a message.
  if (result == ImageResult::kFailed)
    Report(wait, "The image could not be saved");
  return result;
}

uint32_t SaveImageToMemory(const LImageBuffer& image,
                           LByteBlock* block,
                           int32_t kind,
                           const ImageSaveOptions* options) {
  const int32_t id = ImageSaveKindToType(kind);
  // GIF maps to -1 just as unknown kinds do, so it is excepted by name. The return comes before
  // the block is emptied, which leaves the caller's bytes alone.
  if (id < 0 && kind != kImageSaveKindGif)
    return 0xFFFFFFFFu;
  // The old bytes must be null or come from new[]. Pointer and size are reset before GrowBuffer
  // takes the block over, so it starts from an empty one.
  delete[] block->data;
  block->data = nullptr;
  block->size = 0;
  GrowBuffer output(block);
  LDefaultWait wait;
  // GIF has no file type: its kind reaches our single-image encoder here only.
  if (kind == kImageSaveKindGif) {
    // This path bypasses EncodeImage, so it needs its own check for an invalid picture.
    if (!image.IsValid())
      return static_cast<uint32_t>(ImageResult::kFailed);
    return static_cast<uint32_t>(EncodeGifImage(&wait, {&image, options, &output}));
  }
  return static_cast<uint32_t>(EncodeImage(&wait, {&image, id, options, &output}));
}
