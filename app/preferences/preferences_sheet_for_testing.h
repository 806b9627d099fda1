#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/preferences/preferences_window.h"
#include "core/settings/settings_registry.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/sheets/property_sheet.h"
#include "gui/sheets/property_tab_view.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/shown_bubble_tip_for_testing.h"

namespace tarvel::test {

// Runs the preferences at `startPage` and `action` with the sheet once its modal run has started;
// the action ends the run (PressOk, PressCancel). The sheet's result.
inline bool RunPreferences(int startPage,
                           const std::function<void(LPropertySheet&)>& action,
                           LInpDevManager* controllers = nullptr,
                           bool startWizard = false) {
  DuringNextModal([&action](LMacWindow& window) {
    auto& sheet = static_cast<LPropertySheet&>(static_cast<LWindow&>(window));
    action(sheet);
    // A test whose sheet stayed open by mistake fails instead of waiting for ever.
    if (!sheet.closing) {
      ADD_FAILURE() << "the sheet was left open";
      SendCommandToWindow(&sheet, kCommandCancel);
    }
  });
  return ShowPreferences(nullptr, controllers, startPage, startWizard);
}

// The page at the tab index, selected first when `select` is set.
template <typename Page>
Page& PreferencesPageAt(LPropertySheet& sheet, int index, bool select = false) {
  if (select)
    sheet.tabView()->selectTab(index);
  return *static_cast<Page*>(sheet.tabView()->PageAtIndex(index));
}

// Presses OK; true when the sheet accepted (it is closing), false when it stays open.
inline bool PressOk(LPropertySheet& sheet) {
  SendCommandToWindow(&sheet, kCommandOk);
  return sheet.closing;
}

inline void PressCancel(LPropertySheet& sheet) {
  SendCommandToWindow(&sheet, kCommandCancel);
}

// The bubble tip a page shows and the id of the control it points at (0 when none).
struct PageBubble {
  std::string text;
  int controlId = 0;
  bool operator==(const PageBubble&) const = default;
};
inline PageBubble ShownPageBubble(LMacWindow& page) {
  PageBubble bubble{ShownBubbleTipText(page), 0};
  if (!bubble.text.empty() && page.bubbleTip.ownerView)
    bubble.controlId = static_cast<int>(page.bubbleTip.ownerView->Tag());
  return bubble;
}
inline std::ostream& operator<<(std::ostream& out, const PageBubble& bubble) {
  return out << '"' << bubble.text << "\" at " << bubble.controlId;
}

// The item title of a pull-down's selection.
inline std::string SelectedPullDownTitle(LWindow& page, int id) {
  char title[260];
  GetPullDownItemTitle(&page, id, GetPullDownSelection(&page, id), title);
  return title;
}

// A "Settings" value; "<none>" when it is not stored.
inline std::string PreferencesSetting(const char* name) {
  char value[SettingsRegistry::kValueSize];
  if (!SettingsRegistry::GetUserString("Settings", name, "<none>", value))
    return "<none>";
  return value;
}
inline void SetPreferencesSetting(const char* name, const char* value) {
  SettingsRegistry::SetUserString("Settings", name, value);
}

// Clears the scripted answers and records before and after a test, and shows real bubble tips.
class PreferencesTestBase : public ::testing::Test {
 protected:
  void SetUp() override { appkit::ScriptedAnswers::Get().Clear(); }
  void TearDown() override { appkit::ScriptedAnswers::Get().Clear(); }

  ScopedBubbleTipsForTesting bubbleTips_;
};

}  // namespace tarvel::test
