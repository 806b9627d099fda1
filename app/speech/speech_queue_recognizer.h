#pragma once

#include "dictation/queue/speech_recognizer.h"

// The speech-to-text queue's recogniser: speech to text through the speech component
// (SpeechToText). Installed for the queue's worker when the main window starts its workers.
class SpeechToTextQueueRecognizer : public SpeechRecognizer {
 public:
  static SpeechToTextQueueRecognizer& Instance();

  int ResolveLocale(LWaitInterface* wait, const char* language, char* locale) override;
  // Runs a SpeechRecognitionJob over the WAV file in the request's locale.
  int Run(LWaitInterface* wait,
          const SpeechRequest& request,
          const char* wavPath,
          char* text,
          size_t size) override;
};
