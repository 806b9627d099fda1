#include "dictation/load/process_load_job.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/net/online_conversion.h"
#include "core/net/plain_http_client.h"
#include "core/settings/settings_registry.h"
#include "dictation/dct/dct_io.h"
#include "dictation/list/dictation_list.h"
#include "dictation/load/media_services.h"
#include "dictation/queue/load_job.h"
#include "dictation/queue/load_messages.h"
#include "dictation/queue/load_queue.h"
#include "dictation/record/dictation.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/dct_bytes_for_testing.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/load_port_for_testing.h"
#include "tests/support/loopback_http_server_for_testing.h"
#include "tests/support/recording_wait_for_testing.h"

namespace {

using namespace tarvel::test;

// The video layer of a test: answers from its fields and extracts audio with ffmpeg.
class MediaServicesForTesting : public DictationMediaServices {
 public:
  bool IsVideoFile(const char*) override { return false; }
  bool EnsureFfmpeg(LWaitInterface*) override { return ffmpegPresent; }
  bool OpenVideo(const char* path) override {
    opened.push_back(path);
    return opens;
  }
  int Probe(LWaitInterface*, const char*) override { return 0; }
  int ExtractAudio(LWaitInterface* wait, const char* media, const char* wav) override {
    if (!extracts) {
      wait->ReportMessage("no audio stream");
      return 2;
    }
    return RunFfmpeg({"-i", media, "-c:a", "pcm_s16le", "-f", "wav", wav}) ? 0 : 2;
  }
  bool ffmpegPresent = true;
  bool opens = true;
  bool extracts = true;
  std::vector<std::string> opened;
};

class ProcessLoadJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpStoreFoldersForTesting();
    snprintf(StoreSettings::Instance().dataRoot, kPathSize, "%s", TempHome().c_str());
    StoreSettings::Instance().BuildFileTypes();
    SettingsRegistry::SetUserString("Settings", "autospecialproc", "3");
    SettingsRegistry::SetUserString("Settings", "VolumeBoost", "0");
    SetLoadPort(&port);
    DictationMediaServices::Install(&media);
  }
  void TearDown() override {
    LoadQueue::Instance().StopAndWait();
    LoadQueue::Instance().SetPort(nullptr);
    DictationMediaServices::Install(nullptr);
    runloop::Main().ResetForTesting();
  }

  int Load(const std::string& path, bool deleteAfter = false) {
    LoadJob job;
    snprintf(job.filePath, sizeof job.filePath, "%s", path.c_str());
    job.deleteAfterLoad = deleteAfter;
    wait.log.clear();
    port.messages.clear();
    const int result = ProcessLoadJob(&wait, job);
    port.Deliver();
    return result;
  }

  std::vector<std::string> Records() {
    DictationList list;
    list.LoadFromFolder(kCurrentFolderMode);
    std::vector<std::string> paths;
    for (Dictation* record = list.head; record; record = record->next)
      paths.push_back(record->path);
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  static std::string Base(const std::string& dat) { return dat.substr(0, dat.size() - 4); }

  std::string Messages() const {
    std::string out;
    for (size_t at = 0; (at = wait.log.find("message:", at)) != std::string::npos;) {
      const size_t end = wait.log.find(';', at);
      out += wait.log.substr(at + 8, end - at - 8) + "|";
      at = end;
    }
    return out;
  }

  LoadPortForTesting port;
  RecordingWaitForTesting wait;
  MediaServicesForTesting media;
};

TEST_F(ProcessLoadJobTest, FileTypeList) {
  const StoreSettings& store = StoreSettings::Instance();
  int video = 0;
  for (const StoreFileType& type : store.fileTypes)
    video += type.kind == kFileKindVideo;
  EXPECT_EQ(video, 68);  // the video table's 66, and ".ram" and ".rm" listed again last
  for (const char* refused : {".mid", ".rec", ".m3u", ".dart", ".xyz", ""})
    EXPECT_FALSE(store.IsSupportedType(refused)) << refused;
  EXPECT_EQ(store.FindType(".MKV")->kind, kFileKindVideo);  // listed as video first
  EXPECT_EQ(store.FindType(".rm")->kind, kFileKindVideo);
  EXPECT_EQ(store.FindType(".midi")->kind, kFileKindAudio);
  EXPECT_TRUE(store.IsExtendedType(".flac"));
  EXPECT_FALSE(store.IsExtendedType(".WAV"));
  EXPECT_FALSE(store.IsExtendedType(".xyz"));
  LVector<StoreFileType> basic;
  ASSERT_TRUE(store.CopyFileTypes(basic, false));
  std::vector<std::string> names;
  for (const StoreFileType& type : basic)
    names.push_back(type.extension);
  EXPECT_EQ(names, (std::vector<std::string>{".aif", ".aiff", ".dct", ".mp3", ".wav", ".wma"}));
}

TEST_F(ProcessLoadJobTest, UnsupportedTypeAndMissingFileAreRefused) {
  EXPECT_EQ(Load(TempPath("note.xyz")), 2);
  EXPECT_EQ(Messages(), "The .xyz format is not supported by Tarvel.|");
  EXPECT_EQ(Load(TempPath("missing.wav")), 2);
  EXPECT_EQ(Messages(), "");
  EXPECT_TRUE(Records().empty());
}

TEST_F(ProcessLoadJobTest, WorkerLoadsAWavIntoARecord) {
  const std::string source = TempPath("Morning memo.wav");
  ASSERT_TRUE(
      RunSox({"-n", "-r", "8000", "-c", "1", "-b", "16", source, "synth", "1", "sine", "440"}));
  LoadQueue& queue = LoadQueue::Instance();
  queue.SetPort(&port);
  LoadJob job;
  snprintf(job.filePath, sizeof job.filePath, "%s", source.c_str());
  queue.Add(job);
  queue.Start();
  port.WaitFor(kLoadMsgLoadCompleted);
  port.WaitFor(kLoadMsgQueueEmpty);
  queue.StopAndWait();

  ASSERT_EQ(Records().size(), 1u);
  const std::string dat = Records()[0];
  std::vector<std::string> summary = port.Summary();
  summary.resize(4);
  EXPECT_EQ(summary, (std::vector<std::string>{"37", "19:" + dat, "20:" + dat, "38"}));
  EXPECT_EQ(IniValue(dat, "file", "loadcomplete"), "true");
  EXPECT_EQ(IniValue(dat, "file", "loadfile"), source);
  EXPECT_EQ(IniValue(dat, "file", "name"), "Morning memo");
  EXPECT_EQ(IniValue(dat, "file", "mediatype"), "0");
  const std::string base = Base(dat);
  EXPECT_EQ(IniValue(dat, "file", "mediafilename"), base.substr(base.rfind('/') + 1) + ".wav");
  SoxFileInfo info;
  ASSERT_TRUE(SoxInfo(base + ".wav", &info));
  EXPECT_EQ(info.frames, 8000);
  EXPECT_FALSE(Exists(base + ".orig"));  // no special processing in mode 3 with all off
}

TEST_F(ProcessLoadJobTest, SameFileTwiceIsRefusedUnlessItChanged) {
  const std::string source = TempPath("twice.wav");
  WriteFileBytes(source, PcmWavForTesting(8000, {1, 2, 3, 4}));
  ASSERT_EQ(Load(source), 0);
  EXPECT_EQ(Load(source), 2);
  EXPECT_EQ(Messages(),
            "One or more files were not added because those files are already exist in the "
            "list|");
  EXPECT_EQ(Records().size(), 1u);

  struct stat info;
  ASSERT_EQ(stat(source.c_str(), &info), 0);
  struct utimbuf times = {info.st_atime, info.st_mtime - 10};
  ASSERT_EQ(utime(source.c_str(), &times), 0);
  EXPECT_EQ(Load(source), 0);
  EXPECT_EQ(Records().size(), 2u);
}

TEST_F(ProcessLoadJobTest, FailedLoadLeavesAnIncompleteRecordThatTheNextOfferResumes) {
  const std::string source = TempPath("broken.wav");
  WriteText(source, "RIFF....WAVEnot a wav at all");
  EXPECT_EQ(Load(source), 2);
  ASSERT_EQ(Records().size(), 1u);
  const std::string dat = Records()[0];
  EXPECT_EQ(port.Summary(), std::vector<std::string>{"19:" + dat});
  EXPECT_EQ(IniValue(dat, "file", "loadcomplete"), "false");
  EXPECT_EQ(Messages().rfind("Opening audio file failed.", 0), 0u) << Messages();

  char counter[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString("Settings", "number", "", counter);
  WriteFileBytes(source, PcmWavForTesting(8000, {1, 2, 3, 4}));
  EXPECT_EQ(Load(source), 0);
  EXPECT_EQ(Records(), std::vector<std::string>{dat});
  EXPECT_EQ(IniValue(dat, "file", "loadcomplete"), "true");
  char after[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString("Settings", "number", "", after);
  EXPECT_STREQ(counter, after);
}

TEST_F(ProcessLoadJobTest, ContainersLoadInAnyCaseAndNoticesPostTheirOwnMessage) {
  DctFile file;
  DctTask task;
  task.file = &file;
  const std::vector<uint8_t> wav = PcmWavForTesting(8000, {100, 200, 300});
  ASSERT_TRUE(task.AddChannel(wav.data(), wav.size()));
  snprintf(task.path, sizeof task.path, "%s", TempPath("Upper.DCT").c_str());
  ASSERT_EQ(SaveDctFile(nullptr, task), kDctDone);
  ASSERT_EQ(Load(task.path), 0) << wait.log;
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_TRUE(Exists(Base(Records()[0]) + ".wav"));

  file.noticeOnly = 1;
  snprintf(task.path, sizeof task.path, "%s", TempPath("notice.dct").c_str());
  ASSERT_EQ(SaveDctFile(nullptr, task), kDctDone);
  ASSERT_EQ(Load(task.path), 0) << wait.log;
  const std::vector<std::string> records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(port.Summary(), std::vector<std::string>{"27:" + records[1]});
  EXPECT_FALSE(Exists(task.path));
}

TEST_F(ProcessLoadJobTest, VideoCopiedBesideTheKeyFileAndItsAudioExtracted) {
  const std::string source = TempPath("clip.dat");  // a VCD file name
  ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=300:duration=1:sample_rate=8000",
                         "-f", "mpeg", source}));
  ASSERT_EQ(Load(source), 0) << wait.log;
  ASSERT_EQ(Records().size(), 1u);
  const std::string dat = Records()[0];
  const std::string base = Base(dat);
  const std::string title = base.substr(base.rfind('/') + 1);
  EXPECT_EQ(IniValue(dat, "file", "mediatype"), "1");
  EXPECT_EQ(IniValue(dat, "file", "mediafilename"), title + "_media.dat");
  EXPECT_EQ(IniValue(dat, "file", "loadcomplete"), "true");  // the key file is intact
  EXPECT_EQ(ReadFileBytes(base + "_media.dat"), ReadFileBytes(source));
  EXPECT_EQ(media.opened, std::vector<std::string>{base + "_media.dat"});
  SoxFileInfo info;
  ASSERT_TRUE(SoxInfo(base + ".wav", &info));
  EXPECT_NEAR(double(info.frames) / info.rateHz, 1.0, 0.15);
}

TEST_F(ProcessLoadJobTest, VideoStepFailuresGiveTheirMessages) {
  const std::string source = TempPath("clip.mp4");
  WriteText(source, "not really a video");
  const struct {
    bool ffmpeg, opens, extracts;
    const char* message;
  } cases[] = {
      {false, true, true, "Component download or installation failed. (ffmpeg)|"},
      {true, false, true, "Video file open failed.|"},
      {true, true, false, "Extracting audio from video file failed.\nno audio stream|"},
  };
  for (const auto& c : cases) {
    media.ffmpegPresent = c.ffmpeg;
    media.opens = c.opens;
    media.extracts = c.extracts;
    // Each offer resumes the same incomplete record.
    EXPECT_EQ(Load(source), 2);
    EXPECT_EQ(Messages(), c.message);
    EXPECT_EQ(Records().size(), 1u);
  }
}

TEST_F(ProcessLoadJobTest, CompressedFilesLoadWithTheirLengths) {
  for (const char* name : {"speech.mp3", "speech.flac", "speech.m4a"}) {
    SCOPED_TRACE(name);
    const std::string source = TempPath(name);
    ASSERT_TRUE(RunFfmpeg(
        {"-f", "lavfi", "-i", "sine=frequency=500:duration=2:sample_rate=22050", source}));
    ASSERT_EQ(Load(source), 0) << wait.log;
    const std::string wav = Base(Records().back()) + ".wav";
    SoxFileInfo original, loaded;
    ASSERT_TRUE(SoxInfo(wav, &loaded));
    EXPECT_EQ(loaded.rateHz, 22050);
    EXPECT_NEAR(double(loaded.frames), 44100.0, 2200.0);
  }
}

// Sends ".dss" files to a conversion service on the loopback.
class DssLoadTest : public ProcessLoadJobTest {
 protected:
  void SetUp() override {
    ProcessLoadJobTest::SetUp();
    NetworkServices::Install(&PlainHttpClient::Instance());
    host_ = server.HostPort();
    hostRestore_ = SetOnlineConversionHostForTesting(host_.c_str());
    plain_ = AllowPlainConnectionForTesting();
    source = TempPath("voice.dss");
    WriteText(source, "dss bytes");
  }
  void TearDown() override {
    plain_.Restore();
    hostRestore_.Restore();
    NetworkServices::Install(nullptr);
    ProcessLoadJobTest::TearDown();
  }

  LoopbackHttpServerForTesting server;
  std::string source;
  std::string host_;
  ScopedRestore hostRestore_;
  ScopedRestore plain_;
};

TEST_F(DssLoadTest, ConvertedToMp3AndLoaded) {
  const std::string mp3 = TempPath("made.mp3");
  ASSERT_TRUE(
      RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=500:duration=1:sample_rate=16000", mp3}));
  server.Serve("/audio_upload", {200, "voice.mp3\r\n", "", -1});
  server.Serve("/out/voice.mp3", {200, ReadFileText(mp3), "", -1});
  ASSERT_EQ(Load(source), 0) << wait.log;
  const std::string dat = Records()[0];
  EXPECT_EQ(IniValue(dat, "file", "loadfile"), source);
  SoxFileInfo info;
  ASSERT_TRUE(SoxInfo(Base(dat) + ".wav", &info));
  EXPECT_NEAR(double(info.frames), 16000.0, 1700.0);
}

TEST_F(DssLoadTest, FailuresAreRetriedFourTimesThenShown) {
  server.Serve("/audio_upload", {500, "", "", -1});
  EXPECT_EQ(Load(source), 2);
  EXPECT_EQ(server.RequestCount("/audio_upload"), 5);
  int pauses = 0;
  for (size_t at = 0; (at = wait.log.find("sleep:1000;", at)) != std::string::npos; ++at)
    ++pauses;
  EXPECT_EQ(pauses, 4);
  EXPECT_EQ(Messages(), "Cannot upload file to KelvoConverter|");
  EXPECT_EQ(IniValue(Records()[0], "file", "loadcomplete"), "false");
}

}  // namespace
