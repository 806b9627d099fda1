#pragma once

#include "app/preferences/preferences_page.h"

// A page of the sheet whose settings come later: its tab and size, and its help topic.
class EmptyPreferencesPage : public PreferencesPage {
 public:
  explicit EmptyPreferencesPage(const char* helpTopic) : PreferencesPage(helpTopic) {}
};
