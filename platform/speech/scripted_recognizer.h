#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/speech/speech_recognizer.h"

// A speech service that plays a script instead of listening: each task reaches the text and the
// outcome of its step of the script, and everything the program asked of it is counted. It stands
// in for a component where the program's handling of task states, texts and errors is exercised.
// The class object owns the script and the records and must outlive its recognisers; one thread
// at a time.
namespace speech {

// What one task does once its audio has ended.
struct ScriptedTask {
  std::string text;           // the transcription it shows from its first audio on
  int errorCode = 0;          // 0: completes with the text; else fails with this code
  bool completes = true;      // false: stays finishing for ever (a service that hangs)
  bool refusesAudio = false;  // AppendPcmSamples answers false
};

class ScriptedRecognizerClass : public RecognizerClass {
 public:
  // --- The script.
  std::vector<std::string> locales{"en-US"};
  AuthorizationStatus authorization = kAuthorized;
  bool available = true;
  bool onDevice = true;
  bool createFails = false;
  // Which StartProcessing calls fail, counted from 1 (0: none).
  int startFailsAt = 0;
  // Task n (from 0) plays tasks[n]; past the end the last step repeats (no steps: each completes
  // with no text).
  std::vector<ScriptedTask> tasks;

  // --- What the program did.
  int authorizationRequests = 0;
  std::vector<std::string> createdLocales;
  int starts = 0;
  int resets = 0;
  int stops = 0;
  int cancels = 0;
  int64_t stateReads = 0;
  int64_t framesAppended = 0;
  int64_t largestAppend = 0;
  std::vector<bool> stereoFlags;    // per append, whether it was stereo
  std::vector<double> sampleRates;  // distinct rates fed, in order

  std::vector<std::string> GetSupportedLocales() override { return locales; }
  AuthorizationStatus GetAuthorizationStatus() override { return authorization; }
  void RequestAuthorization() override { ++authorizationRequests; }
  std::unique_ptr<Recognizer> Create(const char* localeIdentifier) override;

  // The step of task `index`.
  ScriptedTask StepAt(int index) const;
};

}  // namespace speech
