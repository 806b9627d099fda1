#pragma once

#include "image/codecs/image_codec.h"

// Five small published formats on the codecs' calling shape: PCX, the PNM family, Sun raster,
// TGA and WBMP. Decoders give format 1 (B, G, R) unless the file has alpha (TGA, 32-bit Sun
// raster: format 0) and refuse, with kFailed, any header they cannot read whole, every index
// beyond its table and every run beyond the picture. One thread at a time per request.

[[nodiscard]] ImageResult EncodePcxImage(LWaitInterface* wait, const ImageEncodeRequest& request);
[[nodiscard]] ImageResult DecodePcxImage(LWaitInterface* wait, ImageDecodeRequest* request);

// The kind comes from the options (0-5: P1-P6) or, for the PBM, PGM and PPM types, `forcedKind`
// (-1: the options').
[[nodiscard]] ImageResult EncodePnmImage(LWaitInterface* wait, const ImageEncodeRequest& request);
[[nodiscard]] ImageResult EncodePnmImageOfKind(LWaitInterface* wait,
                                               const ImageEncodeRequest& request,
                                               int32_t forcedKind);
[[nodiscard]] ImageResult DecodePnmImage(LWaitInterface* wait, ImageDecodeRequest* request);

[[nodiscard]] ImageResult EncodeRasImage(LWaitInterface* wait, const ImageEncodeRequest& request);
[[nodiscard]] ImageResult DecodeRasImage(LWaitInterface* wait, ImageDecodeRequest* request);

[[nodiscard]] ImageResult EncodeTgaImage(LWaitInterface* wait, const ImageEncodeRequest& request);
[[nodiscard]] ImageResult DecodeTgaImage(LWaitInterface* wait, ImageDecodeRequest* request);

[[nodiscard]] ImageResult EncodeWbmpImage(LWaitInterface* wait, const ImageEncodeRequest& request);
[[nodiscard]] ImageResult DecodeWbmpImage(LWaitInterface* wait, ImageDecodeRequest* request);
