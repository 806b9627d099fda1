/*
 * Turns the installed speech library into a shared class object, and makes recognisers from it
 * that keep the library loaded. LoadComponent goes through support check, cancel check, install,
 * open and symbol lookup, and stops at the first step that fails. A class set for testing is taken
 * before the install step, so no library is touched then. That class sits in one atomic global,
 * which the loader reads and the test setter swaps.
 */
#include "app/speech/speech_component.h"

#include <atomic>

#include "app/speech/speech_to_text.h"
#include "core/components/codec_components.h"
#include "core/components/component_install.h"
#include "core/files/file_system.h"
#include "core/threads/wait_interface.h"
#include "platform/result/operation_result.h"
#include "platform/testing/scoped_restore.h"

namespace {

// The class a test put in place of the library's; null: the library.
std::atomic<speech::RecognizerClass*> g_speechComponentForTesting{nullptr};

int FailComponentLoad(LWaitInterface* progress, const char* message) {
  progress->ReportMessage(message);
  return kResultFailed;
}

}  // namespace

HeldRecognizer CreateHeldRecognizer(const SpeechComponent& component,
                                    const char* localeIdentifier) {
  if (!component)
    return HeldRecognizer(nullptr, HeldRecognizerDeleter{});
  // Ownership moves from the pointer that Create returned to one whose deleter carries a copy of
  // the component. If Create gave null, the result is empty and the deleter is never called.
  return HeldRecognizer(component->Create(localeIdentifier).release(),
                        HeldRecognizerDeleter{component});
}

int SpeechToText::LoadComponent(LWaitInterface* progress, SpeechComponent* component) {
  // Cleared first, so that every early return leaves the caller with null and not with a component
  // from an earlier load.
  component->reset();
  if (!SpeechToText::IsSystemSupported())
    return kResultFailed;
  if (progress->IsCancelled())
    return kResultCancelled;
  if (speech::RecognizerClass* forTesting = g_speechComponentForTesting.load()) {
    // Not owned: the test keeps it.
    *component = SpeechComponent(forTesting, [](speech::RecognizerClass*) {});
    return kResultDone;
  }
  char path[kPathSize];
  if (!EnsureComponentInstalled(progress, kSpeechComponentName, path))
    return FailComponentLoad(progress, "Speech recognition component cannot be downloaded.");
  if (!FileExists(path))
    return FailComponentLoad(progress, "Speech recognition component does not exist.");
  auto library = std::make_shared<ComponentLibrary>();
  if (!library->Open(path))
    return FailComponentLoad(progress, "Failed to load speech recognition component.");
  auto classFunction = reinterpret_cast<speech::RecognizerClassFunction>(
      library->Find(speech::kRecognizerClassSymbol));
  // A missing symbol and a function that returns null end in the same failure.
  speech::RecognizerClass* recognizerClass = classFunction ? classFunction() : nullptr;
  if (!recognizerClass)
    return FailComponentLoad(progress, "Failed to load speech recognition component class.");
  // The class shares ownership of the library: unloading it would take the class's code away.
  *component = SpeechComponent(library, recognizerClass);
  return kResultDone;
}

ScopedRestore SetSpeechComponentForTesting(speech::RecognizerClass* recognizerClass) {
  // Restorers of nested calls must run in reverse order: after setting A and then B, B's puts A
  // back and A's puts null back.
  speech::RecognizerClass* before = g_speechComponentForTesting.exchange(recognizerClass);
  return ScopedRestore([before] { g_speechComponentForTesting.store(before); });
}
