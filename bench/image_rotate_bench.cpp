// Our rotate-and-crop against libyuv on the same 1920 x 1080 frame, turned by 90 degrees (the
// whole frame, 1080 x 1920 out): format 0 (B, G, R, A bytes, libyuv's "ARGB") against ARGBRotate,
// and format 9 (planar 4:2:0) against I420Rotate. Google Benchmark reports milliseconds per frame.
#include <benchmark/benchmark.h>
#include <libyuv/rotate.h>
#include <libyuv/rotate_argb.h>

#include <random>

#include "image/buffer/image_buffer.h"
#include "image/transform/rotate_crop.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
const RotateCropParams kTurn{90, 0, 0, kHeight, kWidth};

// A frame of `id` with random pixels and its turned destination.
struct Frames {
  LImageBuffer source;
  LImageBuffer turned;
  explicit Frames(int32_t id) {
    if (!source.AllocateStore(LImageFormat::Make(id, kWidth, kHeight), 0, 0, 0) ||
        !turned.AllocateStore(LImageFormat::Make(id, kHeight, kWidth), 0, 0, 0))
      return;
    std::mt19937 random(1);
    uint8_t* data = source.GetWritablePlane();
    for (uint64_t i = 0; i < source.GetByteSize(); ++i)
      data[i] = uint8_t(random());
  }
};

void OursBgra(benchmark::State& state) {
  Frames frames(kImageFormatBgra32);
  for (auto _ : state)
    benchmark::DoNotOptimize(RotateCropImage(kTurn, frames.turned, frames.source));
}

void LibyuvArgb(benchmark::State& state) {
  Frames frames(kImageFormatBgra32);
  const uint8_t* in = frames.source.GetPlane();
  uint8_t* out = frames.turned.GetWritablePlane();
  for (auto _ : state)
    benchmark::DoNotOptimize(
        libyuv::ARGBRotate(in, kWidth * 4, out, kHeight * 4, kWidth, kHeight, libyuv::kRotate90));
}

void OursI420(benchmark::State& state) {
  Frames frames(kImageFormatYuv420);
  for (auto _ : state)
    benchmark::DoNotOptimize(RotateCropPlanar(kTurn, nullptr, frames.turned, frames.source));
}

void LibyuvI420(benchmark::State& state) {
  Frames frames(kImageFormatYuv420);
  LImageBuffer& in = frames.source;
  LImageBuffer& out = frames.turned;
  const LConstRowIterator inU = in.GetPlaneRows(ImagePlane::kU, 0);
  const LConstRowIterator inV = in.GetPlaneRows(ImagePlane::kV, 0);
  uint8_t* outY = out.GetWritablePlane();
  uint8_t* outU = out.GetUPlane();
  uint8_t* outV = out.GetVPlane();
  for (auto _ : state)
    benchmark::DoNotOptimize(libyuv::I420Rotate(
        in.GetPlane(), kWidth, inU.first, int(inU.stride), inV.first, int(inV.stride), outY,
        kHeight, outU, kHeight / 2, outV, kHeight / 2, kWidth, kHeight, libyuv::kRotate90));
}

BENCHMARK(OursBgra)->Unit(benchmark::kMillisecond);
BENCHMARK(LibyuvArgb)->Unit(benchmark::kMillisecond);
BENCHMARK(OursI420)->Unit(benchmark::kMillisecond);
BENCHMARK(LibyuvI420)->Unit(benchmark::kMillisecond);

}  // namespace
