// The sound of a video file decoded by a codec component, over arbitrary bytes: the first byte's
// low four bits pick the file's extension, its next two bits hide FFmpeg's decoder of AC-3, AAC or
// AMR-NB (or none), whose sound then goes to the codec component (our stand-in tool beside the
// target, started as a process for each input that reaches it); the rest is the file, opened with
// the media opener. The frame index and the preview's reader are the video open target's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/fuzz/video_open_fuzzing.h"
#include "video/media/ffmpeg_decoder_setup.h"

namespace {

constexpr AVCodecID kHiddenDecoders[] = {AV_CODEC_ID_NONE, AV_CODEC_ID_AC3, AV_CODEC_ID_AAC,
                                         AV_CODEC_ID_AMR_NB};

// The codec components run without the leak check at their exit: it scans the globals of the
// hundred libraries they load, seconds for each tool started, while leaks of theirs are their own
// tests' concern.
void SkipToolsLeakCheck() {
  static const bool done = [] {
    const char* sanitizer = getenv("ASAN_OPTIONS");
    const std::string tools =
        sanitizer && *sanitizer ? std::string(sanitizer) + ":detect_leaks=0" : "detect_leaks=0";
    setenv("ASAN_OPTIONS", tools.c_str(), 1);
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  tarvel::fuzz::SetUpVideoFuzzing();
  SkipToolsLeakCheck();
  HideFfmpegDecoderForTesting(kHiddenDecoders[data[0] >> 4 & 3]);
  const std::string path = tarvel::fuzz::WriteVideoInput(data, size);
  tarvel::fuzz::OpenWithMediaOpener(path.c_str(), uint32_t(size));
  return 0;
}
