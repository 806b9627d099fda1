#pragma once

#include <cstdint>

#include "app/preferences/preferences_page.h"

// The "Speech to Text" page: whether arriving dictations get a draft transcript, and in which of
// the languages the speech component offers. When no component offers any, the page says so,
// shows the box off and disabled, and keeps the stored choice. Main thread only.
class SpeechToTextPage : public PreferencesPage {
 public:
  static constexpr int kEnableId = 20602;
  static constexpr int kNoEngineId = 20605;
  static constexpr int kLanguageId = 20607;

  SpeechToTextPage() : PreferencesPage("optionsspeech") {}

  static void CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t unused);

  // Reads "Enable" and lists the languages under the "Speech to Text Engines" progress window.
  void OnInit() override;
  void UpdateUI() override;
  // Switched on, a language of the list must be selected. Without an engine nothing is written.
  bool CanOK() override;

  bool HasEngine() const { return hasEngine_; }

 private:
  bool hasEngine_ = false;
};
