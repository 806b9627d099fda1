// The road a video file takes when the user opens it, over arbitrary bytes: the media opener gives
// the picture and the sound (the codec components stay out of reach: their installs fail at once),
// the sound is remixed to stereo by its channel layout and read, a few pictures are decoded; then
// the frame index is built by reading every packet and the preview's reader opens the file with
// it, decodes, seeks through the index and decodes again. The first byte's low four bits pick the
// file's extension (the reader seeks by byte in some), its next two bits hide FFmpeg's decoder of
// AC-3, AAC or AMR-NB, whose sound then goes to the codec component (our stand-in tool beside the
// target); the rest is the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/components/component_install.h"
#include "core/components/maker_hosts.h"
#include "platform/testing/scoped_restore.h"
#include "tests/fuzz/fuzz_temp_folder.h"
#include "tests/fuzz/sound_source_fuzzing.h"
#include "tests/support/fake_memory_measures.h"
#include "video/ffmpeg/ffmpeg_library.h"
#include "video/media/channel_layout_source.h"
#include "video/media/ffmpeg_channel_layouts.h"
#include "video/media/ffmpeg_decoder_setup.h"
#include "video/open/media_open.h"
#include "video/open/video_frame_index_builder.h"
#include "video/source/video_frame.h"

namespace {

constexpr const char* kExtensions[] = {".mp4", ".avi", ".mkv", ".vob", ".rm", ".mov", ".txt"};
constexpr AVCodecID kHiddenDecoders[] = {AV_CODEC_ID_NONE, AV_CODEC_ID_AC3, AV_CODEC_ID_AAC,
                                         AV_CODEC_ID_AMR_NB};
constexpr uint64_t kStereoLayout = 3;  // front left and right

// Once per process: FFmpeg quiet and its decoders on one thread each (512 MiB of free memory,
// the road of a machine short of memory): its log and its decoding threads' start-ups and
// contexts cost far more than the small inputs' decoding. The settings and caches in the fuzz
// folder, and a component install that fails at once (the maker's hosts on a closed port, a lock of
// this process) instead of downloading. The frame index starts small, so that a small input costs
// no 100,000 entries and the index's growth is reached. The codec components run without the
// leak check at their exit: it scans the globals of the hundred libraries they load, seconds for
// each tool started, while leaks of theirs are their own tests' concern.
void SetUpOnce() {
  static const bool done = [] {
    setenv("XDG_CONFIG_HOME", FuzzTempFolder().c_str(), 1);
    setenv("XDG_CACHE_HOME", FuzzTempFolder().c_str(), 1);
    setenv("XDG_DATA_HOME", FuzzTempFolder().c_str(), 1);
    static ScopedRestore hosts = SetMakerHostsForTesting(AllMakerHostsAt("127.0.0.1:1"));
    static const std::string lock = "tarvel.fuzz.video." + std::to_string(getpid());
    static ScopedRestore lockName = SetInstallLockNameForTesting(lock.c_str());
    const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
    if (api.av_log_set_level)
      api.av_log_set_level(AV_LOG_QUIET);
    static FakeMemoryMeasures memory(512ull << 20);
    static ScopedRestore indexCapacity = SetFirstIndexCapacityForTesting(16);
    const char* sanitizer = getenv("ASAN_OPTIONS");
    const std::string tools =
        sanitizer && *sanitizer ? std::string(sanitizer) + ":detect_leaks=0" : "detect_leaks=0";
    setenv("ASAN_OPTIONS", tools.c_str(), 1);
    return true;
  }();
  (void)done;
}

void ReadPictures(LVideoSource& video, int count) {
  VideoFrame frame;
  for (int i = 0; i < count && video.ReadFrame(nullptr, &frame, 0xffffffffu); ++i) {
  }
}

// Decodes the start, seeks to the middle, past the end and back, decoding a little at each.
void BrowsePictures(LVideoSource& video) {
  ReadPictures(video, 4);
  const int64_t length = video.GetLength();
  video.Seek(length / 2);
  ReadPictures(video, 2);
  video.Seek(length + 40);
  ReadPictures(video, 1);
  video.Seek(0);
  ReadPictures(video, 1);
}

// The index holds one entry per packet from the first key frame on.
void CheckIndex(const VideoFrameIndex& index) {
  if (index.entries.count == 0 || !index.entries[0].keyFrame)
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  SetUpOnce();
  const char* extension =
      kExtensions[(data[0] & 0x0f) % (sizeof kExtensions / sizeof *kExtensions)];
  HideFfmpegDecoderForTesting(kHiddenDecoders[data[0] >> 4 & 3]);
  const std::string path =
      WriteFuzzFile((std::string("input") + extension).c_str(), data + 1, size - 1);

  LVideoSource video;
  LSoundSource sound;
  uint64_t layout = 0;
  if (PassesMediaEntryChecks(path.c_str())) {
    OpenFfmpegMediaSources(nullptr, path.c_str(), &video, &sound, &layout, -1);
    // Without a picture the opener takes the sound alone.
    if (video.HasError())
      sound = OpenFfmpegSoundSource(nullptr, path.c_str(), &layout, -1);
  }
  if (sound.GetStatus() == kSourceUsable) {
    const int32_t input = FfmpegChannelLayoutToIndex(layout);
    ChannelLayoutEffect remix(input, FfmpegChannelLayoutToIndex(kStereoLayout));
    LSoundSource stereo;
    MakeChannelLayoutSource(stereo, remix, sound);
    tarvel::fuzz::ExerciseLimits limits;
    limits.readFrames = 20000;
    tarvel::fuzz::ExerciseSource(stereo, uint32_t(size), limits);
  }
  if (!video.HasError())
    BrowsePictures(video);
  video.Release();
  sound.Reset();

  VideoFrameIndex index;
  if (BuildVideoFrameIndex(nullptr, path.c_str(), &index) == FrameIndexResult::kDone) {
    CheckIndex(index);
    LVideoSource preview = LVideoSource::OpenFfmpegFile(path.c_str(), index);
    if (!preview.HasError())
      BrowsePictures(preview);
  }
  return 0;
}
