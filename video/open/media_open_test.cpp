// Opening media files as picture and sound: the entry checks, the FFmpeg road, protected content,
// turned pictures and the extraction of the sound to a WAV file, over files made by ffmpeg.
#include "video/open/media_open.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "audio/stream/sound_source_base.h"
#include "core/components/component_install.h"
#include "core/components/maker_hosts.h"
#include "core/components/system_components.h"
#include "image/buffer/image_buffer.h"
#include "image/format/pixel_formats.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"
#include "video/media/media_fixtures_for_testing.h"

namespace {

using tarvel::test::MakeMediaFile;
using tarvel::test::ReadFileBytes;
using tarvel::test::TempPath;
using tarvel::test::WriteFileBytes;
using tarvel::test::WriteFileText;

std::string MakeClip(const std::string& name) {
  return MakeMediaFile(name, {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1", "-f",
                              "lavfi", "-i", "sine=frequency=1000:duration=1", "-c:v", "libx264",
                              "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
}

std::string WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = TempPath(name);
  EXPECT_TRUE(WriteFileBytes(path, bytes));
  return path;
}

// `bytes` with the first `tag` found after `after` replaced by `with`.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes,
                             const std::string& after,
                             const std::string& tag,
                             const std::string& with) {
  auto at = std::search(bytes.begin(), bytes.end(), after.begin(), after.end());
  at = std::search(at, bytes.end(), tag.begin(), tag.end());
  EXPECT_NE(at, bytes.end()) << tag;
  if (at != bytes.end())
    std::copy(with.begin(), with.end(), at);
  return bytes;
}

// An MP4 whose track header's matrix turns the picture a quarter clockwise.
std::string QuarterTurned(const std::string& mp4, const std::string& name) {
  std::vector<uint8_t> bytes = ReadFileBytes(mp4);
  const std::string tkhd = "tkhd";
  auto at = std::search(bytes.begin(), bytes.end(), tkhd.begin(), tkhd.end());
  EXPECT_NE(at, bytes.end());
  size_t offset = size_t(at - bytes.begin()) + 4 + 4 + 4 + 4 + 4 + 4 + 4 + 8 + 2 + 2 + 2 + 2;
  constexpr int32_t kOne = 0x10000, kW = 0x40000000;
  for (int32_t value : {0, kOne, 0, -kOne, 0, 0, 0, 0, kW}) {
    for (int i = 0; i < 4; ++i)
      bytes[offset + i] = uint8_t(uint32_t(value) >> (24 - 8 * i));
    offset += 4;
  }
  return WriteBytes(name, bytes);
}

bool ReadsAFrame(LVideoSource video) {
  VideoFrame frame;
  return video.Seek(0) && video.ReadFrame(nullptr, &frame, 0xffffffffu) && frame.image.IsValid();
}

TEST(MediaOpen, EntryChecksAndFfmpegRoad) {
  const std::string clip = MakeClip("clip.mp4");
  const std::vector<uint8_t> clipBytes = ReadFileBytes(clip);
  const std::string avi = MakeMediaFile(
      "clip.avi", {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=0.4", "-f", "lavfi",
                   "-i", "sine=duration=0.4", "-c:v", "mpeg4", "-c:a", "pcm_s16le", "-shortest"});
  std::vector<uint8_t> openDml = ReadFileBytes(avi);
  for (char c : std::string("RIFF\x14\0\0\0AVIX", 12))
    openDml.push_back(uint8_t(c));
  openDml.resize(openDml.size() + 16, 0);
  const std::string audioOnly =
      MakeMediaFile("sound.mp4", {"-f", "lavfi", "-i", "sine=duration=0.5", "-c:a", "aac"});
  std::vector<uint8_t> random(4096);
  for (size_t i = 0; i < random.size(); ++i)
    random[i] = uint8_t(i * 2654435761u >> 13);
  // The clip's index comes last; cutting it off leaves no index.
  const std::string moov = "moov";
  const auto moovAt = std::search(clipBytes.begin(), clipBytes.end(), moov.begin(), moov.end());
  ASSERT_NE(moovAt, clipBytes.end());
  const std::vector<uint8_t> truncated(clipBytes.begin(), moovAt - 4);

  struct Case {
    std::string path;
    bool picture;
    bool sound;
  } cases[] = {
      {clip, true, true},
      {WriteBytes("movie.TXT", clipBytes), false, false},
      {WriteBytes("empty.mp4", {}), false, false},
      {TempPath("missing.mp4"), false, false},
      {WriteBytes("open.avi", openDml), false, true},
      {avi, true, true},
      {(WriteFileText(TempPath("link.ram"), "http://example.invalid/a.rm\n"), TempPath("link.ram")),
       false, false},
      {audioOnly, false, true},
      {WriteBytes("cut.mp4", truncated), false, false},
      {WriteBytes("noise.mp4", random), false, false},
  };
  for (const Case& c : cases) {
    LVideoSource video;
    LSoundSource sound;
    OpenMediaSources(nullptr, c.path.c_str(), &video, &sound, "en", true);
    EXPECT_EQ(!video.HasError(), c.picture) << c.path;
    EXPECT_EQ(c.picture, ReadsAFrame(video)) << c.path;
    EXPECT_EQ(sound.GetStatus() == kSourceUsable, c.sound) << c.path;

    LVideoSource alone;
    OpenVideoSourceOnly(&alone, nullptr, c.path.c_str(), true);
    // The picture alone does not mind an OpenDML AVI (only the combined open steps aside).
    EXPECT_EQ(!alone.HasError(), c.picture || c.path.ends_with("open.avi")) << c.path;
    LSoundSource heard;
    OpenSoundSourceOnly(&heard, nullptr, c.path.c_str(), -1);
    EXPECT_EQ(heard.GetStatus() == kSourceUsable, c.sound) << c.path;
  }
}

TEST(MediaOpen, RefusedFileLeavesTheCombinedOutputsAsTheyWere) {
  const std::string refused = WriteBytes("movie.Exe", ReadFileBytes(MakeClip("clip.mp4")));
  LVideoSource video = LVideoSource::Make<LVideoErrorSource>(1, 3);
  LVideoSourceBase* before = video.Get();
  LSoundSource sound;
  OpenMediaSources(nullptr, refused.c_str(), &video, &sound, "en", true);
  EXPECT_EQ(video.Get(), before);
}

TEST(MediaOpen, ProtectedContentIsReportedOnceAndOpensNothing) {
  const std::string clip = MakeClip("clip.mp4");
  const std::string path =
      WriteBytes("protected.mp4", Patched(ReadFileBytes(clip), "stsd", "avc1", "drmi"));
  RecordingWaitForTesting wait;
  LVideoSource video;
  LSoundSource sound;
  OpenMediaSources(&wait, path.c_str(), &video, &sound, "en", true);
  EXPECT_TRUE(video.HasError());
  EXPECT_NE(sound.GetStatus(), kSourceUsable);
  const std::string message =
      "message:\"" + path + "\" is DRM or copy protected. Tarvel is not authorized to use it.;";
  const size_t at = wait.log.find(message);
  EXPECT_NE(at, std::string::npos) << wait.log;
  EXPECT_EQ(wait.log.find("message:", at + 1), std::string::npos) << wait.log;
}

// A picture of more pixels than the program decodes (8192 x 4098, two rows more than the limit
// takes, one frame beside a second of sound) is refused before it is decoded, with a message naming
// the file and the size, once; the sound still opens. The picture alone, as the main window's
// player asks for it, is refused with the same message. 8K pictures (7680 x 4320, 33.2 million
// pixels) keep within the limit and play.
TEST(MediaOpen, PicturesLargerThanTheLimitAreRefusedWithAMessage8kPlays) {
  const std::string huge =
      MakeMediaFile("huge.mkv", {"-f", "lavfi", "-i", "color=size=8192x4098:rate=1:duration=1",
                                 "-f", "lavfi", "-i", "sine=frequency=1000:duration=1", "-c:v",
                                 "mjpeg", "-pix_fmt", "yuvj420p", "-c:a", "aac", "-shortest"});
  const std::string message = "message:\"" + huge +
                              "\" is not shown: its pictures are 8192 x 4098 pixels, more than "
                              "the 33554432 pixels Tarvel decodes.;";
  RecordingWaitForTesting wait;
  LVideoSource video;
  LSoundSource sound;
  OpenMediaSources(&wait, huge.c_str(), &video, &sound, "en", true);
  EXPECT_TRUE(video.HasError());
  EXPECT_EQ(sound.GetStatus(), kSourceUsable);
  const size_t at = wait.log.find(message);
  EXPECT_NE(at, std::string::npos) << wait.log;
  EXPECT_EQ(wait.log.find("message:", at + 1), std::string::npos) << wait.log;

  RecordingWaitForTesting alone;
  LVideoSource picture;
  OpenVideoSourceOnly(&picture, &alone, huge.c_str(), true);
  EXPECT_TRUE(picture.HasError());
  EXPECT_NE(alone.log.find(message), std::string::npos) << alone.log;

  // Two frames of a tiny bit rate.
  const std::string eightK = MakeMediaFile(
      "8k.mp4", {"-f", "lavfi", "-i", "color=size=7680x4320:rate=25", "-frames:v", "2", "-c:v",
                 "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
  LVideoSource played;
  OpenFfmpegVideoFile(&played, eightK.c_str());
  ASSERT_FALSE(played.HasError());
  int frames = 0;
  VideoFrame frame;
  while (played.ReadFrame(nullptr, &frame, 0xffffffffu)) {
    ++frames;
    EXPECT_EQ(frame.image.GetFormat().width, 7680);
    EXPECT_EQ(frame.image.GetFormat().height, 4320);
  }
  EXPECT_EQ(frames, 2);
}

// The brightness of the pixel at (x, y) of a frame, through BGRA.
int Brightness(const LImageBuffer& image, int x, int y) {
  LImageBuffer bgra;
  const LImageFormat& format = image.GetFormat();
  if (!bgra.AllocateStore(LImageFormat::Make(kImageFormatBgra32, format.width, format.height), 0, 0,
                          0) ||
      !bgra.ConvertFrom(image))
    return -1;
  const uint8_t* pixel = bgra.GetPlane() + uint64_t(y) * bgra.GetFormat().rowStride + x * 4;
  return (pixel[0] + pixel[1] + pixel[2]) / 3;
}

TEST(MediaOpen, TurnedStreamsComeOutUpright) {
  // A white square in the top-left corner of a black picture.
  const std::string marked = MakeMediaFile(
      "marked.mp4", {"-f", "lavfi", "-i", "color=black:size=64x48:rate=25:duration=0.2", "-vf",
                     "drawbox=x=0:y=0:w=8:h=8:color=white:t=fill", "-c:v", "mpeg4", "-q:v", "2"});
  const std::string wide = MakeMediaFile(
      "wide.mp4", {"-f", "lavfi", "-i", "color=black:size=720x576:rate=25:duration=0.2", "-vf",
                   "setsar=64/45", "-c:v", "mpeg4"});
  struct Case {
    std::string path;
    int32_t width;
    int32_t height;
  } cases[] = {{QuarterTurned(marked, "marked_turned.mp4"), 48, 64},
               {QuarterTurned(wide, "wide_turned.mp4"), 576, 1024}};
  for (const Case& c : cases) {
    LVideoSource video;
    LSoundSource sound;
    OpenMediaSources(nullptr, c.path.c_str(), &video, &sound, "en", true);
    ASSERT_FALSE(video.HasError()) << c.path;
    VideoFrame frame;
    ASSERT_TRUE(video.ReadFrame(nullptr, &frame, 0xffffffffu)) << c.path;
    EXPECT_EQ(frame.image.GetFormat().width, c.width) << c.path;
    EXPECT_EQ(frame.image.GetFormat().height, c.height) << c.path;
    if (c.width == 48) {
      EXPECT_GT(Brightness(frame.image, 44, 3), 200);
      EXPECT_LT(Brightness(frame.image, 3, 3), 50);
      EXPECT_LT(Brightness(frame.image, 3, 60), 50);
    }
  }
}

TEST(MediaOpen, MissingComponentGivesErrorPictureAndSilence) {
  const std::string clip = MakeClip("clip.mp4");
  const char* const none[] = {nullptr};
  ScopedRestore folders = SetComponentSearchFoldersForTesting(none, none);
  ScopedRestore hosts = SetMakerHostsForTesting(AllMakerHostsAt("127.0.0.1:1"));
  const std::string lock = "tarvel.test.media." + std::to_string(getpid());
  ScopedRestore lockName = SetInstallLockNameForTesting(lock.c_str());
  LVideoSource video;
  LSoundSource sound;
  RecordingWaitForTesting wait;
  // The load runs on a worker thread, where the install asks through the wait interface.
  std::thread worker([&] { OpenMediaSources(&wait, clip.c_str(), &video, &sound, "en", true); });
  worker.join();
  EXPECT_TRUE(video.HasError());
  EXPECT_NE(sound.GetStatus(), kSourceUsable);
}

TEST(ExtractAudioTrack, WritesTheSoundAsFfmpegDecodesItAndReopensIt) {
  const std::string clip = MakeClip("clip.mp4");
  LSoundSource sound;
  OpenSoundSourceOnly(&sound, nullptr, clip.c_str(), -1);
  ASSERT_EQ(sound.GetStatus(), kSourceUsable);
  const std::string wav = TempPath("clip.wav");
  RecordingWaitForTesting wait;
  ASSERT_EQ(ExtractAudioTrack(&wait, &sound, wav.c_str()), 0);
  EXPECT_NE(wait.log.find("Extracting audio track"), std::string::npos) << wait.log;
  EXPECT_EQ(sound.GetStatus(), kSourceUsable);
  EXPECT_EQ(sound.GetRate(), 44100);

  const std::string reference = TempPath("reference.wav");
  ASSERT_TRUE(tarvel::test::RunFfmpeg({"-i", clip, "-vn", "-c:a", "pcm_s16le", reference}));
  const std::vector<int32_t> ours = tarvel::test::SoxSignedSamples(wav, 16);
  const std::vector<int32_t> theirs = tarvel::test::SoxSignedSamples(reference, 16);
  ASSERT_EQ(ours.size(), theirs.size());
  int32_t worst = 0;
  for (size_t i = 0; i < ours.size(); ++i)
    worst = std::max(worst, std::abs(ours[i] - theirs[i]));
  EXPECT_LE(worst, 1);
}

TEST(ExtractAudioTrack, AFailedOrCancelledWriteLeavesNoFile) {
  const std::string clip = MakeClip("clip.mp4");
  const struct {
    std::string wav;
    bool cancel;
    int result;
  } cases[] = {{TempPath("no/such/folder/clip.wav"), false, 2}, {TempPath("clip.wav"), true, 1}};
  for (const auto& c : cases) {
    LSoundSource sound;
    OpenSoundSourceOnly(&sound, nullptr, clip.c_str(), -1);
    RecordingWaitForTesting wait;
    wait.cancelled = c.cancel;
    EXPECT_EQ(ExtractAudioTrack(&wait, &sound, c.wav.c_str()), c.result) << c.wav;
    struct stat status;
    EXPECT_NE(stat(c.wav.c_str(), &status), 0) << c.wav;
  }
}

TEST(IsVideoFileExtension, ByExtensionInAnyCase) {
  const struct {
    const char* extension;
    bool video;
  } cases[] = {{".mp4", true},  {".MKV", true}, {".dvr-ms", true}, {".y4m", true}, {".264", true},
               {".mp3", false}, {"mp4", false}, {".wav", false},   {"", false}};
  for (const auto& c : cases)
    EXPECT_EQ(IsVideoFileExtension(c.extension), c.video) << c.extension;
}

}  // namespace
