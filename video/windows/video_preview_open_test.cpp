// The preview opening its own files, made by ffmpeg and ImageMagick: the progress windows of the
// open, the temporary WAV of an indexed video, the failures, and still pictures.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/files/caches_folder.h"
#include "core/files/path.h"
#include "core/settings/settings_registry.h"
#include "core/threads/progress_task.h"
#include "gui/byid/control_access.h"
#include "gui/byid/text_operations.h"
#include "gui/modal/modal_session.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/view.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"
#include "tests/support/virtual_output_for_testing.h"
#include "video/media/media_fixtures_for_testing.h"
#include "video/windows/video_preview.h"

namespace {

using tarvel::test::MakeMediaFile;
using tarvel::test::ReadFileBytes;
using tarvel::test::RunTool;
using tarvel::test::TempPath;
using tarvel::test::VirtualOutputForTesting;
using tarvel::test::WriteFileBytes;

// Runs each progress task modally over its window as the program's host does, and notes the
// task's title ("[title]") and every status text it shows in one log. The task whose title or
// text is `cancelAt` is cancelled there, as the window's Cancel button does.
class NotingProgressHost : public LProgressTaskHost {
 public:
  // Passes each status text of a running task on to the host's log. It lives on RunModal's stack,
  // and Note needs it because a cancel is made by marking this session done.
  class Session : public LModalSession {
   public:
    Session(NotingProgressHost* host, LMacWindow* window) : LModalSession(window), host_(host) {}
    void SetStatusText(const char* text, int /*line*/) override { host_->Note(text, this); }

   private:
    NotingProgressHost* host_;
  };

  // Installs itself as the host of progress tasks, and the destructor takes it out again. Since
  // the registration holds this object's address, copying is deleted.
  NotingProgressHost() { LProgressTask::SetHost(this); }
  ~NotingProgressHost() { LProgressTask::SetHost(nullptr); }
  NotingProgressHost(const NotingProgressHost&) = delete;
  NotingProgressHost& operator=(const NotingProgressHost&) = delete;

  // Runs the task's operation on the calling thread and returns when it has ended, so a test can
  // read the log as soon as the run loop is idle.
  int RunModal(LProgressTask* task, LWindow* parent) override {
    Session session(this, parent);
    session.Begin();
    // The title is noted before the operation starts, so a `cancelAt` that equals a bracketed
    // title marks the session done before any work is done.
    Note("[" + std::string(task->Title()) + "]", &session);
    task->AttachSession(&session);
    const int result = task->Operation();
    // The session is a local, so the task must let go of it before this method returns.
    task->AttachSession(nullptr);
    session.End();
    return result;
  }
  bool ShowWindow(LProgressTask*, LWindow*) override { return false; }
  void DetachWindow(LProgressTask*) override {}
  void Cancel(LProgressTask*) override {}

  // Logs the text before comparing it, so the text that triggers the cancel is in the log too. The
  // match is on the whole text, and titles need their brackets.
  void Note(const std::string& text, Session* session) {
    log.push_back(text);
    if (text == cancelAt)
      session->SetDone();
  }
  bool Logged(const std::string& text) const {
    return std::find(log.begin(), log.end(), text) != log.end();
  }

  std::vector<std::string> log;
  std::string cancelAt;
};

// Note logs titles in brackets, which keeps them apart from status texts of the same wording.
std::string Indexing() {
  return std::string("[") + LVideoPreview::kIndexingTitle + "]";
}
std::string Opening() {
  return std::string("[") + LVideoPreview::kOpeningTitle + "]";
}

// A second of picture and sound; `codecs` choose the streams' coding.
std::string MakeClip(const std::string& name, const std::vector<std::string>& codecs) {
  // Both inputs come from ffmpeg's own generators: 25 frames of 64 x 48 and a 440 Hz tone, a
  // second each. The codec options have to follow them, as ffmpeg applies options to the file
  // named next, here the output.
  std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1",
                                   "-f", "lavfi", "-i", "sine=frequency=440:duration=1"};
  args.insert(args.end(), codecs.begin(), codecs.end());
  return MakeMediaFile(name, args);
}

// ImageMagick takes the format from the name's extension. The check is an EXPECT, because a fatal
// gtest assertion cannot be used in a function that returns a value.
std::string MakePicture(const std::string& name) {
  const std::string path = TempPath(name);
  EXPECT_EQ(0, RunTool({"convert", "-size", "64x48", "gradient:red-blue", path})) << name;
  return path;
}

// Names in the caches folder, without those that begin with a dot. They are sorted, as readdir
// promises no order. A folder that cannot be found or opened gives an empty list.
std::vector<std::string> CachesFiles() {
  char caches[kPathSize];
  std::vector<std::string> names;
  if (!GetCachesFolder(caches))
    return names;
  if (DIR* folder = opendir(caches)) {
    while (dirent* entry = readdir(folder)) {
      if (entry->d_name[0] != '.')
        names.push_back(entry->d_name);
    }
    closedir(folder);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A key that was never written reads as an empty string, so "1" means the use was counted exactly
// once.
std::string UsageStat(const char* name) {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString("UsageStats", name, "", value);
  return value;
}

// Members are destroyed in reverse order: the preview goes first, while the progress host and the
// sound output it may still use are there.
class VideoPreviewOpenTest : public ::testing::Test {
 protected:
  // The scripted answers are shared by the whole process, so alerts of an earlier test would spoil
  // the counts here.
  void SetUp() override { appkit::ScriptedAnswers::Get().Clear(); }
  void TearDown() override {
    if (preview_.window)
      preview_.Destroy();
    appkit::ScriptedAnswers::Get().Clear();
  }

  // Makes the window of `preview` over `paths`; it opens the first once it stands.
  static void OpenIn(LVideoPreview& preview,
                     const std::vector<std::string>& paths,
                     bool multiFile = false) {
    // The file list has to be in place before the run loop turns, because the open that runs there
    // reads it. The progress host works synchronously, so the open is complete when RunUntilIdle
    // returns.
    preview.SetFileList(paths, multiFile);
    preview.CreatePreviewWindow(nullptr, LVideoPreview::kSettingsSection, 105, 45, 105, 11);
    runloop::Main().RunUntilIdle();
  }
  void Open(const std::string& path) { OpenIn(preview_, {path}); }
  // A control that does not exist counts as not shown.
  bool Shown(int id) {
    appkit::View* view = GetControlView(&preview_, id);
    return view && !view->IsHidden();
  }
  // The number of the transport buttons shown.
  int ButtonsShown() {
    // Relies on the button ids being consecutive from the start button to the end button.
    int shown = 0;
    for (int id = LVideoPreview::kStartButtonId; id <= LVideoPreview::kEndButtonId; ++id)
      shown += Shown(id) ? 1 : 0;
    return shown;
  }

  // The run loop's clock and the sound device's stand still, so a started player stays on its
  // first frame however long the test takes: the picture follows the sound heard, and a device
  // paced by the real clock would play a short clip to its end. Made before and gone after the
  // previews that play on it.
  VirtualOutputForTesting output_;
  NotingProgressHost host_;
  LVideoPreview preview_;
};

// A single .mpg is in the list of indexed extensions, so OpenFile goes straight to RunIndexJob.
// The index build and the opening of the sound report through StepWait, which drops their texts,
// so the log holds exactly the title and the job's own three lines.
TEST_F(VideoPreviewOpenTest, AnMpgIsIndexedWithItsSoundInAPrivateWavDeletedWithTheWindow) {
  const std::string mpg = MakeClip("clip.mpg", {"-c:v", "mpeg1video", "-c:a", "mp2"});
  Open(mpg);
  ASSERT_NE(nullptr, preview_.window);
  const std::vector<std::string> expected = {Indexing(), LVideoPreview::kIndexingVideoText,
                                             LVideoPreview::kIndexingTimeText,
                                             LVideoPreview::kIndexingAudioText};
  EXPECT_EQ(expected, host_.log) << "indexed at once, without a plain open first";
  const std::string wav = preview_.TempAudioPath();
  char caches[kPathSize];
  ASSERT_TRUE(GetCachesFolder(caches));
  // Finding the prefix at position 0 means the path starts with it: the caches folder and the "/0"
  // of the mkstemp template.
  EXPECT_EQ(0u, wav.rfind(std::string(caches) + "/0", 0)) << wav;
  struct stat info = {};
  ASSERT_EQ(0, stat(wav.c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);
  const std::vector<uint8_t> bytes = ReadFileBytes(wav);
  // A plain PCM WAV header takes 44 bytes, so a larger file holds samples as well.
  ASSERT_GT(bytes.size(), 44u);
  EXPECT_EQ("RIFF", std::string(bytes.begin(), bytes.begin() + 4));
  EXPECT_EQ(kSourceUsable, preview_.Player().GetSoundSource().GetStatus());
  EXPECT_TRUE(preview_.IsRunning());
  EXPECT_GT(preview_.length, 0);
  EXPECT_EQ(preview_.length, preview_.PositionBar().length);
  EXPECT_FALSE(preview_.NoSeek());
  EXPECT_STREQ(mpg.c_str(), preview_.Caption());
  EXPECT_EQ("1", UsageStat("plaympg"));

  // Play at the end opens the file again: a new WAV in place of the old one.
  preview_.SendPreviewCommand(LVideoPreview::kPlayPauseCommand);
  // The first command paused the playing clip, this one moves it to the end, and the next finds it
  // there and opens the file again.
  preview_.SendPreviewCommand(LVideoPreview::kEndButtonId);
  preview_.SendPreviewCommand(LVideoPreview::kPlayPauseCommand);
  EXPECT_TRUE(preview_.IsRunning());
  EXPECT_NE(wav, preview_.TempAudioPath());
  EXPECT_NE(0, access(wav.c_str(), F_OK)) << "the previous WAV is deleted";
  // OpenFile deletes the old WAV just before it adopts the new path, so one file is left, not two.
  EXPECT_EQ(1u, CachesFiles().size());

  const std::string second = preview_.TempAudioPath();
  preview_.Destroy();
  EXPECT_NE(0, access(second.c_str(), F_OK)) << "the WAV goes with the window";
}

// The extension is not an indexed one and the plain open gives a real length, neither zero nor the
// openers' unknown value. OpenFile therefore never starts the index job, and no WAV is made.
TEST_F(VideoPreviewOpenTest, AnMp4OfKnownLengthOpensWithoutIndexing) {
  Open(
      MakeClip("clip.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"}));
  ASSERT_NE(nullptr, preview_.window);
  ASSERT_FALSE(host_.log.empty());
  EXPECT_EQ(Opening(), host_.log.front());
  EXPECT_FALSE(host_.Logged(Indexing()));
  EXPECT_TRUE(preview_.TempAudioPath().empty());
  EXPECT_TRUE(CachesFiles().empty());
  EXPECT_TRUE(preview_.IsRunning());
  EXPECT_EQ(5, ButtonsShown());
  EXPECT_EQ("1", UsageStat("playmp4"));
}

// Each of these files goes through the plain open, the index job and a last plain open before
// OpenVideo gives up, yet the user sees a single message.
TEST_F(VideoPreviewOpenTest, AFileThatCannotBeOpenedIsToldRecordedAndClosesTheWindow) {
  const std::string good =
      MakeClip("good.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
  std::vector<uint8_t> truncated = ReadFileBytes(good);
  // ffmpeg writes an MP4's index after the media data unless told otherwise, so the first third of
  // the file lacks it.
  truncated.resize(truncated.size() / 3);
  std::vector<uint8_t> noise(20000);
  // A fixed seed gives the same bytes in each run. The unsigned product wraps at 32 bits, and bits
  // 16 to 23 are taken because the low bits of such a generator repeat after short periods.
  uint32_t seed = 12345;
  for (uint8_t& byte : noise) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(seed >> 16);
  }
  // OpenVideo looks for "DVD: VTS_" anywhere in the path, so the folder's name alone selects the
  // DVD text for the same noise.
  ASSERT_EQ(0, mkdir(TempPath("DVD: VTS_01").c_str(), 0700));
  struct Case {
    const char* name;
    std::string path;
    const std::vector<uint8_t>* bytes;
    const char* text;
  };
  const Case cases[] = {
      {"random bytes", TempPath("noise.mp4"), &noise, LVideoPreview::kOpenFailedText},
      {"a truncated MP4", TempPath("cut.mp4"), &truncated, LVideoPreview::kOpenFailedText},
      {"a DVD title", TempPath("DVD: VTS_01/VTS_01_1.mp4"), &noise, LVideoPreview::kDvdFailedText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteFileBytes(c.path, *c.bytes));
    // All cases record the same key, "playmp4". Without this reset a later case would pass on the
    // value left by the one before.
    SettingsRegistry::SetUserString("UsageStats", "LastFailed", "");
    auto& answers = appkit::ScriptedAnswers::Get();
    answers.Clear();
    LVideoPreview preview;
    OpenIn(preview, {c.path});
    ASSERT_EQ(1u, answers.Alerts().size());
    EXPECT_EQ("Error", answers.Alerts()[0].messageText);
    EXPECT_EQ(c.text, answers.Alerts()[0].informativeText);
    EXPECT_EQ(std::vector<std::string>{"OK"}, answers.Alerts()[0].buttons);
    EXPECT_EQ("playmp4", UsageStat("LastFailed"));
    EXPECT_EQ(nullptr, preview.window) << "the window closed";
    EXPECT_TRUE(CachesFiles().empty());
  }
}

// With two files OpenFile skips its single-file branch, so even the .mpg gets just the plain open
// and no WAV.
TEST_F(VideoPreviewOpenTest, TheStartAndEndButtonsOfAListStepBetweenItsFiles) {
  const std::string mpg = MakeClip("clip.mpg", {"-c:v", "mpeg1video", "-c:a", "mp2"});
  const std::string png = MakePicture("still.png");
  OpenIn(preview_, {mpg, png}, true);
  ASSERT_NE(nullptr, preview_.window);
  ASSERT_FALSE(host_.log.empty());
  EXPECT_EQ(Opening(), host_.log.front()) << "a file of a list is opened as it is";
  EXPECT_FALSE(host_.Logged(Indexing()));
  EXPECT_EQ("Skip to next video",
            GetControlView(&preview_, LVideoPreview::kEndButtonId)->ToolTip());
  preview_.SendPreviewCommand(LVideoPreview::kStartButtonId);
  EXPECT_STREQ(mpg.c_str(), preview_.Caption()) << "no step before the first file";
  preview_.SendPreviewCommand(LVideoPreview::kEndButtonId);
  EXPECT_STREQ(png.c_str(), preview_.Caption());
  EXPECT_TRUE(preview_.IsStillImage());
  EXPECT_TRUE(preview_.IsRunning());
  preview_.SendPreviewCommand(LVideoPreview::kEndButtonId);
  EXPECT_STREQ(png.c_str(), preview_.Caption()) << "no wrap after the last file";
  preview_.SendPreviewCommand(LVideoPreview::kStartButtonId);
  EXPECT_STREQ(mpg.c_str(), preview_.Caption());
  EXPECT_FALSE(preview_.IsStillImage());
  EXPECT_TRUE(preview_.IsRunning());
}

// The extension alone marks the file as one without seeking. The empty alert list shows that it
// did open, rather than being without buttons because of a failure.
TEST_F(VideoPreviewOpenTest, ASwfPlaysWithoutTransportButtons) {
  Open(MakeClip("clip.swf", {"-c:v", "flv1", "-c:a", "mp3", "-ar", "44100"}));
  ASSERT_NE(nullptr, preview_.window);
  EXPECT_TRUE(appkit::ScriptedAnswers::Get().Alerts().empty());
  EXPECT_TRUE(preview_.NoSeek());
  EXPECT_EQ(0, ButtonsShown());
  EXPECT_FALSE(Shown(LVideoPreview::kPositionBarId));
  EXPECT_TRUE(Shown(LVideoPreview::kStatusId));
  char status[128] = {};
  GetControlText(&preview_, LVideoPreview::kStatusId, status, sizeof status);
  EXPECT_STREQ(LVideoPreview::kNoSeekText, status);
  EXPECT_TRUE(preview_.IsRunning());
}

// The first text cancels before any indexing, the second when the index and the sound are ready
// and the temporary file is about to be made. In the second case the job unlinks its file after
// the failed extraction. OpenFile returns on a cancel before its fallback open.
TEST_F(VideoPreviewOpenTest, ACancelledOpenWaitsForItsWorkerAndLeavesNoTemporaryFile) {
  const std::string mpg = MakeClip("clip.mpg", {"-c:v", "mpeg1video", "-c:a", "mp2"});
  for (const char* cancelAt :
       {LVideoPreview::kIndexingVideoText, LVideoPreview::kIndexingAudioText}) {
    SCOPED_TRACE(cancelAt);
    // Both passes share the fixture's host, so the log of the first must not count for the second.
    host_.log.clear();
    host_.cancelAt = cancelAt;
    LVideoPreview preview;
    OpenIn(preview, {mpg});
    EXPECT_TRUE(host_.Logged("Waiting for the process to stop")) << "the window waited";
    EXPECT_FALSE(host_.Logged(Opening())) << "a cancel opens nothing further";
    EXPECT_TRUE(appkit::ScriptedAnswers::Get().Alerts().empty()) << "a cancel is not an error";
    EXPECT_EQ(nullptr, preview.window);
    EXPECT_TRUE(preview.TempAudioPath().empty());
    EXPECT_TRUE(CachesFiles().empty());
  }
}

// The pictures come before the GIF because they share the host's log, which has to be still empty
// after them.
TEST_F(VideoPreviewOpenTest, StillPicturesHideTheTransportAndAGifPlaysAsVideo) {
  for (const char* name : {"still.jpg", "still.png"}) {
    SCOPED_TRACE(name);
    LVideoPreview preview;
    OpenIn(preview, {MakePicture(name)});
    ASSERT_NE(nullptr, preview.window);
    EXPECT_TRUE(preview.IsStillImage());
    EXPECT_TRUE(host_.log.empty()) << "a picture needs no progress window";
    EXPECT_EQ(LVideoPreview::kStillLengthMs, preview.length);
    const LImageFormat& format = preview.Player().GetVideoSource().Get()->GetFormat();
    EXPECT_EQ(64, format.width);
    EXPECT_EQ(48, format.height);
    // The ids from the position bar to the progress text are consecutive. The picture's own id
    // lies outside them and is checked separately.
    for (int id = LVideoPreview::kPositionBarId; id <= LVideoPreview::kProgressId; ++id) {
      appkit::View* view = GetControlView(&preview, id);
      EXPECT_TRUE(view && view->IsHidden()) << id;
    }
    EXPECT_FALSE(GetControlView(&preview, LVideoPreview::kVideoId)->IsHidden());
    preview.Destroy();
  }

  // A GIF is kept out of the still pictures by name and is an indexed extension, so it takes the
  // video path.
  const std::string gif =
      MakeMediaFile("moving.gif", {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1"});
  Open(gif);
  ASSERT_NE(nullptr, preview_.window);
  EXPECT_FALSE(preview_.IsStillImage());
  EXPECT_TRUE(host_.Logged(Indexing()));
  // Ten frames of 100 ms make 1000 ms; the tolerance is a little more than one frame.
  EXPECT_NEAR(1000, preview_.length, 120);
  EXPECT_EQ(5, ButtonsShown());
  // RunIndexJob ends successfully when the sound cannot be opened, before it creates the temporary
  // file.
  EXPECT_TRUE(preview_.TempAudioPath().empty()) << "a picture without sound makes no WAV";
  EXPECT_TRUE(preview_.IsRunning());
}

}  // namespace
