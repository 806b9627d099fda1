#pragma once

#include "image/codecs/image_codec.h"

// A single-image GIF87a stream of the source: its colours reduced to at most 256 (exactly when it
// has no more, else by median cut over its colour histogram), a global colour table, one image
// compressed with LZW, and the trailer. Alpha is ignored. kFailed when memory cannot be had.
[[nodiscard]] ImageResult EncodeGifImage(LWaitInterface* wait, const ImageEncodeRequest& request);
