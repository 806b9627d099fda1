#include "dictation/queue/speech_recognizer.h"

#include <atomic>

namespace {

// Speech to text is not available: no language is known and nothing is recognised.
class UnavailableRecognizer : public SpeechRecognizer {
 public:
  int ResolveLocale(LWaitInterface*, const char*, char*) override { return 2; }
  int Run(LWaitInterface*, const SpeechRequest&, const char*, char* text, size_t size) override {
    if (size > 0)
      text[0] = '\0';
    return 2;
  }
};

UnavailableRecognizer unavailable;
std::atomic<SpeechRecognizer*> installed{nullptr};

}  // namespace

SpeechRecognizer& SpeechRecognizer::Current() {
  SpeechRecognizer* recognizer = installed.load();
  return recognizer ? *recognizer : unavailable;
}

void SpeechRecognizer::Install(SpeechRecognizer* recognizer) {
  installed.store(recognizer);
}
