#pragma once

#include "platform/graphics/image.h"

class LImageBuffer;

// Pictures of image buffers for drawing and for the platform's codecs. Any thread; the pictures
// made are independent copies.

// A picture of a buffer of formats 0-6 with the buffer's colours: format 0's straight alpha kept
// (premultiplied for the picture) or, with `opaque`, ignored; formats without alpha fully opaque.
// Empty for a buffer without pixels or of no width or height, and for formats 7-13, whose pixels
// are not colours the picture can show (10-bit, YUV, indexed or uninterpreted).
gfx::Image CreateCGImageFromImageBuffer(const LImageBuffer& buffer, bool opaque);

// The accelerated road of CreateCGImageFromImageBuffer. This platform has no accelerated image
// library, so there is never a picture from here: the row copy above gives the same pixels.
gfx::Image CreateCGImageWithVImage(const LImageBuffer& buffer, bool opaque);
