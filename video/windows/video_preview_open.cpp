// The preview's opening of its own files: still pictures, indexed MPEG-family videos with their
// sound in a temporary WAV, and everything else through the media openers, each under a modal
// progress window whose work runs on a worker thread.
#include <strings.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/files/caches_folder.h"
#include "core/files/path.h"
#include "core/settings/settings_registry.h"
#include "core/threads/job_thread.h"
#include "core/threads/progress_range_wait.h"
#include "core/threads/progress_task.h"
#include "gui/commands/command_ids.h"
#include "gui/messages/message_box.h"
#include "gui/window/window_content_view.h"
#include "image/files/image_file_types.h"
#include "platform/result/operation_result.h"
#include "video/open/media_open.h"
#include "video/open/video_frame_index_builder.h"
#include "video/source/video_still_source.h"
#include "video/windows/video_file_playback.h"
#include "video/windows/video_preview.h"

namespace {

constexpr char kUsageSection[] = "UsageStats";
constexpr char kConvertingText[] = "Converting video file...";
constexpr size_t kShownNameLength = 50;
// A length the openers give when they do not know it.
constexpr int64_t kUnknownLength = 0x7fffffff;

// Files whose timestamps are not trusted for seeking: always indexed.
constexpr const char* kIndexedExtensions[] = {".mpg", ".mpeg", ".m1v", ".m2v",
                                              ".vob", ".gif",  ".mts", ".m2ts"};

bool IsIndexedExtension(const char* extension) {
  for (const char* indexed : kIndexedExtensions) {
    if (strcasecmp(extension, indexed) == 0)
      return true;
  }
  return false;
}

// A step of a longer job: its progress lands in a part of the bar, its status texts are dropped so
// that the window keeps the job's own lines.
class StepWait : public ProgressRangeWait {
 public:
  using ProgressRangeWait::ProgressRangeWait;
  void SetStatusText(const char* /*text*/, int /*line*/) override {}
};

// What one open hands to its worker and gets back. Lives on the main thread's stack until the
// worker has ended.
struct OpenJob {
  std::string path;
  LVideoSource video;
  LSoundSource sound;
  VideoFrameIndex index;
  // The temporary WAV made for the sound; the main thread adopts or deletes it.
  std::string tempAudioPath;
};

int CancelledOr(LWaitInterface* wait, int result) {
  return wait->IsCancelled() ? kResultCancelled : result;
}

int RunOpenJob(LWaitInterface* wait, void* argument) {
  OpenJob& job = *static_cast<OpenJob*>(argument);
  VideoPlaybackRequest request;
  request.path = job.path;
  request.video = &job.video;
  request.sound = &job.sound;
  return ConvertVideoFileForPlayback(wait, request);
}

// The frame index, the picture read through it, the sound, and the sound written to a private
// temporary WAV in the caches folder.
int RunIndexJob(LWaitInterface* wait, void* argument) {
  OpenJob& job = *static_cast<OpenJob*>(argument);
  wait->SetStatusText(LVideoPreview::kIndexingVideoText, 0);
  wait->SetStatusText(LVideoPreview::kIndexingTimeText, 1);
  char component[kPathSize];
  if (!EnsureFfmpegInstalled(wait, nullptr, component))
    return CancelledOr(wait, kResultFailed);
  {
    StepWait step(wait, 0, 0.9);
    if (ReuseOrBuildVideoFrameIndex(&step, job.path.c_str(), &job.index) != FrameIndexResult::kDone)
      return CancelledOr(wait, kResultFailed);
  }
  job.video = LVideoSource::OpenFfmpegFile(job.path.c_str(), job.index);
  if (job.video.HasError())
    return CancelledOr(wait, kResultFailed);
  VideoPlaybackRequest request;
  request.path = job.path;
  request.sound = &job.sound;
  request.wantVideo = false;
  {
    StepWait step(wait, 0.9, 0.01);
    if (ConvertVideoFileForPlayback(&step, request) != kResultDone) {
      // A video without sound plays silent.
      job.sound.Reset();
      return CancelledOr(wait, kResultDone);
    }
  }
  wait->SetStatusText(LVideoPreview::kIndexingAudioText, 0);
  char caches[kPathSize];
  if (!GetCachesFolder(caches))
    return kResultFailed;
  std::string temp = std::string(caches) + "/0XXXXXX";
  const int fd = mkstemp(temp.data());  // mode 0600: the sound is the user's
  if (fd < 0)
    return kResultFailed;
  close(fd);
  job.tempAudioPath = temp;
  StepWait step(wait, 0.91, 0.09);
  const int result = ExtractAudioTrack(&step, &job.sound, temp.c_str());
  if (result != kResultDone) {
    unlink(temp.c_str());
    job.tempAudioPath.clear();
  }
  return result;
}

// A job run on a worker thread under a modal progress window titled `title`.
class OpenTask : public LProgressTask {
 public:
  OpenTask(const char* title, OpenJob* job, JobFunction function)
      : LProgressTask(title), job_(job), function_(function) {
    // The job has a thread of its own, whose reports the main thread delivers.
    SetOperationThread(OperationThread::kMain);
  }
  int Operation() override { return RunJobThread(this, job_, function_); }

 private:
  OpenJob* job_;
  JobFunction function_;
};

}  // namespace

int ConvertVideoFileForPlayback(LWaitInterface* progress, const VideoPlaybackRequest& request) {
  if (progress) {
    char name[kPathSize] = {};
    if (!PathGetFileName(name, request.path.c_str()))
      name[0] = '\0';
    progress->SetStatusText(kConvertingText, 0);
    progress->SetStatusText(std::string(name).substr(0, kShownNameLength).c_str(), 1);
  }
  const char* path = request.path.c_str();
  if (!request.wantVideo) {
    OpenSoundSourceOnly(request.sound, progress, path, -1);
  } else if (!request.wantSoundToo) {
    OpenVideoSourceOnly(request.video, progress, path, true);
  } else {
    OpenMediaSources(progress, path, request.video, request.sound, "en", true);
  }
  if (progress && progress->IsCancelled())
    return kResultCancelled;
  const bool usable =
      request.wantVideo ? !request.video->HasError() : request.sound->GetStatus() == kSourceUsable;
  return usable ? kResultDone : kResultFailed;
}

void LVideoPreview::SetFileList(std::vector<std::string> paths, bool multiFile) {
  files_ = std::move(paths);
  current_ = 0;
  multiFile_ = multiFile;
}

void LVideoPreview::CountUse(const char* key) {
  const int count = SettingsRegistry::GetUserInt(kUsageSection, key, 0);
  SettingsRegistry::SetUserString(kUsageSection, key, std::to_string(count + 1).c_str());
}

void LVideoPreview::MarkFailure(const char* key) {
  SettingsRegistry::SetUserString(kUsageSection, "LastFailed", key);
  SettingsRegistry::SetUserString(kUsageSection, "LastFailedReason", "");
}

void LVideoPreview::DeleteTempAudio() {
  if (tempAudioPath_.empty())
    return;
  unlink(tempAudioPath_.c_str());
  tempAudioPath_.clear();
}

int LVideoPreview::OpenFile(LWindow* owner, const std::string& path) {
  char extension[kPathSize] = {};
  if (!PathGetExtension(extension, path.c_str()))
    extension[0] = '\0';
  OpenJob job;
  job.path = path;
  int result = kResultFailed;
  bool opened = false;
  if (files_.size() == 1) {
    const bool indexAlways = IsIndexedExtension(extension);
    if (!indexAlways) {
      OpenTask task(kOpeningTitle, &job, RunOpenJob);
      result = task.RunModal(owner);
      if (result == kResultCancelled)
        return result;
      if (result != kResultDone) {
        job.video.Reset();
        job.sound.Reset();
      }
    }
    const int64_t known = job.video.HasError() ? 0 : job.video.GetLength();
    if (indexAlways || known <= 0 || known == kUnknownLength) {
      OpenJob indexed;
      indexed.path = path;
      OpenTask task(kIndexingTitle, &indexed, RunIndexJob);
      result = task.RunModal(owner);
      if (result != kResultDone && !indexed.tempAudioPath.empty())
        unlink(indexed.tempAudioPath.c_str());
      if (result == kResultCancelled)
        return result;
      if (result == kResultDone) {
        job.video = indexed.video;
        job.sound = indexed.sound;
        frameIndex_ = std::move(indexed.index);
        if (!indexed.tempAudioPath.empty()) {
          DeleteTempAudio();
          tempAudioPath_ = indexed.tempAudioPath;
        }
      }
    }
    opened = result == kResultDone;
  }
  if (!opened) {
    job.video.Reset();
    job.sound.Reset();
    OpenTask task(kOpeningTitle, &job, RunOpenJob);
    result = task.RunModal(owner);
    if (result != kResultDone)
      return result;
  }
  video_ = WrapOpenedVideo(job.video);
  sound_ = job.sound.GetStatus() == kSourceUsable ? job.sound : LSoundSource();
  return kResultDone;
}

bool LVideoPreview::OpenVideo(LWindow* owner) {
  if (files_.empty()) {
    if (video_.HasError())
      return false;
    if (sound_.GetStatus() == kSourceUsable)
      CountUse("playprvdlg");
    return true;
  }
  const std::string path = current_ < files_.size() ? files_[current_] : std::string();
  char extension[kPathSize] = {};
  if (!PathGetExtension(extension, path.c_str()))
    extension[0] = '\0';
  swfOrWebp_ = strcasecmp(extension, ".swf") == 0 || strcasecmp(extension, ".webp") == 0;
  isoFile_ = strcasecmp(extension, ".iso") == 0;
  int32_t imageType = -1;
  isStillImage_ = strcasecmp(extension, ".gif") != 0 &&
                  ImageFileTypeFromExtension(path.c_str(), &imageType) &&
                  imageType < kImageFileTypeCount;
  // The usage key: "play" and the extension without its dot, at most 9 characters.
  const std::string usage =
      ("play" + std::string(extension[0] == '.' ? extension + 1 : extension)).substr(0, 9);
  const char* key = usage.c_str();

  if (isStillImage_) {
    LVideoSource still = LVideoSource::Make<LVideoStillSource>(path.c_str(), kStillLengthMs);
    if (still.HasError()) {
      MarkFailure(key);
      return false;
    }
    video_ = still;
    sound_.Reset();
    CountUse(key);
    return true;
  }

  const int result = OpenFile(owner, path);
  if (result != kResultDone) {
    if (result == kResultFailed) {
      LMessageBox box(
          GetView(), path.find("DVD: VTS_") != std::string::npos ? kDvdFailedText : kOpenFailedText,
          "Error");
      box.Run();
    }
    MarkFailure(key);
    OnCommand(kCommandCancel, 0);
    return false;
  }
  CountUse(key);
  return true;
}
