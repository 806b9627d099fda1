#pragma once

#include <cstdint>

#include "image/codecs/image_codec.h"
#include "image/image_result.h"

struct LByteBlock;

// The front door of the image codecs: loading a picture file by its extension (with a shared lock
// and the caller's progress reporter) and saving a picture to bytes by type. Failures are kFailed
// with one message to the reporter: "The file could not be found.", "The file type is not
// recognized.", "The file could not be opened.", "The image could not be loaded." or "The image
// could not be saved"; a stop is kCancelled with no message. On the caller's thread.

struct ImageLoadRequest {
  char path[260] = {};
  uint32_t lockTimeoutMs = 0;
  LImageBuffer* destination = nullptr;
  uint32_t result = 0;  // filled by the codec: the file's bits per pixel
};

struct ImageFileDecodeRequest {
  const int* fd = nullptr;
  int32_t typeId = -1;
  LImageBuffer* destination = nullptr;
  uint32_t result = 0;
};

struct ImageSaveRequest {
  const LImageBuffer* image = nullptr;
  int32_t typeId = -1;
  const ImageSaveOptions* options = nullptr;
  GrowBuffer* output = nullptr;
};

// Loads `path` into `destination`, waiting up to `lockTimeoutMs` for a writer's lock; the file's
// bits per pixel when the load succeeded, else 0.
uint32_t LoadImageFileInto(LWaitInterface* wait,
                           LImageBuffer* destination,
                           const char* path,
                           uint32_t lockTimeoutMs);
// The load: status "Loading <name>" (the name shortened to 40 with "..." in its middle), then the
// file's existence, its type, the open under a shared lock, and the decode with progress from 0.1.
[[nodiscard]] ImageResult LoadImageFile(LWaitInterface* wait, ImageLoadRequest* request);
// Runs the decoder of the type on the open descriptor; a decoder's success counts only with a
// valid picture in the destination.
[[nodiscard]] ImageResult DecodeImageFile(LWaitInterface* wait, ImageFileDecodeRequest* request);

// Saves `image` as save kind `kind` into `block` (emptied first) with a reporter that never stops;
// kind 2 writes a single-image GIF87a stream. 0, 1 or 2 as ImageResult; 0xFFFFFFFF (block
// untouched) for a kind outside 0-13.
uint32_t SaveImageToMemory(const LImageBuffer& image,
                           LByteBlock* block,
                           int32_t kind,
                           const ImageSaveOptions* options);
// Runs the encoder of the type; kFailed without a message for an invalid image, no output, a type
// id of 31 or more, or a type that cannot be written (camera RAW).
[[nodiscard]] ImageResult EncodeImage(LWaitInterface* wait, const ImageSaveRequest& request);
