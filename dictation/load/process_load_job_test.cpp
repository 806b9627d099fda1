#include "dictation/load/process_load_job.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "core/net/online_conversion.h"
#include "core/settings/settings_registry.h"
#include "dictation/dct/dct_io.h"
#include "dictation/list/dictation_list.h"
#include "dictation/load/media_services.h"
#include "dictation/load/special_audio_process.h"
#include "dictation/queue/load_job.h"
#include "dictation/queue/load_messages.h"
#include "dictation/queue/load_queue.h"
#include "dictation/record/dictation.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/dct_bytes_for_testing.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/load_port_for_testing.h"
#include "tests/support/loopback_http_server_for_testing.h"
#include "tests/support/process_load_job_fixture_for_testing.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/spoken_noise_for_testing.h"

namespace {

// The flushes and deletes of files this process makes, in order, while a recording is on: "fsync
// <path>" and "unlink <path>". The calls below stand in for the C library's in this test binary.
struct SyncAndDeleteLog {
  std::mutex lock;
  bool recording = false;
  std::vector<std::string> calls;

  void Note(const std::string& call) {
    std::lock_guard<std::mutex> hold(lock);
    if (recording)
      calls.push_back(call);
  }
};

SyncAndDeleteLog& SyncAndDeletes() {
  static SyncAndDeleteLog log;
  return log;
}

}  // namespace

extern "C" int fsync(int fd) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[PATH_MAX] = {};
  if (readlink(link, path, sizeof path - 1) > 0)
    SyncAndDeletes().Note(std::string("fsync ") + path);
  return int(syscall(SYS_fsync, fd));
}

extern "C" int unlink(const char* path) noexcept {
  SyncAndDeletes().Note(std::string("unlink ") + path);
  return int(syscall(SYS_unlink, path));
}

namespace {

using namespace tarvel::test;

// A kilobyte of random bytes (a fixed xorshift sequence).
std::string NoiseBytes() {
  std::string bytes(1024, '\0');
  uint32_t state = 2463534242u;
  for (char& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<char>(state);
  }
  return bytes;
}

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

TEST_F(ProcessLoadJobTest, UnsupportedTypeIsRefused) {
  EXPECT_EQ(Load(TempPath("note.xyz")), 2);
  EXPECT_EQ(Messages(), "The .xyz format is not supported by Tarvel.\n\nnote.xyz|");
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

// A name with a line break, an escape-like "%0A" and bytes that are not UTF-8: the record keeps
// the path's bytes, so the same file offered again is known, and shows the name as well-formed
// text.
TEST_F(ProcessLoadJobTest, AStrangeNameKeepsItsBytesAndIsShownAsText) {
  const std::string source = TempPath("two\nlines 100%0A \xFF\xFE.wav");
  WriteFileBytes(source, PcmWavForTesting(8000, {1, 2, 3, 4}));
  ASSERT_EQ(Load(source), 0);
  ASSERT_EQ(Records().size(), 1u);
  const std::string dat = Records()[0];
  Dictation record(dat.c_str());
  char loadFile[kPathSize];
  record.GetLoadFile(loadFile);
  EXPECT_EQ(std::string(loadFile), source);
  EXPECT_EQ(IniValue(dat, "file", "name"), "two lines 100%0A \xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(Load(source), 2);  // already in the list
  EXPECT_EQ(Records().size(), 1u);
}

// A load cancelled while it writes the record's sound (the program quitting mid-load) leaves no
// partial sound in the data folder; the record stays for the next offer, which loads it whole.
TEST_F(ProcessLoadJobTest, ACancelledLoadLeavesNoPartialSound) {
  const std::string source = TempPath("cut short.wav");
  WriteFileBytes(source, PcmWavForTesting(8000, std::vector<int16_t>(80000, 1000)));
  wait.cancelled = true;
  EXPECT_EQ(Load(source), 1);
  ASSERT_EQ(Records().size(), 1u);
  const std::string dat = Records()[0];
  EXPECT_FALSE(Exists(Base(dat) + ".wav"));
  EXPECT_EQ(IniValue(dat, "file", "loadcomplete"), "false");
  wait.cancelled = false;
  EXPECT_EQ(Load(source), 0);
  EXPECT_EQ(Records(), std::vector<std::string>{dat});
  const Dictation record(dat.c_str());
  EXPECT_EQ(Dictation::GetDurationMs(&record), 10000);
}

// A load that deletes its source does so only once the dictation it made is on the disk: its
// sound, its record and its folder flushed after the load and before the delete.
TEST_F(ProcessLoadJobTest, ASourceGoesOnlyOnceItsDictationIsOnTheDisk) {
  const std::string source = TempPath("dictated.wav");
  ASSERT_TRUE(WriteFileBytes(source, PcmWavForTesting(8000, std::vector<int16_t>(8000, 300))));
  SyncAndDeleteLog& log = SyncAndDeletes();
  {
    std::lock_guard<std::mutex> hold(log.lock);
    log.calls.clear();
    log.recording = true;
  }
  const int result = Load(source, true);
  std::vector<std::string> calls;
  {
    std::lock_guard<std::mutex> hold(log.lock);
    log.recording = false;
    calls.swap(log.calls);
  }
  ASSERT_EQ(result, 0) << wait.log;
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_FALSE(Exists(source));
  const auto deleted = std::find(calls.begin(), calls.end(), "unlink " + source);
  ASSERT_NE(deleted, calls.end()) << ::testing::PrintToString(calls);
  const auto real = [](const std::string& path) {
    char resolved[PATH_MAX];
    return std::string(realpath(path.c_str(), resolved) ? resolved : path.c_str());
  };
  const std::string dat = real(Records()[0]);
  for (const std::string& flushed : {Base(dat) + ".wav", dat, dat.substr(0, dat.rfind('/'))}) {
    EXPECT_NE(std::find(calls.begin(), deleted, "fsync " + flushed), deleted)
        << flushed << " not flushed before the source went: " << ::testing::PrintToString(calls);
  }
}

// A WAV marked as still being recorded that nothing writes loads as what it holds: the load ends,
// with the file's frames and no more written.
TEST_F(ProcessLoadJobTest, AWavMarkedAsBeingRecordedThatNothingWritesLoadsWhatItHolds) {
  constexpr int kFrames = 16000;
  const std::string source = TempPath("still_recording.wav");
  ASSERT_TRUE(WriteFileBytes(
      source, WavMarkedAsRecordingForTesting(16000, std::vector<int16_t>(kFrames, 2000))));
  LoadQueue& queue = LoadQueue::Instance();
  queue.SetPort(&port);
  LoadJob job;
  snprintf(job.filePath, sizeof job.filePath, "%s", source.c_str());
  queue.Add(job);
  queue.Start();
  ASSERT_TRUE(port.WaitFor(kLoadMsgLoadCompleted, 120000))
      << "the load never ended: " << ::testing::PrintToString(port.Summary());
  queue.StopAndWait();
  ASSERT_EQ(Records().size(), 1u);
  SoxFileInfo info;
  ASSERT_TRUE(SoxInfo(Base(Records()[0]) + ".wav", &info));
  EXPECT_EQ(info.frames, kFrames);
}

TEST_F(ProcessLoadJobTest, SameFileTwiceIsRefusedUnlessItChanged) {
  const std::string source = TempPath("twice.wav");
  WriteFileBytes(source, PcmWavForTesting(8000, {1, 2, 3, 4}));
  ASSERT_EQ(Load(source), 0);
  EXPECT_EQ(Load(source), 2);
  EXPECT_EQ(Messages(),
            "One or more files were not added because those files are already exist in the "
            "list\n\ntwice.wav|");
  EXPECT_EQ(Records().size(), 1u);

  struct stat info;
  ASSERT_EQ(stat(source.c_str(), &info), 0);
  struct utimbuf times = {info.st_atime, info.st_mtime - 10};
  ASSERT_EQ(utime(source.c_str(), &times), 0);
  EXPECT_EQ(Load(source), 0);
  EXPECT_EQ(Records().size(), 2u);
}

// A path and a modification second name another file once the first is gone (a copy waiting in
// the Caches folder takes the name of one already loaded): other bytes make a dictation of their
// own; the same bytes again are the duplicate, refused once by name and removed when asked.
TEST_F(ProcessLoadJobTest, AnotherFileUnderALoadedFilesPathAndSecondIsLoaded) {
  const std::string source = TempPath("memo.wav");
  const time_t second = time(nullptr) - 100;
  const auto offer = [&](const std::vector<int16_t>& samples) {
    WriteFileBytes(source, PcmWavForTesting(8000, samples));
    struct utimbuf times = {second, second};
    EXPECT_EQ(utime(source.c_str(), &times), 0);
    return Load(source, true);
  };
  ASSERT_EQ(offer(std::vector<int16_t>(800, 100)), 0);
  EXPECT_FALSE(Exists(source));
  ASSERT_EQ(offer(std::vector<int16_t>(1600, 100)), 0);
  EXPECT_EQ(Messages(), "");
  ASSERT_EQ(Records().size(), 2u);
  std::vector<int64_t> durations;
  for (const std::string& dat : Records()) {
    const Dictation record(dat.c_str());
    durations.push_back(Dictation::GetDurationMs(&record));
  }
  std::sort(durations.begin(), durations.end());
  EXPECT_EQ(durations, (std::vector<int64_t>{100, 200}));

  EXPECT_EQ(offer(std::vector<int16_t>(800, 100)), 2);
  EXPECT_EQ(Messages(),
            "One or more files were not added because those files are already exist in the "
            "list\n\nmemo.wav|");
  EXPECT_EQ(Records().size(), 2u);
  EXPECT_FALSE(Exists(source));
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
  // The message shown is kept in the record as its reason (on one line), for the list and Play.
  const std::string reason = IniValue(dat, "file", "loaderror");
  EXPECT_EQ(reason.rfind("Opening audio file failed. ", 0), 0u) << reason;
  EXPECT_EQ(Dictation(dat.c_str()).loadError.c_str(), reason);

  char counter[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString("Settings", "number", "", counter);
  WriteFileBytes(source, PcmWavForTesting(8000, {1, 2, 3, 4}));
  EXPECT_EQ(Load(source), 0);
  EXPECT_EQ(Records(), std::vector<std::string>{dat});
  EXPECT_EQ(IniValue(dat, "file", "loadcomplete"), "true");
  EXPECT_EQ(IniValue(dat, "file", "loaderror"), "<none>");
  EXPECT_TRUE(Dictation(dat.c_str()).loadError.IsEmpty());
  char after[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString("Settings", "number", "", after);
  EXPECT_STREQ(counter, after);
}

// A load whose sound finds the disk full says so, not only that converting failed; nothing of the
// sound stays. The record's sound is written to /dev/full, a real ENOSPC from the system.
TEST_F(ProcessLoadJobTest, ALoadOnAFullDiskSaysTheDiskIsFull) {
  const std::string source = TempPath("big.wav");
  WriteText(source, "RIFF....WAVEnot a wav at all");
  ASSERT_EQ(Load(source), 2);  // leaves the record that the next offer resumes
  ASSERT_EQ(Records().size(), 1u);
  const std::string sound = Base(Records()[0]) + ".wav";
  ASSERT_EQ(symlink("/dev/full", sound.c_str()), 0);

  WriteFileBytes(source, PcmWavForTesting(8000, std::vector<int16_t>(8000, 1000)));
  EXPECT_EQ(Load(source), 2);
  EXPECT_EQ(Messages(),
            "Converting audio file failed.\nThe disk holding the dictations is full."
            "\n\nbig.wav|");
  EXPECT_FALSE(Exists(sound));
  EXPECT_EQ(IniValue(Records()[0], "file", "loadcomplete"), "false");
}

// A kilobyte of random bytes named x.wav: the user is told it is corrupt, and so is the record.
TEST_F(ProcessLoadJobTest, RandomBytesNamedWavAreReportedCorrupt) {
  const std::string source = TempPath("x.wav");
  const std::string bytes = NoiseBytes();
  WriteText(source, bytes);
  EXPECT_EQ(Load(source), 2);
  const std::string corrupt = "Cannot open the file \"" + source + "\" because it is corrupt.";
  EXPECT_NE(Messages().find(corrupt), std::string::npos) << Messages();
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_NE(IniValue(Records()[0], "file", "loaderror").find(corrupt), std::string::npos);
}

// Files that cannot load each tell the user why and which file it is (the load queue also logs
// what it reports). A damaged file leaves a record that carries that reason; a folder or a missing
// file leaves none.
TEST_F(ProcessLoadJobTest, EveryBadFileSaysWhy) {
  const std::string noise = NoiseBytes();
  const std::string folder = TempPath("folder.wav");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::string missing = TempPath("missing.wav");
  const std::string opening = "Opening audio file failed.\n";
  struct Case {
    std::string path;
    const std::string* contents;  // null: made by the case, or missing
    std::string message;          // the start of what is reported
    size_t records;
  };
  const std::string empty;
  const Case cases[] = {
      {TempPath("noise.mp3"), &noise, opening, 1},
      {TempPath("noise.dct"), &noise, "Unsupported DCT file format version", 1},
      {TempPath("noise.ds2"), &noise, opening, 1},
      {TempPath("empty.wav"), &empty, opening, 1},
      {TempPath("noise.gif"), &noise, "", 1},
      {folder, nullptr, "Cannot open \"" + folder + "\" because it is a folder, not a sound file.",
       0},
      {missing, nullptr,
       "Cannot open the file \"" + missing + "\". Check it exists and you have read access.", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.contents)
      WriteText(c.path, *c.contents);
    const size_t before = Records().size();
    EXPECT_EQ(Load(c.path), 2);
    const std::string messages = Messages();
    EXPECT_EQ(messages.rfind(c.message, 0), 0u) << messages;
    // The load runs on its own, often of a file the user never chose: it says which file it is.
    EXPECT_NE(messages.find(c.path.substr(c.path.rfind('/') + 1)), std::string::npos) << messages;
    ASSERT_EQ(Records().size(), before + c.records);
    EXPECT_TRUE(c.records == 0 || IniValue(Records().back(), "file", "loaderror") != "<none>");
  }
}

// A length that a header claims is never written as sound: a G.726 WAV whose "fact" chunk claims
// 149 hours (a codec that FFmpeg decodes for us) loads the second it holds. Files are bounded at 4
// MiB meanwhile, so that a load that wrote the claim fails.
TEST_F(ProcessLoadJobTest, ALoadWritesWhatAFileHoldsNotWhatItsHeaderClaims) {
  const std::string source = TempPath("claims hours.wav");
  const int64_t frames = WriteG726WavClaimingForTesting(source, 0xFFFFFF00u);
  ASSERT_GT(frames, 7000);
  {
    const FileSizeLimitForTesting limit(4 << 20);
    ASSERT_EQ(Load(source), 0) << wait.log;
  }
  SoxFileInfo info;
  ASSERT_TRUE(SoxInfo(Base(Records().back()) + ".wav", &info));
  EXPECT_EQ(info.frames, frames);
}

// A file from which no sound decodes fails its load and says so, whichever way its sound is
// taken: an MPEG-4 file whose packets decode to nothing though it says it lasts a second, opened
// as sound, extracted as sound in a video file, and extracted beside its picture, and a WAV file
// whose empty "data" chunk a list follows. No empty dictation is marked complete, and no empty
// sound is kept.
TEST_F(ProcessLoadJobTest, AFileFromWhichNoSoundDecodesFailsItsLoadSayingSo) {
  const std::string mp4 = TempPath("soundless.mp4");
  ASSERT_TRUE(WriteMp4WithPacketsOutOfTimeForTesting(mp4, 0));
  const std::string clip = TempPath("soundless clip.mp4");
  ASSERT_TRUE(WriteFileBytes(clip, ReadFileBytes(mp4)));
  const std::string video = TempPath("soundless video.mp4");
  ASSERT_TRUE(WriteFileBytes(video, ReadFileBytes(mp4)));
  const std::string wav = TempPath("no samples.wav");
  std::vector<uint8_t> bytes = PcmWavForTesting(8000, {});
  const std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 16, 0, 0, 0, 'I', 'N', 'F', 'O',
                                     'I', 'C', 'M', 'T', 4,  0, 0, 0, 'n', 'o', 't', 'e'};
  bytes.insert(bytes.end(), list.begin(), list.end());
  ASSERT_TRUE(WriteFileBytes(wav, bytes));
  const struct {
    const std::string& path;
    bool videoContent;  // its sound is extracted as a video file's
    bool picture;       // it opens as video
  } cases[] = {{mp4, false, false}, {clip, true, false}, {video, true, true}, {wav, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    media.videoContent = c.videoContent;
    media.opens = media.hasPicture = c.picture;
    EXPECT_EQ(Load(c.path), 2);
    const std::string noSound =
        "Cannot open the file \"" + c.path + "\" because no sound can be decoded from it.";
    EXPECT_NE(Messages().find(noSound), std::string::npos) << Messages();
    std::string dat;
    for (const std::string& record : Records()) {
      if (IniValue(record, "file", "loadfile") == c.path)
        dat = record;
    }
    ASSERT_FALSE(dat.empty()) << "no record of the file";
    EXPECT_NE(IniValue(dat, "file", "loaderror").find(noSound), std::string::npos);
    EXPECT_EQ(IniValue(dat, "file", "loadcomplete"), "false");
    EXPECT_FALSE(Exists(Base(dat) + ".wav"));
  }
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
      {false, true, true, "Component download or installation failed. (ffmpeg)\n\nclip.mp4|"},
      {true, false, true, "Video file open failed.\n\nclip.mp4|"},
      {true, true, false, "Extracting audio from video file failed.\nno audio stream\n\nclip.mp4|"},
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

// A video without sound has nothing to type: it is refused at once, before its copy, probe or
// conversion, with a message that says so.
TEST_F(ProcessLoadJobTest, AVideoWithoutSoundIsRefusedBeforeAnythingIsCopiedOrConverted) {
  const std::string source = TempPath("silent clip.mp4");
  WriteText(source, "a picture without sound");
  media.noSound = true;
  EXPECT_EQ(Load(source), 2);
  EXPECT_EQ(Messages(),
            "The video file \"silent clip.mp4\" has no sound track: there is nothing in it to "
            "play or type.|");
  EXPECT_TRUE(media.opened.empty());
  EXPECT_EQ(media.probes, 0);
  EXPECT_EQ(media.extractions, 0);
  ASSERT_EQ(Records().size(), 1u);
  const std::string base = Base(Records()[0]);
  EXPECT_NE(access((base + ".mp4").c_str(), F_OK), 0) << "the video was copied";
  EXPECT_NE(access((base + ".wav").c_str(), F_OK), 0);
}

// Sound alone in a video file, and sound beside a picture refused with a reason (too many pixels to
// decode), load as a sound dictation; the reason is told, naming the user's file, not the copy.
TEST_F(ProcessLoadJobTest, SoundAloneNamedAsVideoLoadsAsASoundDictation) {
  const struct {
    const char* name;
    bool hasPicture;
    const char* refusal;
  } cases[] = {
      {"voice.mp4", false, ""},
      {"huge.mp4", true, "is not shown: its pictures are too large."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = TempPath(c.name);
    ASSERT_TRUE(
        RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=300:duration=1", "-c:a", "aac", source}));
    media.opens = false;
    media.hasPicture = c.hasPicture;
    media.refusal = c.refusal;
    ASSERT_EQ(Load(source), 0) << wait.log;
    EXPECT_EQ(Messages(), *c.refusal ? "\"" + source + "\" " + c.refusal + "|" : "");
    const std::string dat = Records().back();  // the newest
    const std::string base = Base(dat);
    const std::string title = base.substr(base.rfind('/') + 1);
    EXPECT_EQ(IniValue(dat, "file", "loadfile"), source);
    EXPECT_EQ(IniValue(dat, "file", "mediatype"), "0");
    EXPECT_EQ(IniValue(dat, "file", "mediafilename"), title + ".wav");
    EXPECT_EQ(IniValue(dat, "file", "loadcomplete"), "true");
    EXPECT_NE(access((base + "_media.dat").c_str(), F_OK), 0)
        << "no copy of the file is kept as video";
    SoxFileInfo info;
    ASSERT_TRUE(SoxInfo(base + ".wav", &info));
    EXPECT_NEAR(double(info.frames) / info.rateHz, 1.0, 0.15);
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

// With the volume boost as the automatic process, a load backs its decode up to ".orig" and
// processes the WAV from there. Both files equal byte for byte what the plain road gives: the
// decode of a load without processing, copied through the process's memory and processed.
TEST_F(ProcessLoadJobTest, BoostedLoadKeepsItsDecodeAsTheBackupAndProcessesIt) {
  const std::string source = TempPath("quiet memo.mp3");
  ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=300:duration=3:sample_rate=16000",
                         "-af", "volume=0.05", source}));
  SettingsRegistry::SetUserString("Settings", "autospecialproc", "1");
  ASSERT_EQ(Load(source), 0) << wait.log;
  const std::string fast = Base(Records().back());

  SettingsRegistry::SetUserString("Settings", "autospecialproc", "3");
  const std::string again = TempPath("quiet memo again.mp3");
  ASSERT_TRUE(WriteFileBytes(again, ReadFileBytes(source)));
  ASSERT_EQ(Load(again), 0) << wait.log;
  std::string plain = Base(Records().back());
  if (plain == fast)
    plain = Base(Records().front());
  ASSERT_FALSE(Exists(plain + ".orig"));
  const std::vector<uint8_t> decoded = ReadFileBytes(plain + ".wav");
  ASSERT_GT(decoded.size(), 44u);
  EXPECT_EQ(ReadFileBytes(fast + ".orig"), decoded);

  ASSERT_TRUE(WriteFileBytes(plain + ".orig", decoded));
  Dictation record;
  snprintf(record.path, sizeof record.path, "%s.dat", plain.c_str());
  ASSERT_EQ(ApplySpecialAudioProcess(nullptr, {&record, kSpecialProcessVolumeBoost, 1}), 0);
  const std::vector<uint8_t> processed = ReadFileBytes(fast + ".wav");
  EXPECT_NE(processed, decoded);
  EXPECT_EQ(processed, ReadFileBytes(plain + ".wav"));
}

// Both incoming options for noise reduction (the special process chosen as noise reduction, and
// the settings' switch where those are offered) lower the steady noise of a spoken letter as it
// loads and keep its voice; the decode stays as the backup.
TEST_F(ProcessLoadJobTest, IncomingNoiseReductionKeepsTheVoice) {
  const struct {
    const char* name;
    const char* mode;
    const char* decisions;  // the stored split tests: the settings' effects offered or not
    const char* noiseSwitch;
  } cases[] = {
      {"special process", "0", "Ibiu", "0"},
      {"settings switch", "3", "Ibii", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsRegistry::SetUserString("Software", "SVar", c.decisions);
    SettingsRegistry::SetUserString("Settings", "autospecialproc", c.mode);
    SettingsRegistry::SetUserString("Settings", "NoiseReduction", c.noiseSwitch);
    SettingsRegistry::SetUserString("Settings", "HighPassFilter", "0");
    const std::string source = TempPath(std::string(c.name) + ".wav");
    std::vector<int32_t> clean;
    ASSERT_TRUE(MakeSpokenMix(source, SpokenNoise::kWhite, 10.0, &clean));
    ASSERT_EQ(Load(source), 0) << wait.log;
    std::string base;
    for (const std::string& dat : Records()) {
      if (IniValue(dat, "file", "loadfile") == source)
        base = Base(dat);
    }
    ASSERT_FALSE(base.empty());
    ASSERT_TRUE(Exists(base + ".orig"));
    SpokenLevels loaded, processed;
    ASSERT_TRUE(MeasureSpokenLevels(base + ".orig", clean, &loaded));
    ASSERT_TRUE(MeasureSpokenLevels(base + ".wav", clean, &processed));
    EXPECT_LE(processed.pauseDb, loaded.pauseDb - 10.0)
        << loaded.pauseDb << " -> " << processed.pauseDb;
    EXPECT_NEAR(processed.speechBandDb, loaded.speechBandDb, 3.0);
  }
}

}  // namespace
