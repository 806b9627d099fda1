// Builds the frame index of a transport stream of about 2 GB (H.264 and AAC made once by ffmpeg in
// $TMPDIR; size set by TARVEL_INDEX_BENCH_MB) and reads the same file with `ffprobe -show_packets`
// and with ffmsindex (Debian package ffmsindex; reported missing when it is not installed). Prints
// the median wall seconds of three runs of each, the video packets per second, and our time over
// each reader's.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "video/media/video_frame_index.h"
#include "video/open/video_frame_index_builder.h"

namespace {

constexpr int kBuildRuns = 3;

// The median wall seconds of kBuildRuns calls of `run`; negative when one failed.
template <typename Run>
double MedianWallSeconds(Run&& run) {
  std::vector<double> seconds;
  for (int i = 0; i < kBuildRuns; ++i) {
    const double start = bench::WallSeconds();
    if (!run())
      return -1.0;
    seconds.push_back(bench::WallSeconds() - start);
  }
  return bench::Median(seconds);
}

}  // namespace

int main() {
  const char* mbText = getenv("TARVEL_INDEX_BENCH_MB");
  const long megabytes = mbText ? atol(mbText) : 2048;
  const std::string folder = bench::TempFolder();
  const std::string source = folder + "/tarvel_index_bench_" + std::to_string(megabytes) + ".ts";
  // 720p H.264 at 80 Mbit/s with B-frames, and AAC, cut at the size by -fs.
  const std::string seconds = std::to_string(megabytes / 8 + 10);
  if (!bench::MakeOnce(source,
                       {"ffmpeg",  "-y",
                        "-f",      "lavfi",
                        "-i",      "testsrc2=size=1280x720:rate=25:duration=" + seconds,
                        "-f",      "lavfi",
                        "-i",      "sine=frequency=440:sample_rate=48000:duration=" + seconds,
                        "-c:v",    "libx264",
                        "-preset", "ultrafast",
                        "-b:v",    "80M",
                        "-bf",     "2",
                        "-c:a",    "aac",
                        "-f",      "mpegts",
                        "-fs",     std::to_string(megabytes * 1024 * 1024),
                        source},
                       "the transport stream"))
    return 1;

  // Once before the runs, so that every reader finds the file in the page cache.
  VideoFrameIndex index;
  if (BuildVideoFrameIndex(nullptr, source.c_str(), &index) != FrameIndexResult::kDone) {
    fprintf(stderr, "the frame index could not be built\n");
    return 1;
  }
  uint64_t packets = 0;
  for (const VideoFrameIndexEntry& entry : index.entries)
    packets += entry.position != -1 ? 1 : 0;

  const double ours = MedianWallSeconds([&] {
    return BuildVideoFrameIndex(nullptr, source.c_str(), &index) == FrameIndexResult::kDone;
  });
  const double ffprobe = MedianWallSeconds([&] {
    return bench::RunQuietly(
        {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_packets", source});
  });
  const bool haveFfms = bench::RunQuietly({"sh", "-c", "command -v ffmsindex"});
  const std::string ffmsOut = folder + "/tarvel_index_bench.ffindex";
  const double ffms = haveFfms ? MedianWallSeconds([&] {
    return bench::RunQuietly({"ffmsindex", "-f", source, ffmsOut});
  })
                               : -1.0;
  remove(ffmsOut.c_str());

  printf("%llu video packets in %ld MB\n", static_cast<unsigned long long>(packets), megabytes);
  printf("%-22s %10s %14s %10s\n", "reader", "wall (s)", "packets/s", "ours/this");
  auto row = [&](const char* name, double wall) {
    if (wall <= 0) {
      printf("%-22s %10s\n", name, "failed or missing");
      return;
    }
    printf("%-22s %10.2f %14.0f %10.2f\n", name, wall, double(packets) / wall, ours / wall);
  };
  row("frame index (ours)", ours);
  row("ffprobe -show_packets", ffprobe);
  row("ffmsindex", ffms);
  return 0;
}
