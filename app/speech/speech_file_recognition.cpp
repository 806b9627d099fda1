// SpeechToText::RecognizeFile: the job's audio through the input chain into the service, one
// minute per task.

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "app/speech/speech_recognition_job.h"
#include "app/speech/speech_to_text.h"
#include "audio/effects/channel_mix_effect.h"
#include "audio/effects/high_pass_effect.h"
#include "audio/effects/low_pass_effect.h"
#include "audio/open/open_sound_file.h"
#include "audio/stream/sound_time.h"
#include "core/threads/wait_interface.h"
#include "gui/byid/window_services.h"
#include "platform/result/operation_result.h"

namespace {

constexpr int64_t kSpeechMinuteMs = 60000;
constexpr int64_t kSpeechBlockFrames = 8192;
// Cancelling is asked about on passes 0, 4096, 8192 and so on, and not on the passes between.
constexpr int64_t kSpeechCancelPollPasses = 4096;
// Counted over the whole run, not per minute: one first attempt and up to three more.
constexpr int kSpeechMaxRetries = 3;
constexpr int32_t kSpeechLowPassHz = 4000;
constexpr int32_t kSpeechHighPassHz = 200;
constexpr int32_t kSpeechHighPassStrength = 100;
// Also the factor for the size of the sample block, and the channel count that is reported to the
// service as stereo.
constexpr uint8_t kSpeechFedChannels = 2;
// How much of the transcript the second status line shows, in bytes.
constexpr size_t kLatestTextBytes = 50;
// The recognizer works offline with PocketSphinx and Debian's US English model.
constexpr char kOfflineRecognizerMissing[] =
    "Speech recognizer is currently not available. Please ensure the offline speech recognizer "
    "(PocketSphinx) and its US English model (the package pocketsphinx-en-us) are installed.";

struct SpeechErrorMessage {
  int code;
  const char* message;
};

const SpeechErrorMessage kSpeechErrorMessages[] = {
    {speech::kErrorAssetsNotInstalled, "Assets are not installed."},
    {speech::kErrorSiriDisabled, "Speech recognition is turned off."},
    {speech::kErrorRecognitionFailed, "Failure occurred during speech recognition."},
    {speech::kErrorRecognizerInit, "Failed to initialize recognizer."},
    {speech::kErrorRequestCanceled, "Request was canceled."},
    {speech::kErrorStillActive,
     "Trying to start recognition while an earlier instance is still active."},
    {speech::kErrorConnectionInvalidated, "Connection to speech process was invalidated."},
    {speech::kErrorConnectionInterrupted, "Connection to speech process was interrupted."},
    {speech::kErrorNoSpeech, "Failed to recognize any speech."},
    {speech::kErrorNotAuthorized, "Request is not authorized."},
};

const char* SpeechErrorText(int code) {
  // A code that isn't in the table gets the general text below, so the caller always has a message
  // to report.
  for (const SpeechErrorMessage& entry : kSpeechErrorMessages) {
    if (entry.code == code)
      return entry.message;
  }
  return "Unknown error occurred.";
}

// Errors after which the whole file is tried again.
bool IsRetriedSpeechError(int code) {
  // No speech is in this list, but Feed first deals with the cases where it only means a silent
  // minute or a silent end.
  return code == speech::kErrorStillActive || code == speech::kErrorConnectionInvalidated ||
         code == speech::kErrorConnectionInterrupted || code == speech::kErrorNoSpeech;
}

__attribute__((format(printf, 3, 4))) void SetStatusF(LWaitInterface* progress,
                                                      int line,
                                                      const char* format,
                                                      ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  // Longer text is cut to 1023 bytes and a terminator, so a long error description can't overrun
  // the buffer.
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  progress->SetStatusText(text, line);
}

// The end of the transcript that the status line shows, starting on a whole UTF-8 character.
std::string LatestSpeechText(const std::string& text) {
  // For a text of 60 bytes the start is byte 10. If that is a UTF-8 continuation byte (binary
  // 10xxxxxx), the loop moves forward to the next character, so slightly fewer than 50 bytes may
  // be shown.
  size_t start = text.size() > kLatestTextBytes ? text.size() - kLatestTextBytes : 0;
  while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
    ++start;
  return text.substr(start);
}

// The texts of the minutes, one space apart.
std::string JoinSpeechText(const std::string& earlier, const std::string& minute) {
  // With one side empty no space is added, so a silent minute leaves neither a leading nor a
  // double space: "a" and "" give "a", "a" and "b" give "a b".
  if (earlier.empty() || minute.empty())
    return earlier + minute;
  return earlier + " " + minute;
}

// One run over a file: the recogniser, the input and where the minutes stand.
class FileRecognition {
 public:
  FileRecognition(LWaitInterface* progress, SpeechRecognitionJob* job)
      : progress_(progress), job_(job) {}

  int Run();

 private:
  int Fail(const char* message) {
    progress_->ReportMessage(message);
    return kResultFailed;
  }
  int StartRecognizer();
  int OpenInput();
  int Feed();
  // Moves on to the next minute's task; false when the service cannot start it.
  bool StartNextMinute();
  void StartOver();
  int Finish();
  void ShowState(speech::TaskState state);

  LWaitInterface* progress_;
  SpeechRecognitionJob* job_;
  SpeechComponent component_;
  HeldRecognizer recognizer_;
  LSoundSource input_;
  int32_t rateHz_ = 0;
  bool stereo_ = false;
  int64_t length_ = 0;
  uint64_t minute_ = 1;
  int64_t minuteStartMs_ = 0;
  std::string earlierText_;  // the minutes before the current one
  std::string minuteText_;   // the current task's text as last seen
  // Set once the current minute has no more audio to feed, either because its end was reached or
  // because the service refused a block. It keeps StopProcessing to one call per task.
  bool audioEnded_ = false;
  int retries_ = 0;
  // -1 means that no state has been shown for this task, so its first state is reported even if
  // the previous task ended in the same one.
  int shownState_ = -1;
};

// Needs component_ to be loaded. The checks run from creation through authorization to
// availability, and the task is started last, so each failure has its own message.
int FileRecognition::StartRecognizer() {
  const char* locale =
      job_->localeIdentifier[0] ? job_->localeIdentifier : SpeechToText::kDefaultLocale;
  recognizer_ = CreateHeldRecognizer(component_, locale);
  if (!recognizer_)
    return Fail("Failed to create the speech recognizer.");
  if (component_->GetAuthorizationStatus() != speech::kAuthorized) {
    // The request doesn't make this run wait for an answer: it fails with the message, and a later
    // run finds the new status.
    component_->RequestAuthorization();
    return Fail(
        "Please authorize this application to access the system's speech recognition service.");
  }
  if (!recognizer_->IsAvailable()) {
    return Fail(recognizer_->SupportsOnDeviceRecognition()
                    ? kOfflineRecognizerMissing
                    : "Speech recognizer is currently not available. Please ensure the speech "
                      "recognizer is installed and there is Internet connection.");
  }
  if (!recognizer_->StartProcessing())
    return Fail("Failed to initialize the speech recognition service.");
  return kResultDone;
}

int FileRecognition::OpenInput() {
  LSoundSource source = job_->source;
  // A path takes precedence over the job's source, which is used as it stands when the path is
  // empty.
  if (job_->wavPath[0]) {
    const int opened = OpenSoundFile(&source, job_->wavPath, progress_, /*quiet=*/true, "");
    // A cancel is passed on without an error message, unlike a failure to open.
    if (opened == kResultCancelled)
      return kResultCancelled;
    if (opened != kResultDone) {
      progress_->SetStatusText("Failed to open wav file", 0);
      progress_->SetStatusText(job_->wavPath, 1);
      return Fail("Failed to open wav file");
    }
  }
  // The service takes one or two channels; more are mixed down to two first.
  input_ = source;
  // Mixing comes before the filters, so they work on two channels at most. A source with six
  // channels is mixed to two and marked stereo below, while a mono source stays mono.
  if (input_.GetChannels() > kSpeechFedChannels)
    ChannelMixEffect(kSpeechFedChannels).CreateStream(input_, input_);
  LowPassEffect(kSpeechLowPassHz).CreateStream(input_, input_);
  HighPassEffect(kSpeechHighPassHz, kSpeechHighPassStrength).CreateStream(input_, input_);
  // This rate turns milliseconds into frames for the minute borders and goes to the service with
  // each block.
  rateHz_ = source.GetRate();
  stereo_ = input_.GetChannels() == kSpeechFedChannels;
  length_ = input_->GetLength();
  return kResultDone;
}

void FileRecognition::ShowState(speech::TaskState state) {
  // Feed calls this on every pass, so without this check the same status would be written again
  // and again while a task stays in one state.
  if (state == shownState_)
    return;
  shownState_ = state;
  switch (state) {
    case speech::kTaskStarting:
      SetStatusF(progress_, 0, "Starting for minute %lu.", static_cast<unsigned long>(minute_));
      break;
    case speech::kTaskFinishing:
      SetStatusF(progress_, 0, "Finishing minute %lu. Latest transcription:",
                 static_cast<unsigned long>(minute_));
      break;
    case speech::kTaskCanceling:
      progress_->SetStatusText("Speech recognition task is canceling.", 0);
      break;
    case speech::kTaskCompleted:
      SetStatusF(progress_, 0, "Completed for minute %lu.", static_cast<unsigned long>(minute_));
      break;
    default:
      break;
  }
}

bool FileRecognition::StartNextMinute() {
  // The share of the input read so far: 60 seconds into a dictation of 150 give 0.4. Without the
  // casts the integer division would give 0 until the end.
  progress_->SetProgress(static_cast<double>(input_->GetPosition()) / static_cast<double>(length_));
  recognizer_->Reset();
  // Tried before any field changes, so that after a failure the minute number and the collected
  // text still describe the minute just finished.
  if (!recognizer_->StartProcessing())
    return false;
  minuteStartMs_ += kSpeechMinuteMs;
  ++minute_;
  // The job's text already includes the minute just finished, so it becomes the fixed part in
  // front of the next one.
  earlierText_ = job_->text;
  minuteText_.clear();
  audioEnded_ = false;
  shownState_ = -1;
  return true;
}

// After a retry the file is read again from its start, and the minutes read again replace the
// text collected so far: none of it may appear twice.
void FileRecognition::StartOver() {
  // The caller has already rewound the input and restarted the recogniser. The retry count isn't
  // reset here, because otherwise a lasting error would restart the file without end.
  minuteStartMs_ = 0;
  minute_ = 1;
  earlierText_.clear();
  minuteText_.clear();
  job_->text.clear();
  audioEnded_ = false;
  shownState_ = -1;
}

int FileRecognition::Finish() {
  progress_->SetProgress(1.0);
  progress_->SetStatusText("Speech recognition finished successfully.", 0);
  progress_->SetStatusText("", 1);
  return kResultDone;
}

int FileRecognition::Feed() {
  // Room for 8192 frames of two channels, 16384 floats; mono input fills only the first half. The
  // counts passed to Read and AppendPcmSamples are frames, not floats.
  std::vector<float> block(static_cast<size_t>(kSpeechBlockFrames * kSpeechFedChannels));
  // Each pass shows the task's state, feeds at most one block, picks up new text, and then looks
  // for completion or an error. The loop is left only through a return: on cancel, at the end of
  // the input, when a task can't be started, or on an error that isn't retried.
  for (int64_t pass = 0;; ++pass) {
    if (pass % kSpeechCancelPollPasses == 0 && progress_->IsCancelled()) {
      recognizer_->StopProcessing(/*cancel=*/true);
      return kResultCancelled;
    }
    const speech::TaskState state = recognizer_->GetTaskState();
    ShowState(state);
    // At 16000 Hz the first minute ends at frame 960000 and the second at 1920000. The error
    // handling below compares the position with this same border.
    const int64_t minuteEnd = MsToFrames(minuteStartMs_ + kSpeechMinuteMs, rateHz_);
    if (!audioEnded_) {
      const int64_t position = input_->GetPosition();
      const int64_t end = std::min(length_, minuteEnd);
      if (position < end) {
        // The last block is cut at the border, so no audio of the next minute reaches this task.
        // At 16000 Hz a full minute is 117 blocks of 8192 frames and one of 1536.
        const int64_t frames = std::min(kSpeechBlockFrames, end - position);
        input_->Read(block.data(), frames);
        audioEnded_ = !recognizer_->AppendPcmSamples(block.data(), frames, rateHz_, stereo_,
                                                     /*isFloat=*/true);
      } else {
        audioEnded_ = true;
      }
      // Tells the service that no more audio comes for this task, so that it can finish the text.
      // A cancel here would be the wrong kind of stop, as the transcript is still wanted.
      if (audioEnded_)
        recognizer_->StopProcessing(/*cancel=*/false);
    }

    const std::string text = recognizer_->GetTranscription();
    // The transcript is that of the whole current task, and the service may revise it. The job's
    // text is therefore rebuilt from the earlier minutes plus this one, since appending would
    // repeat words.
    if (text != minuteText_) {
      minuteText_ = text;
      job_->text = JoinSpeechText(earlierText_, text);
      // While finishing, ShowState has already put a line there that ends in "Latest
      // transcription:" and names the minute, so it is left alone.
      if (state != speech::kTaskFinishing)
        progress_->SetStatusText("Latest transcription:", 0);
      SetStatusF(progress_, 1, "... %s", LatestSpeechText(job_->text).c_str());
    }

    // The state was read before the transcript in this pass, so a completed task's last text is
    // already in the job when the minute is closed.
    if (state == speech::kTaskCompleted && recognizer_->IsProcessingDone()) {
      if (input_->GetPosition() >= length_)
        return Finish();
      if (!StartNextMinute()) {
        ReportF(progress_, "Final transcription stopped at %lld milliseconds",
                static_cast<long long>(FramesToMs(input_->GetPosition(), rateHz_)));
        // The minutes recognised so far are kept and the run counts as done; the message says
        // where it stopped.
        return kResultDone;
      }
      continue;
    }

    speech::RecognitionError error;
    if (!recognizer_->GetTaskError(&error))
      continue;
    SetStatusF(progress_, 0, "Error: %s. Reason: %s Code: %d",
               error.description.empty() ? "No description." : error.description.c_str(),
               error.failureReason.empty() ? "No reason." : error.failureReason.c_str(),
               error.code);
    const int64_t position = input_->GetPosition();
    if (error.code == speech::kErrorNoSpeech) {
      // Silence at the very end is no failure when earlier audio gave text: a dictation of 130
      // seconds whose last ten are silent finishes normally.
      if (position >= length_ && !job_->text.empty())
        return Finish();
      // Only a minute that was read up to its border is skipped. A no-speech error that comes
      // earlier goes on to the retry below.
      if (position >= minuteEnd && position < length_) {
        // A silent minute: go on with the next one.
        if (!StartNextMinute())
          return job_->text.empty() ? kResultFailed : kResultDone;
        continue;
      }
    }
    if (!error.recoverySuggestion.empty())
      SetStatusF(progress_, 1, "Suggestion: %s", error.recoverySuggestion.c_str());
    // The count is 0, 1 and 2 at the errors that are retried; at the fourth it is 3 and the run
    // fails with that error's text.
    if (!IsRetriedSpeechError(error.code) || retries_ >= kSpeechMaxRetries)
      return Fail(SpeechErrorText(error.code));
    ++retries_;
    recognizer_->Reset();
    input_->Seek(0);
    // StartOver comes after this check, so if the restart fails the text collected so far stays in
    // the job.
    if (!recognizer_->StartProcessing())
      return kResultFailed;
    StartOver();
  }
}

int FileRecognition::Run() {
  // The component comes first because the recogniser is made from it, and Feed needs both a
  // started recogniser and an open input. The first result other than done is returned as it is.
  int result = SpeechToText::LoadComponent(progress_, &component_);
  if (result != kResultDone)
    return result;
  if (progress_->IsCancelled())
    return kResultCancelled;
  result = StartRecognizer();
  if (result == kResultDone)
    result = OpenInput();
  if (result == kResultDone)
    result = Feed();
  return result;
}

}  // namespace

int SpeechToText::RecognizeFile(LWaitInterface* progress, SpeechRecognitionJob* job) {
  // The recogniser, the input and the component are released when this returns; the transcript
  // stays in the job.
  FileRecognition recognition(progress, job);
  return recognition.Run();
}
