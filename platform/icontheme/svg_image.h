#pragma once

#include <string>

#include "platform/graphics/image.h"

namespace icontheme {

// Draws the SVG file at `path` into a transparent `width` x `height` image through librsvg on
// Cairo, fitted into it with its aspect ratio kept and centred. Empty when the file cannot be read
// or a size is not positive. Any thread.
gfx::Image RenderSvgFile(const std::string& path, int width, int height);

}  // namespace icontheme
