/*
 * Checks and copies one dictation's input, passes the job itself to speech to text, and hands out
 * the text collected in it.
 */
#include "app/speech/speech_recognition_job.h"

#include <cstring>

#include "app/speech/speech_to_text.h"
#include "core/text/short_string.h"

bool SpeechRecognitionJob::Set(const char* path, const char* locale) {
  wavPath[0] = localeIdentifier[0] = '\0';
  // Equal length is refused too, since the terminator needs the last byte.
  if (!path || !locale || std::strlen(path) >= sizeof wavPath ||
      std::strlen(locale) >= sizeof localeIdentifier)
    return false;
  CopyBounded(wavPath, path, sizeof wavPath);
  CopyBounded(localeIdentifier, locale, sizeof localeIdentifier);
  return true;
}

int SpeechRecognitionJob::Run(LWaitInterface* progress) {
  return SpeechToText::Run(progress, this);
}

void SpeechRecognitionJob::GetText(std::string* out) const {
  *out = text;
}
