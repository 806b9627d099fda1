#pragma once

#include "image/image_result.h"
#include "platform/imageio/decoded_picture.h"

class LImageBuffer;
class LWaitInterface;

// The exchange between image buffers and the pictures the file codecs read and write. One thread
// at a time per buffer.

// Reads `picture` into `buffer`, which becomes format 0 (B, G, R, A) of the picture's size with
// straight alpha: RGB and grey pictures get alpha 255, grey is spread to B = G = R, and CMYK
// becomes R = (255 - C) x (255 - K) / 255 (likewise G from M and B from Y) without a colour
// profile. The dots per inch become the resolution fields in pixels per metre and, both present,
// the pixel aspect (vertical : horizontal, reduced). `progress` (may be null) is asked first and
// before each row: a stop gives kCancelled with the rest of the rows unread. kFailed for a picture
// without width or height, rows shorter than a pixel row, bytes short of height x bytes per row
// (checked before anything is copied), or memory that could not be had.
[[nodiscard]] ImageResult ReadCGImageIntoBuffer(LWaitInterface* progress,
                                                LImageBuffer* buffer,
                                                const imageio::DecodedPicture& picture);

// Makes `picture` from a buffer of formats 0-6: B, G, R, A rows without padding with the buffer's
// colours, alpha 255 where the format has none or `opaque` is set, and the resolution fields as
// dots per inch. False, with the picture left empty, for a buffer without pixels, of another format
// or of no width or height.
[[nodiscard]] bool CreatePlatformPicture(const LImageBuffer& buffer,
                                         bool opaque,
                                         imageio::DecodedPicture* picture);
