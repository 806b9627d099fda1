/*
 * Gives the preferences pages their shared building blocks: labels and check boxes of one height,
 * bubble tips at a control, number checks and access to stored settings. A failed number check
 * runs through Refuse and ShowTip and comes back as false, which a page can hand straight on as
 * its own refusal. The settings helpers keep no copy of a value, so each call goes to
 * SettingsRegistry under kPreferencesSection.
 */
#include "app/preferences/preferences_page.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/settings/settings_registry.h"
#include "core/text/short_string.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/text_operations.h"
#include "gui/controls/button_impl.h"
#include "gui/messages/bubble_tips.h"
#include "gui/window/toolkit_services.h"
#include "gui/window/window_content_view.h"

namespace {

// The whole text as a base-10 integer (an optional sign, then digits only).
bool ParseWholeInteger(const char* text, long* value) {
  if (!*text)
    return false;
  // strtol reports overflow through errno but never clears it, so a stale error would refuse a
  // good number.
  errno = 0;
  char* end = nullptr;
  *value = std::strtol(text, &end, 10);
  // The end test rejects "12a"; the first-character test rejects " 12", because strtol skips
  // leading white space.
  return errno == 0 && end != text && *end == '\0' &&
         (*text == '-' || *text == '+' || (*text >= '0' && *text <= '9'));
}

}  // namespace

void AddPageLabel(LWindow* window, int id, const char* text, int x, int y, int width) {
  CreateStaticText(window, id, text, LStaticTextFormat{}, x, y, width, 21);
}

void AddPageCheckBox(LWindow* window, int id, const char* text, int x, int y, int width) {
  CreateButton(window, id, text, LButtonStyle{}, x, y, width, 21);
  if (LCocoaButtonImpl* box = AsButtonImpl(::GetControlView(window, id)))
    box->setTypeCheckBox();
}

void PreferencesPage::OnHelp(uint32_t /*command*/) {
  if (LWindowHelpService* help = LWindowHelpService::Installed())
    help->OpenHelpTopic(helpTopic_, GetView());
}

void PreferencesPage::ShowTip(int id, const char* message) {
  ::ShowBubbleTip(this, &bubbleTip, id, message);
}

bool PreferencesPage::Refuse(int id, const char* message) {
  ShowTip(id, message);  // which brings this page forward
  return false;
}

bool PreferencesPage::CheckNumberField(int id, const char* message, int* value, int tipId) {
  *value = GetUpDownValue(this, id);
  char text[260];
  // The field's id is one above the up-down's. Numbers are compared, not texts, so "+7" and "007"
  // both pass when the up-down holds 7.
  GetControlText(this, id + 1, text, sizeof text);
  long typed = 0;
  if (!ParseWholeInteger(text, &typed) || typed != *value)
    return Refuse(tipId ? tipId : id + 1, message);
  return true;
}

void PreferencesPage::LoadUpDown(int id, int minimum, int maximum, int step, int value) {
  // The range goes first so that the value is set under its new limits. minimum must not exceed
  // maximum, which std::clamp requires.
  SetUpDownRange(this, id, minimum, maximum, step);
  SetUpDownValue(this, id, std::clamp(value, minimum, maximum));
}

int PreferencesPage::ReadInt(const char* name, int defaultValue) {
  return SettingsRegistry::GetUserInt(kPreferencesSection, name, defaultValue);
}

void PreferencesPage::WriteInt(const char* name, int value) {
  SettingsRegistry::SetUserInt(kPreferencesSection, name, value);
}

void PreferencesPage::WriteText(const char* name, const char* value) {
  SettingsRegistry::SetUserString(kPreferencesSection, name, value);
}

bool PreferencesPage::ReadFlag(const char* name) {
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(kPreferencesSection, name, "", value);
  // Only the exact text "0" is off besides the empty one, so "00" and "no" count as on; an unset
  // name reads as "" and is off.
  return value[0] && !(value[0] == '0' && value[1] == '\0');
}

void PreferencesPage::ReadChooserFolder(const char* name,
                                        bool (*standardFolder)(char (&)[kPathSize]),
                                        char (&folder)[kPathSize]) {
  char stored[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(kPreferencesSection, name, "", stored);
  // A result of kPathSize or more means the stored path was cut to fit, so it is dropped like an
  // empty one.
  if (CopyBounded(folder, stored, kPathSize) >= kPathSize || !folder[0])
    (void)standardFolder(folder);  // none: the panel picks its own start
}
