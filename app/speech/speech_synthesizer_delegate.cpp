/*
 * Sets the signal when speech ends; a null signal is skipped.
 */
#include "app/speech/speech_synthesizer_delegate.h"

#include "core/threads/signal_object.h"

void LSpeechSynthesizerDelegate::SpeechSynthesizerDidFinishSpeaking(bool) {
  if (signal_)
    signal_->Set();
}
