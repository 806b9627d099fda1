// 1080p H.264 encoding through our x264 component process against the x264 command line on the
// same frames with the same encoder settings (veryfast, no B-frames, CRF 23): frames per second
// of wall time, the median of bench::kRuns runs each, and their ratio.
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "export/encoders/x264_component_encoder.h"
#include "export/output/encoded_packet.h"
#include "export/settings/export_settings.h"
#include "image/buffer/image_buffer.h"
#include "image/format/image_format.h"

// Needed by posix_spawnp below, so that the x264 child gets this process's environment.
extern char** environ;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 100;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Moving luma ramps with flat chroma, as a camera pan over a gradient.
void Paint(LImageBuffer& frame, int index) {
  int y = 0;
  for (LRowIterator rows = frame.GetMainPlaneRows(0); rows.HasRow(); rows.Next(), ++y) {
    for (int x = 0; x < kWidth; ++x)
      rows.current[x] = uint8_t((x + y + 4 * index) & 0xFF);
  }
  // Within one frame each chroma plane holds a single value. U climbs from 96 to 159 and V falls
  // from 160 to 97, both starting over after 64 frames.
  for (LRowIterator rows = frame.GetUPlaneRows(0); rows.HasRow(); rows.Next())
    std::fill(rows.current, rows.current + kWidth / 2, uint8_t(96 + index % 64));
  for (LRowIterator rows = frame.GetVPlaneRows(0); rows.HasRow(); rows.Next())
    std::fill(rows.current, rows.current + kWidth / 2, uint8_t(160 - index % 64));
}

// Opening the encoder and draining it count in the time, as the child's start and finish do for
// the command line. Gives -1 when the encoder refuses to open or to take a frame.
double ComponentFramesPerSecond(std::vector<LImageBuffer>& frames) {
  const auto start = std::chrono::steady_clock::now();
  X264ComponentEncoder encoder;
  ExportRateBlock rate;
  rate.useQuality = 1;
  rate.qualityLevel = 3;  // CRF 23
  if (!encoder.Open(frames[0].GetFormat(), rate, 0, false, false, 77, 0, 0))
    return -1;
  EncodedPacket packet;
  for (int i = 0; i < kFrames; ++i) {
    // Timestamps advance by 40 per frame, which in milliseconds matches the 25 fps given to the
    // command line.
    if (!encoder.EncodeFrame(frames[i], 40 * i))
      return -1;
    // Packets are fetched after each frame and dropped, since just the time matters. One frame may
    // yield none or several.
    while (encoder.GetPacket(&packet)) {
    }
  }
  (void)encoder.BeginDrain();
  // Frames still held by the encoder come out here, before the clock is read, so that all 100 are
  // paid for.
  while (encoder.GetPacket(&packet)) {
  }
  return kFrames / Seconds(start);
}

double CommandLineFramesPerSecond(const std::string& yuvPath) {
  const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
  std::vector<std::string> args = {"x264",  "--preset",  "veryfast",  "--bframes", "0",
                                   "--crf", "23",        "--profile", "main",      "--input-res",
                                   size,    "--fps",     "25",        "--quiet",   "--no-progress",
                                   "-o",    "/dev/null", yuvPath};
  std::vector<char*> argv;
  // These pointers lead into the strings of `args`, which must stay unchanged until the spawn.
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  if (posix_spawnp(&pid, "x264", nullptr, nullptr, argv.data(), environ) != 0)
    return -1;
  // Serves as the wait for the child's end; its CPU seconds are dropped and just a negative result
  // matters.
  if (bench::WaitChildCpuSeconds(pid) < 0)
    return -1;
  return kFrames / Seconds(start);
}

}  // namespace

int main() {
  std::vector<LImageBuffer> frames(kFrames);
  const std::string yuvPath = "/tmp/x264_component_bench_" + std::to_string(getpid()) + ".yuv";
  FILE* yuv = fopen(yuvPath.c_str(), "wb");
  if (!yuv)
    return 1;
  for (int i = 0; i < kFrames; ++i) {
    if (!frames[i].AllocateStore(LImageFormat::Make(9, kWidth, kHeight), 0, 0, 0))
      return 1;
    Paint(frames[i], i);
    fwrite(frames[i].GetPlane(), 1, size_t(frames[i].GetByteSize()), yuv);
  }
  // Closing flushes the buffered tail, so the child reads complete frames.
  fclose(yuv);
  std::vector<double> ours, peer;
  // The two sides take turns, so a slow spell of the machine does not fall on one of them alone.
  for (int run = 0; run < bench::kRuns; ++run) {
    ours.push_back(ComponentFramesPerSecond(frames));
    peer.push_back(CommandLineFramesPerSecond(yuvPath));
  }
  unlink(yuvPath.c_str());
  const double oursFps = bench::Median(ours);
  const double peerFps = bench::Median(peer);
  printf("1080p H.264, %d frames: component %.1f fps, x264 command line %.1f fps, ratio %.2f\n",
         kFrames, oursFps, peerFps, peerFps > 0 ? oursFps / peerFps : 0.0);
  // A failed run enters its median as -1, so a median that is not positive ends in exit status 1.
  return oursFps > 0 && peerFps > 0 ? 0 : 1;
}
