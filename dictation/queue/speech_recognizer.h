#pragma once

#include <cstddef>

class LWaitInterface;

// What a speech-to-text job asks of the recogniser.
struct SpeechRequest {
  int engine = 0;            // Settings "SpeechCommand"/"Engine"
  const char* speaker = "";  // "SpeechCommand"/"Speaker"
  int engineId = 0;          // "SpeechToText"/"EngineID"
  const char* locale = "";   // such as "en-US"
};

// The speech recogniser that the main window provides to the speech-to-text worker. Results 0
// done, 1 cancelled, 2 the system cannot. Called on the worker's thread.
class SpeechRecognizer {
 public:
  static constexpr size_t kLocaleSize = 64;

  // The locale of a language name such as "English (United States)" into `locale`
  // (kLocaleSize bytes): 0 found, 1 cancelled, 2 unknown (the caller keeps its default).
  [[nodiscard]] virtual int ResolveLocale(LWaitInterface* wait,
                                          const char* language,
                                          char* locale) = 0;
  // Recognises the speech of the WAV file into `text` (`size` bytes, always terminated).
  [[nodiscard]] virtual int Run(LWaitInterface* wait,
                                const SpeechRequest& request,
                                const char* wavPath,
                                char* text,
                                size_t size) = 0;

  // The installed recogniser; until one is installed, one that resolves nothing and cannot
  // recognise (result 2).
  static SpeechRecognizer& Current();
  // Installs `recognizer` (kept by the caller; null restores the default). Before the worker runs.
  static void Install(SpeechRecognizer* recognizer);

 protected:
  ~SpeechRecognizer() = default;
};
