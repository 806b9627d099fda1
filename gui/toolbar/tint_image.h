#pragma once

#include <cstdint>

#include "platform/graphics/image.h"

// The bitmap tinted: every colour channel becomes red * r + green * g + blue * b of the pixel,
// and alpha is multiplied by `alpha` (a colour matrix; channels 0..1). Systems before 10.15 get
// an unchanged copy.
gfx::Image TintImageWithColour(const gfx::Image& bitmap,
                               double alpha,
                               double red,
                               double green,
                               double blue);

// Whether the reported system version is major.minor or later (the toolbar's images follow it).
bool SystemIsAtLeast(uint8_t major, uint8_t minor);
