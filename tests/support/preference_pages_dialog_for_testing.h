#pragma once

#include <string>
#include <vector>

#include "app/mainwindow/dialog/main_dialog.h"
#include "platform/appkit/scripted_answers.h"

namespace tarvel::test {

// The main window with its preferences sheet replaced: the pages it was asked to open, in order.
class PreferencePagesDialog : public MainDialog {
 public:
  int OpenPreferences(int page, int) override {
    preferencePages.push_back(page);
    return 0;
  }
  std::vector<int> preferencePages;
};

// The alerts shown since the last call as "<caption>|<text>", taken (the scripted answers are
// cleared).
inline std::vector<std::string> TakeAlertTexts() {
  std::vector<std::string> texts;
  for (const appkit::AlertRecord& alert : appkit::ScriptedAnswers::Get().Alerts())
    texts.push_back(alert.messageText + "|" + alert.informativeText);
  appkit::ScriptedAnswers::Get().Clear();
  return texts;
}

}  // namespace tarvel::test
