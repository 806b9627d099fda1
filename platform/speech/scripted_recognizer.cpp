/*
 * Plays scripted recognition tasks as a small state machine and writes what was asked of it into
 * the owner's public counters. StartProcessing copies the next step of the script; audio, the stop
 * and the state reads then move the task along. Nothing advances by time: after the stop, a task
 * completes only when the caller polls GetTaskState.
 */
#include "platform/speech/scripted_recognizer.h"

#include <algorithm>

namespace speech {
namespace {

// One recogniser of the scripted class: a task moves from starting to running with its first
// audio, to finishing when its audio ends, and to completed on the next look at its state.
class ScriptedRecognizer : public Recognizer {
 public:
  explicit ScriptedRecognizer(ScriptedRecognizerClass* owner) : owner_(owner) {}

  bool IsAvailable() override { return owner_->available; }
  bool SupportsOnDeviceRecognition() override { return owner_->onDevice; }

  bool StartProcessing() override {
    ++owner_->starts;
    // The count is raised first, so startFailsAt 1 fails the first call. A failed start consumes
    // no step: taskIndex_ and the state stay as they were.
    if (owner_->startFailsAt == owner_->starts)
      return false;
    step_ = owner_->StepAt(taskIndex_++);
    state_ = kTaskStarting;
    text_.clear();
    hasError_ = false;
    done_ = false;
    return true;
  }

  void Reset() override {
    ++owner_->resets;
    text_.clear();
    hasError_ = false;
    done_ = false;
  }

  bool AppendPcmSamples(const void*,
                        int64_t frameCount,
                        double sampleRate,
                        bool isStereo,
                        bool) override {
    if (step_.refusesAudio || (state_ != kTaskStarting && state_ != kTaskRunning))
      return false;
    owner_->framesAppended += frameCount;
    owner_->largestAppend = std::max(owner_->largestAppend, frameCount);
    owner_->stereoFlags.push_back(isStereo);
    // Only the last rate is compared: feeding 16000, 16000, 48000, 16000 records 16000, 48000,
    // 16000.
    if (owner_->sampleRates.empty() || owner_->sampleRates.back() != sampleRate)
      owner_->sampleRates.push_back(sampleRate);
    state_ = kTaskRunning;
    text_ = step_.text;
    return true;
  }

  void StopProcessing(bool cancel) override {
    if (cancel) {
      ++owner_->cancels;
      state_ = kTaskCanceling;
      return;
    }
    ++owner_->stops;
    if (state_ == kTaskStarting || state_ == kTaskRunning)
      state_ = kTaskFinishing;
  }

  TaskState GetTaskState() override {
    ++owner_->stateReads;
    // The caller gets the state from before the change: the first read after the stop answers
    // finishing, the next completed. A step with an error code also ends completed, but with done_
    // false.
    const TaskState seen = state_;
    if (state_ == kTaskFinishing && step_.completes) {
      state_ = kTaskCompleted;
      text_ = step_.text;
      hasError_ = step_.errorCode != 0;
      done_ = !hasError_;
    }
    return seen;
  }

  bool IsProcessingDone() override { return done_; }

  bool GetTaskError(RecognitionError* error) override {
    if (!hasError_)
      return false;
    error->code = step_.errorCode;
    error->description = "Scripted error";
    error->failureReason = "The script says so.";
    error->recoverySuggestion.clear();
    return true;
  }

  std::string GetTranscription() override { return text_; }

 private:
  ScriptedRecognizerClass* owner_;
  ScriptedTask step_;
  int taskIndex_ = 0;
  TaskState state_ = kTaskStarting;
  std::string text_;
  bool hasError_ = false;
  bool done_ = false;
};

}  // namespace

std::unique_ptr<Recognizer> ScriptedRecognizerClass::Create(const char* localeIdentifier) {
  // Recorded before the failure check, so refused attempts are listed too; a null locale is logged
  // as an empty string.
  createdLocales.emplace_back(localeIdentifier ? localeIdentifier : "");
  if (createFails)
    return nullptr;
  return std::make_unique<ScriptedRecognizer>(this);
}

ScriptedTask ScriptedRecognizerClass::StepAt(int index) const {
  if (tasks.empty())
    return ScriptedTask{};
  // With two steps, index 5 plays tasks[1]. The empty check above keeps size() - 1 from wrapping.
  return tasks[std::min<size_t>(static_cast<size_t>(index), tasks.size() - 1)];
}

}  // namespace speech
