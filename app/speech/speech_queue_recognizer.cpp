/*
 * Adapts speech to text to the queue's interface, which passes plain character buffers and result
 * codes. Each run builds its own job, and the shared instance has no fields of its own here. Both
 * methods turn strings into bounded buffers, but an oversized locale is refused while an oversized
 * transcript is cut.
 */
#include "app/speech/speech_queue_recognizer.h"

#include <algorithm>
#include <string>

#include "app/speech/speech_recognition_job.h"
#include "app/speech/speech_to_text.h"
#include "core/text/short_string.h"
#include "platform/result/operation_result.h"

namespace {

// Copies `text` into `out` (`size` bytes), cut where needed before a whole UTF-8 character.
void CopySpeechText(const std::string& text, char* out, size_t size) {
  if (size == 0)
    return;
  size_t length = std::min(text.size(), size - 1);
  if (length < text.size()) {
    // text[length] is the first byte left out; if it continues a character, that character is
    // dropped whole. "né" takes three bytes, so with a size of 3 the length goes from 2 to 1 and
    // "n" remains.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
      --length;
  }
  text.copy(out, length);
  out[length] = '\0';
}

}  // namespace

SpeechToTextQueueRecognizer& SpeechToTextQueueRecognizer::Instance() {
  static SpeechToTextQueueRecognizer recognizer;
  return recognizer;
}

int SpeechToTextQueueRecognizer::ResolveLocale(LWaitInterface* wait,
                                               const char* language,
                                               char* locale) {
  std::string identifier;
  const int result = SpeechToText::ResolveLocale(wait, language, &identifier);
  if (result != kResultDone || identifier.size() >= kLocaleSize)
    return result == kResultCancelled ? kResultCancelled : kResultFailed;
  CopyBounded(locale, identifier.c_str(), kLocaleSize);
  return kResultDone;
}

int SpeechToTextQueueRecognizer::Run(LWaitInterface* wait,
                                     const SpeechRequest& request,
                                     const char* wavPath,
                                     char* text,
                                     size_t size) {
  // Leaves an empty string for the caller if the job can't be set up.
  CopySpeechText("", text, size);
  SpeechRecognitionJob job;
  if (!job.Set(wavPath, request.locale))
    return kResultFailed;
  const int result = job.Run(wait);
  std::string transcript;
  // Copied whatever the result is, so text collected before a cancel or failure still reaches the
  // caller.
  job.GetText(&transcript);
  CopySpeechText(transcript, text, size);
  return result;
}
