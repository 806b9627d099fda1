// The animated GIF writer's walk of a GIF stream over arbitrary bytes: the screen descriptor,
// extensions, images with local or global tables and their sub-blocks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "video/source/gif_sequence_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> screen, descriptor, colours, image;
  if (SplitGifStream(data, size, &screen, &descriptor, &colours, &image)) {
    // What the writer copies out: the pieces it later writes whole.
    volatile size_t total = screen.size() + descriptor.size() + colours.size() + image.size();
    (void)total;
  }
  return 0;
}
