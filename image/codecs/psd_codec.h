#pragma once

#include <cstdint>

#include "image/codecs/image_codec.h"

// PSD documents: the program writes one RGB layer with alpha ("Layer 0") and the merged image,
// and reads the merged image of greyscale, indexed, RGB and CMYK documents of 8 or 16 bits. One
// thread at a time per request.

// Writes `source` (formats 0-6 but 4) as a one-layer document.
[[nodiscard]] ImageResult EncodePsdImage(LWaitInterface* wait, const ImageEncodeRequest& request);
// Reads the merged image: format 0 when the document has alpha, else format 1. Every PackBits
// packet must end within its row.
[[nodiscard]] ImageResult DecodePsdImage(LWaitInterface* wait, ImageDecodeRequest* request);

// The PSD run-length form of a plane of width x height bytes into `out` (room for width x height
// bytes): the 16-bit row counts, then the rows in PackBits. kDone with `outSize` set when that
// form is strictly smaller than the raw plane; kFailed when the raw plane is to be stored (also
// for planes narrower than 5); kCancelled when stopped.
[[nodiscard]] ImageResult CompressPsdPlane(LWaitInterface* wait,
                                           const uint8_t* plane,
                                           uint32_t width,
                                           uint32_t height,
                                           uint8_t* out,
                                           uint64_t* outSize);
