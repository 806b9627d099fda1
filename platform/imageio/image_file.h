#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/graphics/image.h"

namespace imageio {

// The picture file kinds the program reads, told apart by their first bytes.
enum class ImageFileKind { kUnknown, kPng, kJpeg, kTiff, kBmp, kIcon };

ImageFileKind SniffImageKind(const uint8_t* data, size_t size);

// Decodes a picture in memory (PNG, JPEG, TIFF, BMP, icon or cursor); empty for an unknown kind,
// a damaged or truncated file, or a picture too large to decode. Any thread.
gfx::Image DecodeImage(const uint8_t* data, size_t size);

// Reads and decodes a picture file; empty when it is missing, unreadable or not a picture we read
// (icon-set .icns files included). Any thread.
gfx::Image LoadImageFile(const std::string& path);

}  // namespace imageio
