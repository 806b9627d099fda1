#include "app/preferences/speech_page.h"

#include "app/speech/speech_to_text.h"
#include "core/settings/settings_registry.h"
#include "core/threads/progress_task.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"

namespace {

constexpr int kSpeechLanguageLabelId = 20608;
// The controls that follow the check box: the language's pull-down and label.
constexpr int kSpeechLanguageControls[] = {SpeechToTextPage::kLanguageId, kSpeechLanguageLabelId,
                                           20609};
constexpr char kSpeechEnableKey[] = "Enable";
constexpr char kSpeechLanguageKey[] = "Language";

// Lists the component's languages into the page's pull-down under a progress window.
class SpeechEnginesTask : public LProgressTask {
 public:
  explicit SpeechEnginesTask(LWindow* page) : LProgressTask("Speech to Text Engines"), page_(page) {
    // The languages go straight into the page's pull-down.
    SetOperationThread(OperationThread::kMain);
  }
  int Operation() override {
    return SpeechToText::ListLanguages(this, page_, SpeechToTextPage::kLanguageId,
                                       SpeechToText::kSection, kSpeechLanguageKey);
  }

 private:
  LWindow* page_;
};

}  // namespace

void SpeechToTextPage::CreateControls(LWindow* window, intptr_t, intptr_t, intptr_t) {
  CreateStaticText(window, 20600,
                   "Tarvel can use a speech to text engine to automatically create a draft "
                   "transcript when you receive a dictation.",
                   LStaticTextFormat{}, 18, 14, 648, 36);
  AddPageCheckBox(window, kEnableId, "Enable speech recognition", 18, 56, 400);
  CreateGroupBox(window, 20603, "Speech Recognition Options", 0, 18, 86, 648, 82);
  AddPageLabel(window, kNoEngineId, "No compatible speech recognition engine found", 30, 110, 600);
  AddPageLabel(window, kSpeechLanguageLabelId, "Language:", 30, 136, 100);
  CreatePullDownList(window, kLanguageId, 140, 134, 360, 24);
}

void SpeechToTextPage::OnInit() {
  // The engines are listed first: the page's update runs while their progress window stands, and
  // until they are known it shows the box off, which must not become the stored choice.
  SpeechEnginesTask task(this);
  hasEngine_ = task.RunModal(nullptr) == 0 && GetPullDownItemCount(this, kLanguageId) > 0;
  char enable[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(SpeechToText::kSection, kSpeechEnableKey, "", enable);
  SetButtonCheck(this, kEnableId, hasEngine_ && enable[0] && enable[0] != '0');
}

void SpeechToTextPage::UpdateUI() {
  if (!hasEngine_)
    SetButtonCheck(this, kEnableId, false);  // shown only: OK keeps the stored choice
  EnableControl(this, kEnableId, hasEngine_);
  ShowControl(this, kNoEngineId, !hasEngine_);
  EnableControl(this, kNoEngineId, !hasEngine_);
  const bool languageOn = hasEngine_ && IsButtonChecked(this, kEnableId);
  for (int id : kSpeechLanguageControls)
    EnableControl(this, id, languageOn);
}

bool SpeechToTextPage::CanOK() {
  // Without an engine the box cannot be changed: the choice stored stays for a machine that has
  // one again.
  if (!hasEngine_)
    return true;
  if (!IsButtonChecked(this, kEnableId)) {
    SettingsRegistry::SetUserString(SpeechToText::kSection, kSpeechEnableKey, "0");
    return true;
  }
  const int selection = ::GetPullDownSelection(this, kLanguageId);
  if (selection < 0 || selection >= GetPullDownItemCount(this, kLanguageId))
    return Refuse(kLanguageId, "Invalid engine");
  char title[260];
  GetPullDownItemTitle(this, kLanguageId, selection, title);
  SettingsRegistry::SetUserString(SpeechToText::kSection, kSpeechLanguageKey, title);
  SettingsRegistry::SetUserString(SpeechToText::kSection, kSpeechEnableKey, "1");
  return true;
}
