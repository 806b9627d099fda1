#include "app/shell/video_media_services.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <dirent.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/player/ffmpeg_video_side.h"
#include "core/settings/settings_registry.h"
#include "dictation/list/dictation_list.h"
#include "dictation/load/media_services.h"
#include "dictation/load/process_load_job.h"
#include "dictation/queue/load_job.h"
#include "dictation/record/dictation.h"
#include "dictation/record/store_settings.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/sine_fit.h"
#include "tests/support/transport_window_for_testing.h"
#include "video/convert/unindexable_files_for_testing.h"
#include "video/ffmpeg/ffmpeg_library.h"
#include "video/media/ffmpeg_video_decoder.h"

namespace {

using namespace tarvel::test;

constexpr int kToneHz = 440;

// The key file of the only record in the current folder; empty when there is not exactly one.
std::string OnlyRecord() {
  DictationList list;
  list.LoadFromFolder(0);
  if (!list.head || list.head->next)
    return "";
  return list.head->path;
}

// Video files made by ffmpeg, loaded through the media services the program installs, and
// played from the main window: what the device hears is the file's tone.
class VideoMediaServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<TransportWindow>(capture_);
    StoreSettings::Instance().BuildFileTypes();
    SettingsRegistry::SetUserString("Settings", "autospecialproc", "3");
    // As the program's start-up does: the FFmpeg decoder of the sound opener, then the services.
    RegisterFfmpegVideoDecoder();
    VideoMediaServices::InstallAtStartUp();
  }
  void TearDown() override {
    window_.reset();
    DictationMediaServices::Install(nullptr);
  }

  std::string capture_ = TempPath("heard.wav");
  std::unique_ptr<TransportWindow> window_;
};

TEST_F(VideoMediaServicesTest, VideoExtensionsAreVideoAndFfmpegIsThere) {
  DictationMediaServices& media = DictationMediaServices::Current();
  for (const char* name : {"/d/a.mp4", "/d/a.MOV", "/d/a.mkv", "/d/a.webm", "/d/a.3gp"})
    EXPECT_TRUE(media.IsVideoFile(name)) << name;
  for (const char* name : {"/d/a.wav", "/d/a.mp3", "/d/a.dct", "/d/noextension"})
    EXPECT_FALSE(media.IsVideoFile(name)) << name;
  EXPECT_TRUE(media.EnsureFfmpeg(nullptr));
}

TEST_F(VideoMediaServicesTest, TheSoundOfAnMp4LoadsAndPlays) {
  struct Case {
    const char* name;
    std::vector<std::string> picture;  // ffmpeg input arguments of a picture; none: sound only
  };
  const Case cases[] = {
      {"with picture.mp4", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=3"}},
  };
  for (const Case& c : cases) {
    const std::string mp4 = TempPath(c.name);
    std::vector<std::string> args = {"-y", "-f", "lavfi", "-i",
                                     "sine=frequency=440:sample_rate=44100:duration=3"};
    args.insert(args.end(), c.picture.begin(), c.picture.end());
    for (const char* more : {"-c:a", "aac", "-b:a", "128k", "-shortest"})
      args.push_back(more);
    args.push_back(mp4);
    ASSERT_TRUE(RunFfmpeg(args)) << c.name;

    LoadJob job;
    snprintf(job.filePath, sizeof job.filePath, "%s", mp4.c_str());
    RecordingWaitForTesting wait;
    ASSERT_EQ(ProcessLoadJob(&wait, job), 0) << c.name << ": " << wait.log;
    const std::string dat = OnlyRecord();
    ASSERT_FALSE(dat.empty()) << c.name;
    EXPECT_EQ(IniValue(dat, "file", "loadcomplete"), "true") << c.name;
    EXPECT_EQ(IniValue(dat, "file", "mediatype"), "1") << c.name;

    MainDialog& d = *window_->dialog;
    d.RefreshDictationList(0);
    ASSERT_NE(d.selectedDictation, nullptr) << c.name;
    EXPECT_NEAR(static_cast<double>(d.length), 3000, 100) << c.name;
    d.Play(false);
    ASSERT_TRUE(window_->Playing()) << c.name;
    window_->PlayFor(1.0);
    d.StopWithBackStep();
    window_.reset();  // the device closes: the capture is complete

    const std::vector<double> heard = CapturedChannel0(capture_);
    ASSERT_GE(heard.size(), 44100u) << c.name;
    const std::vector<float> samples(heard.begin(), heard.end());
    double coef[3];
    FitSine(samples, 1, 0, kToneHz, TransportWindow::kRateHz, 4410, 39690, coef);
    EXPECT_GT(std::hypot(coef[0], coef[1]), 0.05) << c.name << ": the tone is heard";

    // The next case in a fresh store and window.
    DictationList list;
    list.LoadFromFolder(0);
    for (Dictation* record = list.head; record; record = record->next)
      record->DeleteFiles();
    window_ = std::make_unique<TransportWindow>(capture_);
    StoreSettings::Instance().BuildFileTypes();
  }
}

// A file with a video extension that holds sound alone loads as a sound dictation; one with neither
// picture nor sound fails as a sound that does not open.
TEST_F(VideoMediaServicesTest, AVideoFileWithoutPictureLoadsItsSound) {
  const std::string mp4 = TempPath("sound only.mp4");
  ASSERT_TRUE(
      RunFfmpeg({"-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac", mp4}));
  LoadJob job;
  snprintf(job.filePath, sizeof job.filePath, "%s", mp4.c_str());
  RecordingWaitForTesting wait;
  EXPECT_EQ(ProcessLoadJob(&wait, job), 0) << wait.log;
  EXPECT_EQ(wait.log.find("message:"), std::string::npos) << wait.log;

  const std::string empty = TempPath("nothing.mp4");
  WriteText(empty, "neither picture nor sound");
  snprintf(job.filePath, sizeof job.filePath, "%s", empty.c_str());
  wait.log.clear();
  EXPECT_EQ(ProcessLoadJob(&wait, job), 2);
  EXPECT_NE(wait.log.find("message:Opening audio file failed."), std::string::npos) << wait.log;
}

int FailingSeek(AVFormatContext*, int, int64_t, int) {
  return -1;
}

// The names in the folder of `path` that end in `extension`.
std::vector<std::string> NamesBeside(const std::string& path, const char* extension) {
  std::vector<std::string> names;
  const std::string folder = path.substr(0, path.rfind('/'));
  const size_t length = strlen(extension);
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > length && name.compare(name.size() - length, length, extension) == 0)
        names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

// A 2-second MPEG-2 program stream of `size` with a tone.
std::string MakeProgramStream(const char* size) {
  const std::string mpg = TempPath("program.mpg");
  EXPECT_TRUE(RunFfmpeg({"-y", "-f", "lavfi", "-i",
                         std::string("testsrc=size=") + size + ":rate=25:duration=2", "-f", "lavfi",
                         "-i", "sine=frequency=440:duration=2", "-c:v", "mpeg2video", "-c:a", "mp2",
                         "-f", "vob", mpg}));
  return mpg;
}

// Loads `path` as a new record and answers the key file of the only record, whose load completed;
// empty when the load failed.
std::string LoadAsOnlyRecord(RecordingWaitForTesting& wait, const std::string& path) {
  LoadJob job;
  snprintf(job.filePath, sizeof job.filePath, "%s", path.c_str());
  EXPECT_EQ(ProcessLoadJob(&wait, job), 0) << wait.log;
  const std::string dat = OnlyRecord();
  EXPECT_FALSE(dat.empty());
  if (!dat.empty()) {
    EXPECT_EQ(IniValue(dat, "file", "loadcomplete"), "true");
  }
  return dat;
}

// Videos without a sound track (an MP4 of pictures alone, a raw H.264 stream) are refused before
// the copy, probe or conversion, with a message that says they have no sound; a video with sound
// and a file that is no media at all are not taken for soundless.
TEST_F(VideoMediaServicesTest, AVideoWithoutSoundIsRefusedBeforeItsConversion) {
  const std::string picture = "testsrc=size=160x120:rate=10:duration=3";
  const struct {
    const char* name;
    std::vector<std::string> args;  // ffmpeg's, before the output
    bool noSound;
  } cases[] = {
      {"pictures only.mp4", {"-f", "lavfi", "-i", picture, "-c:v", "libx264", "-an"}, true},
      {"camera.h264", {"-f", "lavfi", "-i", picture, "-c:v", "libx264", "-f", "h264"}, true},
      {"with sound.mp4",
       {"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-c:v",
        "libx264", "-c:a", "aac", "-shortest"},
       false},
  };
  DictationMediaServices& media = DictationMediaServices::Current();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath(c.name);
    std::vector<std::string> args = {"-y"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(path);
    ASSERT_TRUE(RunFfmpeg(args));
    EXPECT_EQ(media.HoldsNoSound(path.c_str()), c.noSound);
    if (!c.noSound)
      continue;
    LoadJob job;
    snprintf(job.filePath, sizeof job.filePath, "%s", path.c_str());
    RecordingWaitForTesting wait;
    EXPECT_EQ(ProcessLoadJob(&wait, job), 2) << wait.log;
    EXPECT_NE(
        wait.log.find(std::string("message:The video file \"") + c.name + "\" has no sound track"),
        std::string::npos)
        << wait.log;
    EXPECT_EQ(wait.log.find("Converting"), std::string::npos) << wait.log;
    EXPECT_EQ(wait.log.find("Copy File"), std::string::npos) << wait.log;
    const std::string dat = OnlyRecord();
    ASSERT_FALSE(dat.empty());
    const std::string extension = std::string(c.name).substr(std::string(c.name).rfind('.'));
    EXPECT_TRUE(NamesBeside(dat, extension.c_str()).empty()) << "the video was copied";
    Dictation(dat.c_str()).DeleteFiles();
  }
  const std::string notMedia = TempPath("notes.mp4");
  WriteText(notMedia, "neither picture nor sound");
  EXPECT_FALSE(media.HoldsNoSound(notMedia.c_str()));
}

// A video whose frame index cannot be built is converted into an indexed copy beside the record's
// media file: the probe answers 0, so the load keeps the video (no second, sound-only load).
TEST_F(VideoMediaServicesTest, AVideoThatCannotBeIndexedIsProbedThroughItsCopy) {
  const std::string mpg = MakeProgramStream("160x120");
  const UnindexableFilesForTesting unindexable(".mpg");
  DictationMediaServices& media = DictationMediaServices::Current();
  RecordingWaitForTesting wait;
  EXPECT_EQ(media.Probe(&wait, mpg.c_str()), 0) << wait.log;
  EXPECT_EQ(NamesBeside(mpg, ".mp4"), std::vector<std::string>{"program.mp4"});

  const std::string dat = LoadAsOnlyRecord(wait, mpg);
  EXPECT_NE(wait.log.find("Converting video file..."), std::string::npos) << wait.log;
  // The record's copy of the media file, converted beside it among the record's files.
  EXPECT_EQ(NamesBeside(dat, ".mp4").size(), 1u);
}

// Probing builds the frame index: an MPEG-2 program stream indexes; a file whose index cannot be
// built, nor that of its copy (FFmpeg cannot seek back at its end), answers 2 and still loads, by
// the second, plain load of its sound.
TEST_F(VideoMediaServicesTest, ProbeBuildsTheFrameIndex) {
  const std::string mpg = MakeProgramStream("64x48");
  DictationMediaServices& media = DictationMediaServices::Current();
  RecordingWaitForTesting wait;
  EXPECT_EQ(media.Probe(&wait, mpg.c_str()), 0) << wait.log;
  const size_t status = wait.log.find("status0:");
  ASSERT_NE(status, std::string::npos) << wait.log;
  EXPECT_EQ(wait.log.compare(wait.log.find(';', status) - 11, 11, "program.mpg"), 0) << wait.log;

  FfmpegLibrary& lib = *FfmpegLibrary::Instance();
  auto* realSeek = lib.av_seek_frame;
  lib.av_seek_frame = &FailingSeek;
  ScopedRestore restore([&lib, realSeek] { lib.av_seek_frame = realSeek; });
  // Changed since the first probe, the file is indexed again rather than through the kept index.
  const struct timespec later[2] = {{UTIME_OMIT, UTIME_OMIT}, {time(nullptr) + 5, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, mpg.c_str(), later, 0), 0);
  EXPECT_EQ(media.Probe(nullptr, mpg.c_str()), 2);
  EXPECT_FALSE(LoadAsOnlyRecord(wait, mpg).empty());
}

int (*realReadFrame)(AVFormatContext*, AVPacket*) = nullptr;
int packetsRead = 0;

int CountingReadFrame(AVFormatContext* format, AVPacket* packet) {
  ++packetsRead;
  return realReadFrame(format, packet);
}

// The picture side opens a probed file through the probe's index, reading only what its first
// picture takes; a file changed since the probe is indexed again. The picture is the same.
TEST_F(VideoMediaServicesTest, ThePictureSideOpensThroughTheProbesIndex) {
  const std::string clip = TempPath("probed.mp4");
  ASSERT_TRUE(RunFfmpeg({"-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=10",
                         "-c:v", "libx264", "-g", "50", clip}));
  ASSERT_EQ(DictationMediaServices::Current().Probe(nullptr, clip.c_str()), 0);
  FfmpegLibrary& lib = *FfmpegLibrary::Instance();
  realReadFrame = lib.av_read_frame;
  lib.av_read_frame = &CountingReadFrame;
  ScopedRestore restore([&lib] { lib.av_read_frame = realReadFrame; });

  FfmpegVideoSide probed;
  packetsRead = 0;
  ASSERT_TRUE(probed.OpenPicture(clip.c_str(), nullptr));
  const int probedReads = packetsRead;
  const timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, clip.c_str(), later, 0), 0);
  FfmpegVideoSide changed;
  packetsRead = 0;
  ASSERT_TRUE(changed.OpenPicture(clip.c_str(), nullptr));
  EXPECT_GE(packetsRead, 250);  // every packet of the clip
  EXPECT_LT(probedReads, 25) << "the clip is read again";
  EXPECT_EQ(probed.OpenedVideo().GetLength(), changed.OpenedVideo().GetLength());
  EXPECT_NEAR(double(probed.OpenedVideo().GetLength()), 10000.0, 40.0);
}

}  // namespace
