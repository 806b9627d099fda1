/*
 * Builds the preferences sheet, runs it and reports whether the user accepted. The pages are
 * locals of ShowPreferences; the sheet takes each one with a template from kPageTemplates, joined
 * only by index, and then runs on the start page. The visited marks set just before the run decide
 * which pages take part in OK.
 */
#include "app/preferences/preferences_window.h"

#include <algorithm>

#include "app/mainwindow/dialog/main_dialog_parts.h"
#include "app/preferences/control_page.h"
#include "app/preferences/disk_usage_page.h"
#include "app/preferences/display_page.h"
#include "app/preferences/file_types_page.h"
#include "app/preferences/hot_keys_page.h"
#include "app/preferences/incoming_page.h"
#include "app/preferences/other_page.h"
#include "app/preferences/playback_page.h"
#include "app/preferences/speech_page.h"
#include "gui/sheets/property_sheet.h"
#include "gui/window/dialog_gen_data.h"
#include "gui/window/window_content_view.h"

namespace {

// A page template: tab title, size in points and the function that adds the page's controls.
struct PreferencesPageTemplate {
  const char* title;
  uint32_t width;
  uint32_t height;
  LDialogGenData::InitFunction init;
};

// Row i describes pages[i] in ShowPreferences and the tab with PreferencesPageIndex value i, so a
// change of order has to be made in all three places.
constexpr PreferencesPageTemplate kPageTemplates[kPreferencesPageCount] = {
    {"Playback", 684, 504, &PlaybackPage::CreateControls},
    {"Control", 684, 466, &ControlPage::CreateControls},
    {"Hot-Keys", 684, 496, &HotKeysPage::CreateControls},
    {"Incoming", 684, 597, &IncomingPage::CreateControls},
    {"File Types", 684, 182, &FileTypesPage::CreateControls},
    {"Speech to Text", 684, 176, &SpeechToTextPage::CreateControls},
    {"Disk Usage", 684, 222, &DiskUsagePage::CreateControls},
    {"Display", 684, 480, &DisplayPage::CreateControls},
    {"Other", 684, 596, &OtherPage::CreateControls},
};

}  // namespace

bool ShowPreferences(LWindow* owner, LInpDevManager* controllers, int startPage, bool startWizard) {
  PlaybackPage playback;
  // Without a manager the page gets a null controller side, and startWizard has no effect.
  ControlPage control(controllers ? controllers->MakeOptionsPage(startWizard) : nullptr);
  HotKeysPage hotKeys;
  IncomingPage incoming;
  FileTypesPage fileTypes;
  SpeechToTextPage speechToText;
  DiskUsagePage diskUsage;
  DisplayPage display;
  OtherPage other;
  // The sheet goes before its pages.
  LPropertySheet sheet;
  // hotKeys is listed only in the pages array below; another page derived from PreferencesPage
  // belongs in both arrays.
  PreferencesPage* const ownPages[] = {&playback,     &control,   &incoming, &fileTypes,
                                       &speechToText, &diskUsage, &display,  &other};
  for (PreferencesPage* page : ownPages)
    page->owningSheet = &sheet;
  LPropertyPage* const pages[kPreferencesPageCount] = {&playback,  &control,   &hotKeys,
                                                       &incoming,  &fileTypes, &speechToText,
                                                       &diskUsage, &display,   &other};

  for (int i = 0; i < kPreferencesPageCount; ++i) {
    const PreferencesPageTemplate& page = kPageTemplates[i];
    LDialogGenData data;
    data.Set(page.title, page.width, page.height, page.init, 0);
    sheet.AddPage(pages[i], data, nullptr);
  }
  // Only the pages the user opens are checked on OK: the first page, selected as it was added,
  // counts as opened only when the sheet starts on it.
  const int start = std::clamp(startPage, 0, kPreferencesPageCount - 1);
  // This overwrites the mark on each page, so it has to come after the last AddPage and before
  // Create. A startPage of 7 leaves only Display marked; 12 is clamped to 8, the Other page, and
  // -1 to 0.
  for (int i = 0; i < kPreferencesPageCount; ++i)
    pages[i]->visited = i == start;
  return sheet.Create(owner ? owner->GetView() : nullptr, "Tarvel Settings", start);
}
