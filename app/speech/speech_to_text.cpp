/*
 * Lists the languages a user can pick, turns a picked language back into a locale identifier, and
 * starts a recognition. Both language methods load the component first and hand back its result
 * unchanged when that fails. The choice is kept as a display name, so ListLanguages and
 * ResolveLocale must both go through DisplayName, or a stored choice would no longer match and
 * would resolve to the default.
 */
#include "app/speech/speech_to_text.h"

#include <strings.h>

#include <algorithm>
#include <vector>

#include "app/speech/speech_recognition_job.h"
#include "core/settings/settings_registry.h"
#include "gui/byid/control_access.h"
#include "gui/pulldown/pull_down_list.h"
#include "platform/result/operation_result.h"
#include "platform/speech/locale_names.h"
#include "platform/system/os_version.h"

bool SpeechToText::IsSystemSupported() {
  uint8_t major = 0, minor = 0, patch = 0;
  sys::GetOsVersion(&major, &minor, &patch);
  // The minor number counts only when the major is equal: 10.14 fails, 10.15 passes, and 11.0
  // passes although 0 is below 15.
  return major > kMinimumMajorVersion ||
         (major == kMinimumMajorVersion && minor >= kMinimumMinorVersion);
}

std::string SpeechToText::DisplayName(const std::string& identifier) {
  const char* name = speech::LocaleDisplayName(identifier.c_str());
  return name ? name : identifier;
}

int SpeechToText::ListLanguages(LWaitInterface* progress,
                                LMacWindow* page,
                                int pullDownId,
                                const char* section,
                                const char* key) {
  auto* list = static_cast<LCocoaPullDownListImpl*>(
      GetControlViewOfClass(page, pullDownId, "LCocoaPullDownListImpl"));
  // Emptied before the component loads, so a cancelled or failed load leaves no old entries
  // behind.
  if (list)
    list->deleteAllItems();
  SpeechComponent component;
  const int result = LoadComponent(progress, &component);
  if (result != kResultDone)
    return result;
  std::vector<std::string> names;
  bool offersDefault = false;
  for (const std::string& locale : component->GetSupportedLocales()) {
    names.push_back(DisplayName(locale));
    offersDefault = offersDefault || locale == kDefaultLocale;
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  });
  for (const std::string& name : names)
    AddPullDownItem(page, pullDownId, name.c_str(), 0);
  // If "en-US" is not offered, the fixed English name is still the fallback handed to the
  // settings.
  const std::string fallback = offersDefault ? DisplayName(kDefaultLocale) : kDefaultLanguage;
  char stored[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(section, key, fallback.c_str(), stored);
  if (list && !names.empty())
    list->selectWithTitle(stored);
  return kResultDone;
}

int SpeechToText::ResolveLocale(LWaitInterface* progress,
                                const char* language,
                                std::string* identifier) {
  *identifier = kDefaultLocale;
  SpeechComponent component;
  const int result = LoadComponent(progress, &component);
  if (result != kResultDone)
    return result;
  for (const std::string& locale : component->GetSupportedLocales()) {
    // A null language matches nothing and keeps the default written on entry.
    if (language && DisplayName(locale) == language) {
      *identifier = locale;
      break;
    }
  }
  return kResultDone;
}

int SpeechToText::Run(LWaitInterface* progress, SpeechRecognitionJob* job) {
  // Checked before RecognizeFile, so an old system fails with nothing loaded and nothing reported.
  if (!IsSystemSupported())
    return kResultFailed;
  return RecognizeFile(progress, job);
}
