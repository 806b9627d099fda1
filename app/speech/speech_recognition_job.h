#pragma once

#include <string>

#include "audio/stream/sound_source.h"
#include "core/files/path.h"

class LWaitInterface;

// One dictation to turn into text: its WAV file (or, without a path, a source), the locale to
// recognise it in, and the transcript that speech to text collects. Made by the speech-to-text
// queue's worker for one queued job; used on that thread.
class SpeechRecognitionJob {
 public:
  SpeechRecognitionJob() = default;
  // `wavPath` and `localeIdentifier` must fit 260 bytes (false otherwise, with both left empty).
  [[nodiscard]] bool Set(const char* wavPath, const char* localeIdentifier);
  virtual ~SpeechRecognitionJob() = default;

  // Recognises the job (SpeechToText::Run): 0 done, 1 cancelled, 2 failed.
  [[nodiscard]] virtual int Run(LWaitInterface* progress);
  // Copies the transcript into `out`.
  virtual void GetText(std::string* out) const;
  // Timed text (words with their times) is not collected; nothing to do.
  virtual void OnTimedText() {}
  // Nothing to clear between runs; 0.
  virtual int Reset() { return 0; }

  char wavPath[kPathSize] = {};
  LSoundSource source;
  std::string text;
  char localeIdentifier[kPathSize] = {};
};
