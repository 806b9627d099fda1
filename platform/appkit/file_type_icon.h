#pragma once

#include <string>

#include "platform/graphics/image.h"

namespace appkit {

// The icon the workspace shows for a kind of file: a document page with its corner folded and the
// extension (without a leading dot, upper-cased, at most 4 characters) written across it; a page
// without text for no extension. `sizePx` square (32 when not positive). Main thread or any.
gfx::Image IconForFileType(const std::string& extension, int sizePx = 32);

}  // namespace appkit
