/*
 * Runs the preferences sheet on the speech page over a scripted recognizer and checks both what
 * the page shows and what is stored afterwards. A test sets the recognizer's locales first, since
 * the page lists its languages when it is initialized. Inside the sheet's run a lambda copies the
 * controls into a SpeechPageState, changes some of them and presses a button. The checks after the
 * run use that copy and the "SpeechToText" settings.
 */
#include "app/preferences/speech_page.h"

#include <gtest/gtest.h>

#include <string>

#include "app/preferences/preferences_sheet_for_testing.h"
#include "app/speech/speech_component.h"
#include "platform/speech/scripted_recognizer.h"
#include "platform/system/os_version.h"
#include "platform/testing/scoped_restore.h"

namespace {

using namespace tarvel::test;

std::string SpeechSetting(const char* name) {
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString("SpeechToText", name, "<none>", value);
  return value;
}

// What the page shows.
struct SpeechPageState {
  bool enableChecked = false;
  bool enableEnabled = false;
  bool noEngineShown = false;
  bool languageEnabled = false;
  int languageCount = 0;
  std::string language;
};

SpeechPageState ReadSpeechPage(LWindow& page) {
  SpeechPageState state;
  state.enableChecked = IsButtonChecked(&page, SpeechToTextPage::kEnableId);
  state.enableEnabled = GetControlView(&page, SpeechToTextPage::kEnableId)->IsEnabled();
  state.noEngineShown = !GetControlView(&page, SpeechToTextPage::kNoEngineId)->IsHidden();
  state.languageEnabled = GetControlView(&page, SpeechToTextPage::kLanguageId)->IsEnabled();
  state.languageCount = GetPullDownItemCount(&page, SpeechToTextPage::kLanguageId);
  // With an empty list there is no selected title to ask for, so `language` stays empty.
  if (state.languageCount > 0)
    state.language = SelectedPullDownTitle(page, SpeechToTextPage::kLanguageId);
  return state;
}

class SpeechPageTest : public PreferencesTestBase {
 protected:
  // Declared before `component_`, so it is destroyed after it: the speech component is put back
  // while the recognizer it pointed to still exists.
  speech::ScriptedRecognizerClass scripted_;
  ScopedRestore component_ = SetSpeechComponentForTesting(&scripted_);
};

TEST_F(SpeechPageTest, WithoutAnEngineTheBoxIsOffAndDisabled) {
  // With "1" stored, an unchecked box can only come from the missing engine, not from the setting.
  SettingsRegistry::SetUserString("SpeechToText", "Enable", "1");
  struct Case {
    const char* name;
    bool olderSystem;
  };
  for (const Case c : {Case{"OS 10.14", true}, Case{"no language offered", false}}) {
    SCOPED_TRACE(c.name);
    // The older system does get a language offered, so the version alone must be what leaves the
    // page without an engine. The other case leaves the version as it is and empties the list.
    scripted_.locales =
        c.olderSystem ? std::vector<std::string>{"en-US"} : std::vector<std::string>{};
    // Lives to the end of the loop pass, so the version holds for the whole run of the sheet and
    // is put back before the next case.
    ScopedRestore version =
        c.olderSystem ? sys::SetOsVersionForTesting(10, 14, 0) : ScopedRestore();
    SpeechPageState state;
    EXPECT_TRUE(RunPreferences(kSpeechToTextPreferences, [&](LPropertySheet& sheet) {
      auto& page = PreferencesPageAt<LWindow>(sheet, kSpeechToTextPreferences);
      state = ReadSpeechPage(page);
      EXPECT_TRUE(PressOk(sheet));
    }));
    EXPECT_FALSE(state.enableChecked);
    EXPECT_FALSE(state.enableEnabled);
    EXPECT_TRUE(state.noEngineShown);
    EXPECT_FALSE(state.languageEnabled);
    EXPECT_EQ(state.languageCount, 0);
    EXPECT_EQ(SpeechSetting("Enable"), "1") << "the stored choice stays for a machine with one";
  }
}

TEST_F(SpeechPageTest, OkWritesTheLanguageAndTheSwitch) {
  scripted_.locales = {"en-US", "en-GB", "de-DE"};
  SettingsRegistry::SetUserString("SpeechToText", "Language", "English (United Kingdom)");
  SpeechPageState state;
  std::string titles;
  EXPECT_TRUE(RunPreferences(kSpeechToTextPreferences, [&](LPropertySheet& sheet) {
    auto& page = PreferencesPageAt<LWindow>(sheet, kSpeechToTextPreferences);
    state = ReadSpeechPage(page);
    // Joining the titles lets one comparison check their text, number and order. The order is by
    // title: "en-US" is the first locale given, but its title comes last.
    for (int i = 0; i < state.languageCount; ++i) {
      char title[260];
      GetPullDownItemTitle(&page, SpeechToTextPage::kLanguageId, i, title);
      titles += std::string(title) + "|";
    }
    // Item 2 is "English (United States)". The stored language is item 1, so OK has to write a
    // real change.
    SetButtonCheck(&page, SpeechToTextPage::kEnableId, true);
    ::SelectPullDownItem(&page, SpeechToTextPage::kLanguageId, 2);
    EXPECT_TRUE(PressOk(sheet));
  }));
  EXPECT_FALSE(state.enableChecked);
  EXPECT_TRUE(state.enableEnabled);
  EXPECT_FALSE(state.noEngineShown);
  EXPECT_FALSE(state.languageEnabled) << "the language follows the box";
  EXPECT_EQ(titles, "Deutsch (Deutschland)|English (United Kingdom)|English (United States)|");
  EXPECT_EQ(state.language, "English (United Kingdom)");
  EXPECT_EQ(SpeechSetting("Language"), "English (United States)");
  EXPECT_EQ(SpeechSetting("Enable"), "1");

  // Stored "1": the box is checked and the language on; unchecking writes "0" and keeps the
  // language.
  EXPECT_TRUE(RunPreferences(kSpeechToTextPreferences, [&](LPropertySheet& sheet) {
    auto& page = PreferencesPageAt<LWindow>(sheet, kSpeechToTextPreferences);
    // Read before the box is unchecked, so the copy shows what the stored "1" alone produced.
    state = ReadSpeechPage(page);
    SetButtonCheck(&page, SpeechToTextPage::kEnableId, false);
    EXPECT_TRUE(PressOk(sheet));
  }));
  EXPECT_TRUE(state.enableChecked);
  EXPECT_TRUE(state.languageEnabled);
  EXPECT_EQ(state.language, "English (United States)");
  EXPECT_EQ(SpeechSetting("Enable"), "0");
  EXPECT_EQ(SpeechSetting("Language"), "English (United States)");
}

TEST_F(SpeechPageTest, NoSelectionIsAnInvalidEngine) {
  PageBubble bubble;
  EXPECT_TRUE(RunPreferences(kSpeechToTextPreferences, [&](LPropertySheet& sheet) {
                auto& page = PreferencesPageAt<LWindow>(sheet, kSpeechToTextPreferences);
                SetButtonCheck(&page, SpeechToTextPage::kEnableId, true);
                ::SelectPullDownItem(&page, SpeechToTextPage::kLanguageId, -1);
                // A refused OK leaves the sheet open. The bubble can therefore be read from the
                // live page, and Cancel is needed to end the run, which then returns false.
                EXPECT_FALSE(PressOk(sheet));
                bubble = ShownPageBubble(page);
                PressCancel(sheet);
              }) == false);
  EXPECT_EQ((PageBubble{"Invalid engine", SpeechToTextPage::kLanguageId}), bubble);
  EXPECT_EQ(SpeechSetting("Enable"), "<none>");
}

}  // namespace
