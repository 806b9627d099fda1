// 500 frame-exact seeks to random times of a long-GOP clip (720p H.264 with B-frames and a key
// frame every 10 s, made once by ffmpeg in $TMPDIR; length set by TARVEL_SEEK_BENCH_SECONDS),
// each a seek of the indexed video source and the read of the frame it lands on. Prints the
// median and the 95th percentile of the wall milliseconds per seek.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "video/media/video_frame_index.h"
#include "video/open/video_frame_index_builder.h"
#include "video/source/video_source.h"

int main() {
  constexpr int kSeeks = 500;
  const char* secondsText = getenv("TARVEL_SEEK_BENCH_SECONDS");
  const long seconds = secondsText ? atol(secondsText) : 300;
  const std::string source =
      bench::TempFolder() + "/tarvel_seek_bench_" + std::to_string(seconds) + "s.mp4";
  if (!bench::MakeOnce(source,
                       {"ffmpeg", "-y", "-f", "lavfi", "-i",
                        "testsrc2=size=1280x720:rate=25:duration=" + std::to_string(seconds),
                        "-c:v", "libx264", "-preset", "veryfast", "-g", "250", "-keyint_min", "250",
                        "-sc_threshold", "0", "-bf", "3", source},
                       "the long-GOP clip"))
    return 1;
  VideoFrameIndex index;
  if (BuildVideoFrameIndex(nullptr, source.c_str(), &index) != FrameIndexResult::kDone) {
    fprintf(stderr, "the frame index could not be built\n");
    return 1;
  }
  LVideoSource video = LVideoSource::OpenFfmpegFile(source.c_str(), index);
  if (video.HasError() || video.GetLength() <= 0) {
    fprintf(stderr, "the clip could not be opened\n");
    return 1;
  }
  std::mt19937 random(101);
  std::uniform_int_distribution<int64_t> anywhere(0, video.GetLength() - 1);
  std::vector<double> millis;
  VideoFrame frame;
  for (int i = 0; i < kSeeks; ++i) {
    const int64_t target = anywhere(random);
    const double start = bench::WallSeconds();
    if (!video.Seek(target) || !video.ReadFrame(nullptr, &frame, 0xffffffffu)) {
      fprintf(stderr, "the seek to %lld ms failed\n", static_cast<long long>(target));
      return 1;
    }
    millis.push_back((bench::WallSeconds() - start) * 1000.0);
  }
  printf("%d seeks in %lld ms of 720p H.264 (key frames 10 s apart)\n", kSeeks,
         static_cast<long long>(video.GetLength()));
  printf("median %.1f ms, p95 %.1f ms\n", bench::Median(millis), bench::Percentile(millis, 0.95));
  return 0;
}
