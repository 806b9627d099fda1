#pragma once

#include <cstddef>
#include <string>

#include "app/speech/speech_component.h"

class LMacWindow;
class LWaitInterface;
class SpeechRecognitionJob;

// Speech to text: draft transcripts of dictations through the speech component. A file is fed to
// the service one minute per task, the texts of the minutes joined; status lines and the fraction
// done go to the progress reporter, failures are reported through it with the service's meaning.
// Results: 0 done, 1 cancelled, 2 failed. Everything fails at once on a system older than the
// service (10.15). Run and ResolveLocale run on the speech-to-text queue's worker, ListLanguages
// on the main thread under a progress task.
class SpeechToText {
 public:
  static constexpr int kMinimumMajorVersion = 10;
  static constexpr int kMinimumMinorVersion = 15;
  static constexpr char kDefaultLocale[] = "en-US";
  static constexpr char kDefaultLanguage[] = "English (United States)";
  static constexpr char kSection[] = "SpeechToText";

  // Whether the system offers speech recognition at all.
  static bool IsSystemSupported();
  // The component's class (speech_component.h).
  [[nodiscard]] static int LoadComponent(LWaitInterface* progress, SpeechComponent* component);
  // Fills pull-down `pullDownId` of `page` with the display names of the offered locales, sorted
  // without regard to case, and selects the stored value of section/key (by default the name of
  // "en-US").
  [[nodiscard]] static int ListLanguages(LWaitInterface* progress,
                                         LMacWindow* page,
                                         int pullDownId,
                                         const char* section,
                                         const char* key);
  // The identifier of the offered locale whose display name is `language` into `*identifier`;
  // "en-US" when none is (also when nothing is offered). 0, or the component's 1 or 2 (with
  // "en-US").
  [[nodiscard]] static int ResolveLocale(LWaitInterface* progress,
                                         const char* language,
                                         std::string* identifier);
  // Recognises the job's audio into its text.
  [[nodiscard]] static int Run(LWaitInterface* progress, SpeechRecognitionJob* job);
  [[nodiscard]] static int RecognizeFile(LWaitInterface* progress, SpeechRecognitionJob* job);

  // The display name of a locale identifier: ours, or the identifier itself.
  static std::string DisplayName(const std::string& identifier);
};
