#pragma once

#include <cstdint>

#include "image/codecs/image_codec.h"
#include "platform/imageio/picture_file.h"

// JPEG, PNG, TIFF, HEIF and camera RAW through the platform's picture codecs (platform/imageio):
// one encoder core and one decoder core, with entries that fix the kind and the options. Encoders
// answer kDone or kFailed; decoders also kCancelled. One thread at a time per request.

[[nodiscard]] ImageResult EncodeJpegImage(LWaitInterface* wait, const ImageEncodeRequest& request);
[[nodiscard]] ImageResult EncodePngImage(LWaitInterface* wait, const ImageEncodeRequest& request);
[[nodiscard]] ImageResult EncodeTiffImage(LWaitInterface* wait, const ImageEncodeRequest& request);
// Quality 100 in the highest-quality mode, else the quality word limited to 100 (0 below 1).
[[nodiscard]] ImageResult EncodeHeifImage(LWaitInterface* wait, const ImageEncodeRequest& request);
// The HEIF quality the options ask for (the rule above).
int HeifQuality(const ImageSaveOptions& options);

// Writes the source as a file of `kind` with `quality` (-1: none) and the source's horizontal
// resolution (when at least 1 pixel per metre) appended to the request's output. JPEG drops the
// alpha channel.
[[nodiscard]] bool EncodeImageWithImageIO(const ImageEncodeRequest& request,
                                          imageio::PictureFileKind kind,
                                          int quality);

[[nodiscard]] ImageResult DecodeJpegImage(LWaitInterface* wait, ImageDecodeRequest* request);
[[nodiscard]] ImageResult DecodePngImage(LWaitInterface* wait, ImageDecodeRequest* request);
[[nodiscard]] ImageResult DecodeTiffImage(LWaitInterface* wait, ImageDecodeRequest* request);
// Camera RAW and DNG: on the main thread through a worker thread (the caller's waits and reports
// carried back; a stop shows "Waiting for the process to stop" until the worker has ended), on
// any other thread directly.
[[nodiscard]] ImageResult DecodeRawImage(LWaitInterface* wait, ImageDecodeRequest* request);
// Reads the whole file behind the request's reader (at most 256 MiB) and decodes its first
// picture into the destination as format 0 with its resolution; `cameraRaw` sends it to the RAW
// reader. The source depth becomes the picture's bits per pixel.
[[nodiscard]] ImageResult DecodeImageWithImageIO(LWaitInterface* wait,
                                                 ImageDecodeRequest* request,
                                                 bool cameraRaw = false);

// The decoder core the RAW worker runs; replaceable for tests (null restores the real one).
using RawDecoderForWorker = ImageResult (*)(LWaitInterface* wait, ImageDecodeRequest* request);
void SetRawDecoderForTesting(RawDecoderForWorker decoder);
