#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The speech-recognition service the program drives, as a component library provides it: a class
// side (the locales offered, the user's authorisation, making a recogniser for a locale) and a
// recogniser that runs one task at a time over audio it is fed. A task begins with
// StartProcessing, takes interleaved 32-bit float frames through AppendPcmSamples, ends its audio
// with StopProcessing(false) (or is cancelled with StopProcessing(true)) and then completes with
// a transcription or an error. Reset clears a finished task before the next one.
//
// The component library exports kRecognizerClassSymbol, an extern "C" function returning its
// class object, which lives as long as the library stays loaded. Objects of both classes are used
// by one thread at a time.
namespace speech {

// The symbol a speech component library exports (RecognizerClassFunction).
inline constexpr char kRecognizerClassSymbol[] = "LMacSpeechRecognizer";

// Where a task stands.
enum TaskState : int {
  kTaskStarting = 0,
  kTaskRunning = 1,
  kTaskFinishing = 2,
  kTaskCanceling = 3,
  kTaskCompleted = 4,
};

// The user's permission for the service; only kAuthorized lets tasks run.
enum AuthorizationStatus : int {
  kAuthorizationNotDetermined = 0,
  kAuthorizationDenied = 1,
  kAuthorizationRestricted = 2,
  kAuthorized = 3,
};

// Error codes a task reports (the service's own numbers).
enum RecognitionErrorCode : int {
  kErrorAssetsNotInstalled = 102,
  kErrorSiriDisabled = 201,
  kErrorRecognitionFailed = 203,
  kErrorRecognizerInit = 300,
  kErrorRequestCanceled = 301,
  kErrorStillActive = 1100,
  kErrorConnectionInvalidated = 1101,
  kErrorConnectionInterrupted = 1107,
  kErrorNoSpeech = 1110,
  kErrorNotAuthorized = 1700,
};

// The error of a failed task; empty texts where the service gives none.
struct RecognitionError {
  int code = 0;
  std::string description;
  std::string failureReason;
  std::string recoverySuggestion;
};

// One recogniser for one locale; made by RecognizerClass::Create.
class Recognizer {
 public:
  virtual ~Recognizer() = default;

  virtual bool IsAvailable() = 0;
  virtual bool SupportsOnDeviceRecognition() = 0;
  // Begins a task; false when the service cannot.
  [[nodiscard]] virtual bool StartProcessing() = 0;
  // Clears the finished task (its text and error) before the next StartProcessing.
  virtual void Reset() = 0;
  // Feeds `frameCount` frames of interleaved samples (two channels when `isStereo`, else one) at
  // `sampleRate` Hz, 32-bit floats when `isFloat` (else 16-bit integers); false when the task takes
  // no more audio.
  [[nodiscard]] virtual bool AppendPcmSamples(const void* samples,
                                              int64_t frameCount,
                                              double sampleRate,
                                              bool isStereo,
                                              bool isFloat) = 0;
  // Ends the task's audio, so that it finishes with what it has; or, with `cancel`, cancels it.
  virtual void StopProcessing(bool cancel) = 0;
  virtual TaskState GetTaskState() = 0;
  virtual bool IsProcessingDone() = 0;
  // True and the error when the task failed.
  virtual bool GetTaskError(RecognitionError* error) = 0;
  // The task's text so far (the whole text once completed).
  virtual std::string GetTranscription() = 0;
};

// The class side of a component.
class RecognizerClass {
 public:
  // Locale identifiers such as "en-US".
  virtual std::vector<std::string> GetSupportedLocales() = 0;
  virtual AuthorizationStatus GetAuthorizationStatus() = 0;
  // Asks the user for permission; the answer shows in later GetAuthorizationStatus calls.
  virtual void RequestAuthorization() = 0;
  // A recogniser for the locale identifier; null when the locale is not offered or the service
  // cannot make one.
  virtual std::unique_ptr<Recognizer> Create(const char* localeIdentifier) = 0;

 protected:
  ~RecognizerClass() = default;
};

using RecognizerClassFunction = RecognizerClass* (*)();

}  // namespace speech
