#pragma once

#include "image/image_result.h"

class LImageBuffer;

// Nearest-neighbour scale of a planar 4:2:0 picture (formats 9 and 10) into a BGRA destination
// of any size, converting only the pixels the destination samples. Each destination pixel is
// exactly what converting the whole picture to BGRA and then scaling it by ScaleImageNearest
// would give (the same sampling rule, the same matrix and range), at the cost of the destination's
// pixels rather than the source's. kFailed, with the destination untouched, for a source of
// another format or without pixels, or a destination that is not a valid BGRA buffer.
[[nodiscard]] ImageResult ScalePlanarToBgraNearest(LImageBuffer& destination,
                                                   const LImageBuffer& source);
