#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace gfx {

class Image;

// Resampling of 8-bit sample planes to another size: the platform's image-scaling calls. Each
// channel is filtered on its own, one axis after the other: a reduction by a whole factor takes
// the mean of each block of samples; other sizes go through a tent filter that widens with the
// reduction (neighbours blend when enlarging, every covered sample counts when reducing), and
// edges repeat their last sample. Any thread; the planes must not overlap.

// A plane of `width` x `height` pixels of `channels` interleaved 8-bit samples, rows `rowBytes`
// apart.
struct SamplePlane {
  uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  size_t rowBytes = 0;
};
struct ConstSamplePlane {
  const uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  size_t rowBytes = 0;
};

// Four samples a pixel (A, R, G, B in any order: each is scaled alike). False for an empty plane or
// rows shorter than their pixels.
[[nodiscard]] bool ScaleArgb8888(const ConstSamplePlane& source, const SamplePlane& destination);
// One sample a pixel (a luma or chroma plane); false as above.
[[nodiscard]] bool ScalePlanar8(const ConstSamplePlane& source, const SamplePlane& destination);

// `image` scaled to `width` x `height` by ScaleArgb8888 (premultiplied channels scale alike); empty
// for an empty image or a size Image::Create refuses.
Image ScaleImage(const Image& image, int width, int height);

// The PNG file at `path` (Image::LoadPng) drawn at `width` x `height`: scaled as ScaleImage scales
// where the file's size differs, straight from its decoded pixels, so that a large picture drawn
// small is never copied whole into an image of its own. Empty as LoadPng, or for a size
// Image::Create refuses.
Image LoadPngScaled(const std::string& path, int width, int height);

}  // namespace gfx
