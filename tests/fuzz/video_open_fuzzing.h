#pragma once

// Shared by the fuzz targets of the road a video file takes when the user opens it: the process's
// set-up, the input's file and the opening with the media opener (picture, sound and its remix).

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/components/component_install.h"
#include "core/components/maker_hosts.h"
#include "core/components/system_components.h"
#include "platform/testing/scoped_restore.h"
#include "tests/fuzz/fuzz_temp_folder.h"
#include "tests/fuzz/sound_source_fuzzing.h"
#include "tests/support/fake_memory_measures.h"
#include "video/ffmpeg/ffmpeg_library.h"
#include "video/media/channel_layout_source.h"
#include "video/media/ffmpeg_channel_layouts.h"
#include "video/media/ffmpeg_decoder_setup.h"
#include "video/media/ffmpeg_media_file.h"
#include "video/open/media_open.h"
#include "video/open/video_frame_index_builder.h"
#include "video/source/video_frame.h"

namespace tarvel::fuzz {

// Odd, as the program's size is: a sample may straddle the ring's end.
constexpr uint64_t kSampleRingBytes = 2304001;
constexpr int64_t kMaxDecodedPixels = 1 << 20;

// Once per process: FFmpeg quiet and its decoders on one thread each (512 MiB of free memory,
// the road of a machine short of memory): its log and its decoding threads' start-ups and
// contexts cost far more than the small inputs' decoding. The settings and caches in the fuzz
// folder, and a component install that fails at once (the maker's hosts on a closed port, a lock of
// this process) instead of downloading. The frame index starts small, so that a small input costs
// no 100,000 entries and the index's growth is reached. The sound's sample ring is about half the
// program's: mapping, poisoning and unmapping the full ring for every file took near half of each
// input's time in the sanitizer build, while twice the 1,152,000 bytes that picture decoding
// keeps free in it still lets the pictures of a small file decode beside its buffered sound.
// Pictures of more than a million pixels are not decoded: a few header bytes can announce
// 12304 x 12304, whose decoding and conversion take seconds, the time of thousands of small inputs,
// and reach nothing that small pictures do not.
inline void SetUpVideoFuzzing() {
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
    static ScopedRestore ring = FfmpegMediaFile::SetSampleBufferBytesForTesting(kSampleRingBytes);
    static ScopedRestore pixels = LimitDecodedPixelsForTesting(kMaxDecodedPixels);
    return true;
  }();
  (void)done;
}

// The program's folders hold no codec component: a stream whose FFmpeg decoder does not open
// finds no tool to start and is not heard.
inline void HideCodecComponents() {
  static const char* const kNoFolders[] = {FuzzTempFolder().c_str(), nullptr};
  static ScopedRestore folders = SetComponentSearchFoldersForTesting(nullptr, kNoFolders);
}

// Writes the input as a file whose extension its first byte's low four bits pick (the reader
// seeks by byte in some, the opener refuses others); the rest of the input is the file. Its path.
inline std::string WriteVideoInput(const uint8_t* data, size_t size) {
  static constexpr const char* kExtensions[] = {".mp4", ".avi", ".mkv", ".vob",
                                                ".rm",  ".mov", ".txt"};
  const char* extension =
      kExtensions[(data[0] & 0x0f) % (sizeof kExtensions / sizeof *kExtensions)];
  return WriteFuzzFile((std::string("input") + extension).c_str(), data + 1, size - 1);
}

inline void ReadPictures(LVideoSource& video, int count) {
  VideoFrame frame;
  for (int i = 0; i < count && video.ReadFrame(nullptr, &frame, 0xffffffffu); ++i) {
  }
}

// Decodes the start, seeks to the middle, past the end and back, decoding a little at each.
inline void BrowsePictures(LVideoSource& video) {
  ReadPictures(video, 4);
  const int64_t length = video.GetLength();
  video.Seek(length / 2);
  ReadPictures(video, 2);
  video.Seek(length + 40);
  ReadPictures(video, 1);
  video.Seek(0);
  ReadPictures(video, 1);
}

// The media opener gives the picture and the sound; without a picture the sound is opened alone,
// as the player does. The sound is remixed to stereo by its channel layout and read, a few
// pictures are decoded. `seed` varies the sound's reads.
inline void OpenWithMediaOpener(const char* path, uint32_t seed) {
  constexpr uint64_t kStereoLayout = 3;  // front left and right
  LVideoSource video;
  LSoundSource sound;
  uint64_t layout = 0;
  if (PassesMediaEntryChecks(path)) {
    OpenFfmpegMediaSources(nullptr, path, &video, &sound, &layout, -1);
    if (video.HasError())
      sound = OpenFfmpegSoundSource(nullptr, path, &layout, -1);
  }
  if (sound.GetStatus() == kSourceUsable) {
    const int32_t input = FfmpegChannelLayoutToIndex(layout);
    ChannelLayoutEffect remix(input, FfmpegChannelLayoutToIndex(kStereoLayout));
    LSoundSource stereo;
    MakeChannelLayoutSource(stereo, remix, sound);
    ExerciseLimits limits;
    limits.readFrames = 20000;
    ExerciseSource(stereo, seed, limits);
  }
  if (!video.HasError())
    BrowsePictures(video);
}

}  // namespace tarvel::fuzz
