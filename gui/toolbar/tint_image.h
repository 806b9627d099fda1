#pragma once

#include "platform/graphics/image.h"

// The bitmap tinted: every colour channel becomes red * r + green * g + blue * b of the pixel,
// and alpha is multiplied by `alpha` (a colour matrix; channels 0..1).
gfx::Image TintImageWithColour(const gfx::Image& bitmap,
                               double alpha,
                               double red,
                               double green,
                               double blue);
