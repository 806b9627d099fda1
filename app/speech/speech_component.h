#pragma once

#include <memory>

#include "platform/speech/speech_recognizer.h"

class ScopedRestore;

class LWaitInterface;

// The speech component "macspeechrecognizer3": a library of ours that provides the speech service
// (platform/speech). Loading it (SpeechToText::LoadComponent) gives its class object, shared: the
// library stays loaded while any copy of the class or any recogniser made through
// CreateHeldRecognizer lives, since their code is in it. Any thread.

inline constexpr char kSpeechComponentName[] = "macspeechrecognizer3";

using SpeechComponent = std::shared_ptr<speech::RecognizerClass>;

// Deletes a recogniser, then lets go of the component that holds its code.
struct HeldRecognizerDeleter {
  SpeechComponent component;
  void operator()(speech::Recognizer* recognizer) const { delete recognizer; }
};
using HeldRecognizer = std::unique_ptr<speech::Recognizer, HeldRecognizerDeleter>;

// A recogniser of the component for the locale; null when it makes none.
HeldRecognizer CreateHeldRecognizer(const SpeechComponent& component, const char* localeIdentifier);

// Makes SpeechToText::LoadComponent give `recognizerClass` (not owned) instead of loading the
// library, until the returned restorer puts back what was there before.
ScopedRestore SetSpeechComponentForTesting(speech::RecognizerClass* recognizerClass);
