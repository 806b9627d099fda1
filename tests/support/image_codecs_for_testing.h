#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/files/buffered_file.h"
#include "core/memory/grow_buffer.h"
#include "image/buffer/image_buffer.h"
#include "image/codecs/image_codec.h"
#include "image/pixels/pixel_access.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

// Running the image codecs in tests: files through a BufferedFile, encodings into bytes, pixels as
// colour words, and reference pixels from ImageMagick.
namespace tarvel::test {

using ImageDecoderForTesting = ImageResult (*)(LWaitInterface*, ImageDecodeRequest*);
using ImageEncoderForTesting = ImageResult (*)(LWaitInterface*, const ImageEncodeRequest&);

// Runs a shell command; true when it exits with 0.
inline bool Shell(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

// What a shell command prints, or empty when it fails.
inline std::string ShellOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return out;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
    out.append(chunk, n);
  return pclose(pipe) == 0 ? out : std::string();
}

// Decodes the file at `path` with `decoder` into `image`.
inline ImageResult DecodeFileForTesting(ImageDecoderForTesting decoder,
                                        const std::string& path,
                                        LImageBuffer* image,
                                        LWaitInterface* wait = nullptr,
                                        uint32_t* depth = nullptr) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return ImageResult::kFailed;
  auto file = std::make_unique<BufferedFile>();
  file->Attach(fd);
  ImageDecodeRequest request;
  request.reader = file.get();
  request.destination = image;
  const ImageResult result = decoder(wait, &request);
  close(fd);
  if (depth)
    *depth = request.sourceDepth;
  return result;
}

// Decodes bytes (written to a file named `name` first).
inline ImageResult DecodeBytesForTesting(ImageDecoderForTesting decoder,
                                         const std::vector<uint8_t>& bytes,
                                         LImageBuffer* image,
                                         const std::string& name = "decode.bin") {
  const std::string path = TempPath(name);
  if (!WriteFileBytes(path, bytes))
    return ImageResult::kFailed;
  return DecodeFileForTesting(decoder, path, image);
}

// Encodes `source` with `encoder`; the bytes, or empty when it did not answer kDone.
inline std::vector<uint8_t> EncodeForTesting(ImageEncoderForTesting encoder,
                                             const LImageBuffer& source,
                                             const ImageSaveOptions* options = nullptr) {
  LByteBlock block;
  GrowBuffer out(&block);
  ImageEncodeRequest request{&source, options, &out};
  if (encoder(nullptr, request) != ImageResult::kDone)
    return {};
  return std::vector<uint8_t>(block.data, block.data + block.size);
}

// Every pixel as 0xAARRGGBB, rows top to bottom.
inline std::vector<uint32_t> ColoursOf(const LImageBuffer& image) {
  std::vector<uint32_t> colours;
  const LImageFormat& f = image.GetFormat();
  const PixelReadFunction read = GetPixelReadFunction(f.formatId);
  const uint32_t step = ImageFormatAccessBytes(f.formatId);
  for (int32_t y = 0; image.GetPlane() && y < f.height; ++y) {
    const uint8_t* row = image.GetPlane() + uint64_t(y) * f.rowStride;
    for (int32_t x = 0; x < f.width; ++x)
      colours.push_back(read(row + uint64_t(step) * x));
  }
  return colours;
}

// ImageMagick's reading of a picture file (its image `index`) as 0xAARRGGBB words (alpha 255
// where `opaque`), with its size; empty when ImageMagick cannot read it.
inline std::vector<uint32_t> ReferenceColours(const std::string& path,
                                              int* width,
                                              int* height,
                                              bool opaque = true,
                                              int index = 0) {
  const std::string image = "'" + path + "[" + std::to_string(index) + "]'";
  const std::string size = ShellOutput("identify -format '%w %h' " + image);
  if (size.empty() || std::sscanf(size.c_str(), "%d %d", width, height) != 2)
    return {};
  const std::string rgba = ShellOutput("convert " + image + " -depth 8 rgba:-");
  std::vector<uint32_t> colours;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const auto b = [&](size_t k) { return uint32_t(uint8_t(rgba[i + k])); };
    colours.push_back((opaque ? 0xFFu : b(3)) << 24 | b(0) << 16 | b(1) << 8 | b(2));
  }
  return colours;
}

// The largest difference of one channel (alpha included) between two pictures' colours; 256 when
// they differ in length.
inline int MaxChannelDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size())
    return 256;
  int most = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    for (int shift = 0; shift < 32; shift += 8) {
      const int d = int(a[i] >> shift & 0xFF) - int(b[i] >> shift & 0xFF);
      most = std::max(most, d < 0 ? -d : d);
    }
  }
  return most;
}

// A `width` x `height` format-0 picture of varied colours: channels that ramp with x and y, and
// with `alpha` some translucent and one fully transparent pixel.
inline void MakeTestPicture(LImageBuffer* image, int32_t width, int32_t height, bool alpha) {
  (void)image->AllocateStore(LImageFormat::Make(kImageFormatBgra32, width, height), 0, 0, 0);
  const PixelWriteFunction write = GetPixelWriteFunction(kImageFormatBgra32);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = image->GetWritablePlane() + uint64_t(y) * image->GetFormat().rowStride;
    for (int32_t x = 0; x < width; ++x) {
      uint32_t a = 255;
      if (alpha)
        a = (x + y) % 3 == 0 ? 255 : (x + y) % 3 == 1 ? 128 : 40;
      if (alpha && x == 0 && y == 0)
        a = 0;
      // Smooth ramps, so that lossy codecs keep them close.
      const uint32_t r = uint32_t(x * 255 / std::max(1, width - 1)),
                     g = uint32_t(y * 255 / std::max(1, height - 1)),
                     b = uint32_t(std::clamp(128 + 2 * (x - y), 0, 255));
      write(row + 4 * x, a << 24 | r << 16 | g << 8 | b);
    }
  }
}

}  // namespace tarvel::test
