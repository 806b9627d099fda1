// Our pixel-format converters against libyuv and libswscale on the same 1920 x 1080 picture in the
// same run: 0 <-> 9, 10 -> 0, 8 -> 0, 0 -> 8, 11 -> 9, 2 <-> 0 and 1 -> 0 (format 0 is B, G, R, A
// bytes, libyuv's "ARGB"). Ours runs through LImageBuffer::ConvertFrom, libyuv through its
// matching function, libswscale through a cached context at the same size (SWS_POINT, no
// scaling). Times are CPU seconds of the whole process, medians of 5 runs; the table gives
// megapixels per second and ours / peer (above 1: ours is faster). Then the video pane's road: a
// 1280 x 720 4:2:0 picture scaled to 608 x 342 BGRA by nearest sampling in one pass, ours against
// libswscale's SWS_POINT, in output megapixels per second.
#include <benchmark/benchmark.h>
#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "bench/bench_support.h"
#include "image/buffer/image_buffer.h"
#include "image/format/pixel_formats.h"
#include "image/scale/scale_yuv_nearest.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace {

// Times each pixel-format pair once per engine and prints the engines side by side. main registers
// one benchmark per pair and engine under a name built from both, runs them all through a reporter
// that keeps the medians, then finds each median again by rebuilding the same name. The benchmark
// bodies prepare pictures, plane pointers and the libswscale context before the timed loop, so
// only the conversion or scaling is measured. The rates come from the pixel counts the bodies
// report.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// One conversion, named twice: by our format ids and by the matching libswscale formats. The two
// must describe the same byte layout, since every engine works on buffers laid out by our ids.
struct Pair {
  int32_t from;
  int32_t to;
  AVPixelFormat swsFrom;
  AVPixelFormat swsTo;
  int swsFromRange;  // 1: full range (RGB, and the YUV of format 10)
  // 0 means limited range, as for the YUV of formats 8, 9 and 11.
  int swsToRange;
};

// Formats 9 and 10 share AV_PIX_FMT_YUV420P; only the range flag tells libswscale them apart. A
// new pair also needs a case in LibyuvConvert, or its libyuv run ends in an error.
const Pair kPairs[] = {
    {0, 9, AV_PIX_FMT_BGRA, AV_PIX_FMT_YUV420P, 1, 0},
    {9, 0, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA, 0, 1},
    {10, 0, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA, 1, 1},
    {8, 0, AV_PIX_FMT_YUYV422, AV_PIX_FMT_BGRA, 0, 1},
    {0, 8, AV_PIX_FMT_BGRA, AV_PIX_FMT_YUYV422, 1, 0},
    {11, 9, AV_PIX_FMT_NV12, AV_PIX_FMT_YUV420P, 0, 0},
    {2, 0, AV_PIX_FMT_RGB565LE, AV_PIX_FMT_BGRA, 1, 1},
    {0, 2, AV_PIX_FMT_BGRA, AV_PIX_FMT_RGB565LE, 1, 1},
    {1, 0, AV_PIX_FMT_BGR24, AV_PIX_FMT_BGRA, 1, 1},
};

enum class Engine { kOurs, kLibyuv, kSwscale };
// Indexed by the value of Engine, so both must keep the same order.
const char* const kEngineNames[] = {"ours", "libyuv", "swscale"};

// Gives "0to9" for formats 0 and 9. The text is part of the benchmark's name and labels the table
// row.
std::string PairName(const Pair& p) {
  return std::to_string(p.from) + "to" + std::to_string(p.to);
}

// A buffer of format `id` at the benchmark's size with random pixels.
void MakePicture(LImageBuffer& buffer, int32_t id, std::mt19937& random) {
  LImageFormat format = LImageFormat::Make(id, kWidth, kHeight);
  // NV12 has one Y byte per pixel, so a row takes 1920 bytes. The interleaved chroma row is as
  // long: 960 U, V pairs of 2 bytes.
  if (id == kImageFormatNv12)
    format.rowStride = kWidth;
  buffer.AllocateLike(format, format.rowStride, 0, 0);
  uint8_t* data = buffer.GetWritablePlane();
  // A null plane ends the loop before its first pass. The cast keeps the low 8 bits of each random
  // number.
  for (uint64_t i = 0; data && i < buffer.GetByteSize(); ++i)
    data[i] = uint8_t(random());
}

// Plane pointers and strides of a buffer, as libyuv and libswscale take them.
struct Planes {
  // Planes a format lacks stay null with stride 0. There are four entries because sws_scale takes
  // arrays of that size.
  uint8_t* data[4] = {};
  int stride[4] = {};
};
Planes PlanesOf(LImageBuffer& buffer) {
  Planes planes;
  const LImageFormat& format = buffer.GetFormat();
  planes.data[0] = buffer.GetWritablePlane();
  planes.stride[0] = int(format.rowStride);
  // For NV12 the second plane holds U and V interleaved and uses the stride of the Y rows; there
  // is no third plane.
  if (IsPlanarImageFormat(format.formatId) || format.formatId == kImageFormatNv12) {
    planes.data[1] = buffer.GetUPlane();
    planes.stride[1] = int(format.formatId == kImageFormatNv12 ? format.rowStride : format.uStride);
  }
  if (IsPlanarImageFormat(format.formatId)) {
    planes.data[2] = buffer.GetVPlane();
    planes.stride[2] = int(format.vStride);
  }
  return planes;
}

bool LibyuvConvert(const Pair& p, Planes& in, Planes& out) {
  using namespace libyuv;
  const int w = kWidth;
  const int h = kHeight;
  // Packs the pair into one number, from * 100 + to: 0 to 9 gives 9, 9 to 0 gives 900, 11 to 9
  // gives 1109. This stays unique while the ids are below 100. A pair without a case returns
  // false.
  switch (p.from * 100 + p.to) {
    case 9:
      return ARGBToI420(in.data[0], in.stride[0], out.data[0], out.stride[0], out.data[1],
                        out.stride[1], out.data[2], out.stride[2], w, h) == 0;
    case 900:
      return I420ToARGB(in.data[0], in.stride[0], in.data[1], in.stride[1], in.data[2],
                        in.stride[2], out.data[0], out.stride[0], w, h) == 0;
    case 1000:
      // J420 has the plane layout of I420 but full-range values, which matches the range flag of 1
      // in the pair table.
      return J420ToARGB(in.data[0], in.stride[0], in.data[1], in.stride[1], in.data[2],
                        in.stride[2], out.data[0], out.stride[0], w, h) == 0;
    case 800:
      return YUY2ToARGB(in.data[0], in.stride[0], out.data[0], out.stride[0], w, h) == 0;
    case 8:
      return ARGBToYUY2(in.data[0], in.stride[0], out.data[0], out.stride[0], w, h) == 0;
    case 1109:
      return NV12ToI420(in.data[0], in.stride[0], in.data[1], in.stride[1], out.data[0],
                        out.stride[0], out.data[1], out.stride[1], out.data[2], out.stride[2], w,
                        h) == 0;
    case 200:
      return RGB565ToARGB(in.data[0], in.stride[0], out.data[0], out.stride[0], w, h) == 0;
    case 2:
      return ARGBToRGB565(in.data[0], in.stride[0], out.data[0], out.stride[0], w, h) == 0;
    case 100:
      // libyuv's RGB24 is B, G, R in memory, the same order as AV_PIX_FMT_BGR24.
      return RGB24ToARGB(in.data[0], in.stride[0], out.data[0], out.stride[0], w, h) == 0;
  }
  return false;
}

void BM_Convert(benchmark::State& state, Engine engine, Pair pair) {
  // The fixed seed gives each engine the same source bytes for a pair.
  std::mt19937 random(1);
  LImageBuffer source;
  LImageBuffer destination;
  MakePicture(source, pair.from, random);
  // Filling the destination too means its memory has been written before timing starts.
  MakePicture(destination, pair.to, random);
  Planes in = PlanesOf(source);
  Planes out = PlanesOf(destination);
  SwsContext* context = nullptr;
  if (engine == Engine::kSwscale) {
    context = sws_getContext(kWidth, kHeight, pair.swsFrom, kWidth, kHeight, pair.swsTo, SWS_POINT,
                             nullptr, nullptr, nullptr);
    // BT.601 coefficients on both sides. The last three arguments are neutral: brightness 0, and
    // contrast and saturation 1 << 16, which is 1.0 in 16.16 fixed point.
    const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
    sws_setColorspaceDetails(context, coefficients, pair.swsFromRange, coefficients,
                             pair.swsToRange, 0, 1 << 16, 1 << 16);
  }
  bool ok = true;
  for (auto _ : state) {
    switch (engine) {
      case Engine::kOurs:
        ok = destination.ConvertFrom(source);
        break;
      case Engine::kLibyuv:
        ok = LibyuvConvert(pair, in, out);
        break;
      case Engine::kSwscale:
        // sws_scale returns the number of rows written, so a full picture gives kHeight.
        ok = sws_scale(context, in.data, in.stride, 0, kHeight, out.data, out.stride) == kHeight;
        break;
    }
    benchmark::DoNotOptimize(out.data[0]);
  }
  // Does nothing on null, which is what the other two engines pass.
  sws_freeContext(context);
  if (!ok)
    state.SkipWithError("conversion failed");
  // Counts pixels as items, 2,073,600 per iteration; main reads the resulting items_per_second.
  state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

// Both sides shrink by the same factor, 1280 / 608 = 720 / 342 = 40 / 19, so the picture keeps its
// shape.
constexpr int kPaneSourceWidth = 1280;
constexpr int kPaneSourceHeight = 720;
constexpr int kPaneWidth = 608;
constexpr int kPaneHeight = 342;

void BM_ScaleToPane(benchmark::State& state, Engine engine) {
  std::mt19937 random(1);
  LImageBuffer source;
  LImageBuffer destination;
  source.AllocateLike(LImageFormat::Make(kImageFormatYuv420, kPaneSourceWidth, kPaneSourceHeight),
                      0, 0, 0);
  destination.AllocateLike(LImageFormat::Make(kImageFormatBgra32, kPaneWidth, kPaneHeight), 0, 0,
                           0);
  uint8_t* data = source.GetWritablePlane();
  for (uint64_t i = 0; data && i < source.GetByteSize(); ++i)
    data[i] = uint8_t(random());
  Planes in = PlanesOf(source);
  Planes out = PlanesOf(destination);
  SwsContext* context = nullptr;
  if (engine == Engine::kSwscale) {
    context = sws_getContext(kPaneSourceWidth, kPaneSourceHeight, AV_PIX_FMT_YUV420P, kPaneWidth,
                             kPaneHeight, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    // BT.709 here, unlike the 601 of BM_Convert, from limited-range YUV to full-range BGRA.
    const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(context, coefficients, 0, coefficients, 1, 0, 1 << 16, 1 << 16);
  }
  bool ok = true;
  for (auto _ : state) {
    // The else branch counts on kSwscale being the only other engine registered, because the
    // context is made for it alone.
    if (engine == Engine::kOurs)
      ok = ScalePlanarToBgraNearest(destination, source) == ImageResult::kDone;
    else
      ok = sws_scale(context, in.data, in.stride, 0, kPaneSourceHeight, out.data, out.stride) ==
           kPaneHeight;
    benchmark::DoNotOptimize(out.data[0]);
  }
  sws_freeContext(context);
  if (!ok)
    state.SkipWithError("scaling failed");
  // Counts output pixels, 608 x 342 = 207,936 per iteration, not source pixels.
  state.SetItemsProcessed(int64_t(state.iterations()) * kPaneWidth * kPaneHeight);
}

}  // namespace

int main(int argc, char** argv) {
  for (const Pair& pair : kPairs) {
    for (Engine engine : {Engine::kOurs, Engine::kLibyuv, Engine::kSwscale}) {
      // For example "Convert/0to9/ours". The lookup after the run builds the same string, so a
      // change here must be made there too.
      const std::string name =
          "Convert/" + PairName(pair) + "/" + kEngineNames[static_cast<int>(engine)];
      benchmark::RegisterBenchmark(name.c_str(), BM_Convert, engine, pair)
          ->Unit(benchmark::kMillisecond)
          ->MeasureProcessCPUTime()
          ->Repetitions(bench::kRuns)
          ->ReportAggregatesOnly(true);
    }
  }
  // libyuv has no entry here, and BM_ScaleToPane has no branch for it.
  for (Engine engine : {Engine::kOurs, Engine::kSwscale}) {
    const std::string name = std::string("ScaleToPane/") + kEngineNames[static_cast<int>(engine)];
    benchmark::RegisterBenchmark(name.c_str(), BM_ScaleToPane, engine)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->Repetitions(bench::kRuns)
        ->ReportAggregatesOnly(true);
  }
  // Must outlive the run, since the tables below are read from its medians.
  bench::MedianRunsReporter reporter;
  if (!bench::RunRegisteredBenchmarks(&argc, argv, &reporter))
    return 1;

  std::printf("\n%-10s %12s %12s %12s %12s %12s\n", "formats", "ours MP/s", "libyuv MP/s",
              "swscale MP/s", "ours/libyuv", "ours/swscale");
  for (const Pair& pair : kPairs) {
    // Megapixels per second of one engine's median run; 0 when it did not run.
    auto rate = [&](Engine e) {
      const auto run = reporter.medians.find("Convert/" + PairName(pair) + "/" +
                                             kEngineNames[static_cast<int>(e)]);
      if (run == reporter.medians.end())
        return 0.0;
      const auto items = run->second.counters.find("items_per_second");
      return items == run->second.counters.end() ? 0.0 : items->second / 1e6;
    };
    const double ours = rate(Engine::kOurs);
    const double libyuv = rate(Engine::kLibyuv);
    const double swscale = rate(Engine::kSwscale);
    // A row needs our own run; a filter that leaves only a peer prints nothing for that pair.
    if (ours == 0.0)
      continue;  // filtered out
    // A peer that did not run shows 0.0 and a ratio of 0.00 instead of a division by zero. With
    // ours at 3000 and libyuv at 2400 the ratio is 1.25.
    std::printf("%-10s %12.1f %12.1f %12.1f %12.2f %12.2f\n", PairName(pair).c_str(), ours, libyuv,
                swscale, libyuv > 0 ? ours / libyuv : 0.0, swscale > 0 ? ours / swscale : 0.0);
  }
  std::printf("(1920 x 1080, process CPU, medians of %d runs; ours/peer above 1: ours is faster)\n",
              bench::kRuns);
  // The same lookup as for the pairs, under the "ScaleToPane/" names; 0 again stands for an engine
  // that did not run.
  auto paneRate = [&](Engine e) {
    const auto run =
        reporter.medians.find(std::string("ScaleToPane/") + kEngineNames[static_cast<int>(e)]);
    if (run == reporter.medians.end())
      return 0.0;
    const auto items = run->second.counters.find("items_per_second");
    return items == run->second.counters.end() ? 0.0 : items->second / 1e6;
  };
  const double ours = paneRate(Engine::kOurs);
  const double swscale = paneRate(Engine::kSwscale);
  if (ours > 0)
    std::printf(
        "\n9 to 0 scaled 1280 x 720 -> %d x %d: ours %.1f MP/s, swscale %.1f MP/s, "
        "ours/swscale %.2f\n",
        kPaneWidth, kPaneHeight, ours, swscale, swscale > 0 ? ours / swscale : 0.0);
  return 0;
}
