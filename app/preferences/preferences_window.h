#pragma once

class LInpDevManager;
class LWindow;

// The pages of the preferences sheet, in tab order.
enum PreferencesPageIndex : int {
  kPlaybackPreferences = 0,
  kControlPreferences,
  kHotKeysPreferences,
  kIncomingPreferences,
  kFileTypesPreferences,
  kSpeechToTextPreferences,
  kDiskUsagePreferences,
  kDisplayPreferences,
  kOtherPreferences,
  kPreferencesPageCount
};

// Runs the preferences ("Tarvel Settings") modally over `owner` (may be null) with the page
// `startPage` selected (past the last: the last). The Control page gets its controller side from
// `controllers` (may be null), which starts the set-up wizard at once when `startWizard` is set.
// Accepting asks the pages the user opened, in tab order, to check and write their values; a
// page that refuses is selected with a bubble tip on the offending control, and the sheet stays
// open. The sheet and its pages are gone when this returns; true when the user accepted. Main
// thread only.
bool ShowPreferences(LWindow* owner, LInpDevManager* controllers, int startPage, bool startWizard);
