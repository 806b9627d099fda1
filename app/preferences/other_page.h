#pragma once

#include <cstdint>

#include "app/preferences/preferences_page.h"
#include "gui/timers/timer_map.h"

// The "Other" page: the word-processor template documents (their list, the default one and
// whether dictations open one) and the way to the e-mail dispatch settings. When the main window
// sent the user here for templates ("WordTip"), a bubble tip explains what to set up. Main
// thread only.
class OtherPage : public PreferencesPage, public LTimerMap {
 public:
  OtherPage() : PreferencesPage("optionsother") {}

  static void CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t unused);

  void OnInit() override;
  void OnDestroy() override;
  void UpdateUI() override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  // With templates in use, a valid default template is needed.
  bool CanOK() override;
  // The template hint's timer.
  void OnTimer(int32_t id) override;

 private:
  // The list again from "WordCount", "Word%d" and "WordDefault".
  void FillList();
  void AddTemplates();
  void RemoveSelected();
  void SetSelectedAsDefault();
};
