/*
 * Shows a three-page property sheet for one receive source and turns its confirmation into
 * settings. ShowIncomingSourceDialog loads a record on its stack, gives each page the section name
 * and a pointer to that record, and saves the record only after the sheet was confirmed. The
 * method page leaves the record to the option pages, while the other two read the settings in
 * OnInit and write them from CanOK. The file types page also depends on the record: its method
 * decides whether the list is shown and whether a type must be checked.
 */
#include "app/preferences/incoming_source_dialog.h"

#include <strings.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/preferences/incoming_source.h"
#include "app/preferences/preferences_page.h"
#include "dictation/record/store_settings.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/byid/list_view_sorter.h"
#include "gui/sheets/property_sheet.h"
#include "gui/window/dialog_gen_data.h"
#include "gui/window/window_content_view.h"
#include "transfer/intake/intake_thread.h"

namespace {

constexpr char kSourceHelpTopic[] = "optionsinprop";

// Receive Method page: the area the option pages take.
constexpr int kMethodAreaId = 27600;
constexpr int kMethodAreaX = 18;
constexpr int kMethodAreaY = 14;
// On the 684 by 472 page this leaves 684 - 18 - 648 = 18 at the right and 472 - 14 - 446 = 12
// below.
constexpr int kMethodAreaWidth = 648;
constexpr int kMethodAreaHeight = 446;
// The option pages sit inside the area by these margins (character widths, line heights).
constexpr double kMethodAreaSideChars = 2;
constexpr double kMethodAreaEdgeLines = 0.94;

// Loading Mode page.
constexpr int kOneAtATimeId = 28601;
constexpr int kAllFilesId = 28603;
constexpr int kAutomaticId = 28604;
// The up-down input takes two ids, this one and 28606 for its text field, so 28606 must not go to
// another control.
constexpr int kIntervalId = 28605;
constexpr int kIntervalLabelId = 28607;
constexpr int kLowestInterval = 1;
constexpr int kHighestInterval = 60;
constexpr int kLoadOneAtATime = 0;
constexpr int kLoadAllFiles = 1;
constexpr int kLoadAutomatically = 2;

// File Types page.
constexpr int kSourceTypesListId = 29602;
constexpr int kCheckAllTypesId = 29604;
constexpr int kUncheckAllTypesId = 29605;
constexpr int kServerTypesNoteId = 29607;
// Counted from zero; it must stay the position of "Extension" in kColumns, as OnInit fills this
// column and CanOK reads it back.
constexpr int kSourceExtensionColumn = 2;

// The sheet's pages share the section and the record.
struct SourcePageContext {
  // Each page gets its own copy of the name but shares the record, which therefore has to outlive
  // the pages.
  std::string section;
  IncomingSource* record;
};

class ReceiveMethodPage : public PreferencesPage {
 public:
  explicit ReceiveMethodPage(const SourcePageContext& context)
      : PreferencesPage(kSourceHelpTopic), context_(context) {}

  // Static because the sheet's template table takes its address as a plain function; the page's
  // own state is not used here.
  static void CreateControls(LWindow* window, intptr_t, intptr_t, intptr_t) {
    CreateStaticText(window, kMethodAreaId, "", LStaticTextFormat{}, kMethodAreaX, kMethodAreaY,
                     kMethodAreaWidth, kMethodAreaHeight);
  }

  void OnInit() override {
    // The area control only marks the place. The option pages are built as children of this page
    // inside the same rectangle, so the marker is hidden.
    ShowControl(this, kMethodAreaId, false);
    // Adding 0.5 before the cast rounds to the nearest point: with a line height of 16, 0.94 * 16
    // = 15.04 gives 15. Both margins are taken off twice below, once for each side.
    const int side = static_cast<int>(kMethodAreaSideChars * charWidthPoints + 0.5);
    const int edge = static_cast<int>(kMethodAreaEdgeLines * charHeightPoints + 0.5);
    pages_ = MakeReceiveMethodPages(this, context_.section.c_str(), context_.record);
    pages_->Create(this, kMethodAreaX + side, kMethodAreaY + edge, kMethodAreaWidth - 2 * side,
                   kMethodAreaHeight - 2 * edge);
  }

  void OnDestroy() override {
    // Destroy runs while the object and the page still exist; only then is the object freed and
    // the base class allowed to finish. The pointer is null if OnInit never ran.
    if (pages_)
      pages_->Destroy();
    pages_.reset();
    PreferencesPage::OnDestroy();
  }

  // Without option pages the answer is no, so the sheet can't be confirmed with a method nobody
  // checked.
  bool CanOK() override { return pages_ && pages_->Validate(); }

 private:
  SourcePageContext context_;
  std::unique_ptr<ReceiveMethodPages> pages_;
};

class LoadingModePage : public PreferencesPage {
 public:
  explicit LoadingModePage(const SourcePageContext& context)
      : PreferencesPage(kSourceHelpTopic), context_(context) {}

  static void CreateControls(LWindow* window, intptr_t, intptr_t, intptr_t) {
    CreateGroupBox(window, 28600, "Loading mode", 0, 18, 14, 648, 136);
    CreateRadioGroup(window);
    CreateRadioButton(window, kOneAtATimeId, "Manual - One at a time", 30, 40, 400, 21);
    CreateRadioButton(window, kAllFilesId, "Manual - All files", 30, 66, 400, 21);
    CreateRadioButton(window, kAutomaticId, "Automatic - All files", 30, 92, 400, 21);
    CreateStaticText(window, kIntervalLabelId, "Check interval (min):", LStaticTextFormat{}, 60,
                     120, 200, 21);
    CreateUpDownInput(window, kIntervalId, LEditFlags{}, 270, 118, 100);
  }

  void OnInit() override {
    const char* section = context_.section.c_str();
    const int mode = SettingsRegistry::GetUserInt(section, kIncomingLoadModeName, -1);
    SetButtonCheck(this, kOneAtATimeId, mode == kLoadOneAtATime);
    SetButtonCheck(this, kAllFilesId, mode == kLoadAllFiles);
    // Automatic is the fallback: a missing mode (-1) or an unknown one such as 7 checks this
    // button, so one of the three is checked at opening.
    SetButtonCheck(this, kAutomaticId, mode != kLoadOneAtATime && mode != kLoadAllFiles);
    LoadUpDown(kIntervalId, kLowestInterval, kHighestInterval, 1,
               SettingsRegistry::GetUserInt(section, kIncomingCheckIntervalName,
                                            kIncomingDefaultCheckInterval));
  }

  void UpdateUI() override {
    const bool automatic = IsButtonChecked(this, kAutomaticId);
    // The text field, kIntervalId + 1, has to be switched along with the input, or it would still
    // accept typing in the manual modes.
    for (int id : {kIntervalId, kIntervalId + 1, kIntervalLabelId})
      EnableControl(this, id, automatic);
  }

  bool CanOK() override {
    // -1 means that no button is checked, which the test below refuses; the three modes start at
    // 0.
    int mode = -1;
    if (IsButtonChecked(this, kOneAtATimeId))
      mode = kLoadOneAtATime;
    else if (IsButtonChecked(this, kAllFilesId))
      mode = kLoadAllFiles;
    else if (IsButtonChecked(this, kAutomaticId))
      mode = kLoadAutomatically;
    if (mode < 0)
      return Refuse(kOneAtATimeId, "Please select the loading mode.");
    const char* section = context_.section.c_str();
    WriteSourceInt(section, kIncomingLoadModeName, mode);
    int interval = 0;
    // The interval is checked and stored in the manual modes too. The message spells out the
    // limits, so it must change together with kLowestInterval and kHighestInterval.
    if (!CheckNumberField(kIntervalId, "Must be between 1 and 60 minutes", &interval, kIntervalId))
      return false;
    WriteSourceInt(section, kIncomingCheckIntervalName, interval);
    return true;
  }

 private:
  static void WriteSourceInt(const char* section, const char* name, int value) {
    // Room enough for any 32-bit int: "-2147483648" takes 11 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    SettingsRegistry::SetUserString(section, name, text);
  }

  SourcePageContext context_;
};

class SourceFileTypesPage : public PreferencesPage {
 public:
  explicit SourceFileTypesPage(const SourcePageContext& context)
      : PreferencesPage(kSourceHelpTopic), context_(context) {}

  static void CreateControls(LWindow* window, intptr_t, intptr_t, intptr_t) {
    CreateGroupBox(window, 29600, "File types", 0, 18, 14, 648, 440);
    CreateListView(window, kSourceTypesListId, LListFlags{}, 30, 40, 624, 370);
    CreatePushButton(window, kCheckAllTypesId, "Check all", 30, 420, 140, 21);
    CreatePushButton(window, kUncheckAllTypesId, "Uncheck all", 180, 420, 140, 21);
    // Starts at the same corner as the list, so only one of the two may be visible; UpdateUI
    // switches between them.
    CreateStaticText(window, kServerTypesNoteId,
                     "There is no need to set file types when using the Velmora receive method.",
                     LStaticTextFormat{}, 30, 40, 624, 42);
  }

  void OnInit() override {
    static const LVColDynamicGlobal kColumns[] = {{"File type", 12, 0, false},
                                                  {"Media type", 20, 0, true},
                                                  {"Extension", 8, 0, false},
                                                  {nullptr, -1, 0, false}};
    CreateListWithColumns(this, kSourceTypesListId, kColumns, nullptr, nullptr, nullptr);
    ListSetCheckboxColumn(this, kSourceTypesListId);
    // Hidden from the user but still filled, because the extension is what links a row to its type
    // once the rows are sorted.
    ListShowColumn(this, kSourceTypesListId, kSourceExtensionColumn, false);
    const StoreSettings& store = StoreSettings::Instance();
    // The enabled extensions of the section. An older section that has only the "FileTypes" value
    // is understood here as well, so its types open checked.
    const std::vector<std::string> enabled =
        IntakeThread::BuildFileTypeFilter(store, context_.section.c_str());
    for (const StoreFileType& type : store.fileTypes) {
      const int row = ListAddRow(this, kSourceTypesListId, type.name, -1, 0);
      ListSetItemText(this, kSourceTypesListId, row, 1,
                      type.kind == kFileKindVideo ? "Video" : "Audio");
      ListSetItemText(this, kSourceTypesListId, row, kSourceExtensionColumn, type.extension);
      bool checked = false;
      for (const std::string& extension : enabled)
        checked = checked || strcasecmp(extension.c_str(), type.extension) == 0;
      ListSetRowChecked(this, kSourceTypesListId, row, checked);
    }
    // Sorting waits until the rows have their text. From here on a row number is no longer an
    // index into store.fileTypes.
    ListSetSorter(this, kSourceTypesListId, &sorter_);
    ListSortRows(this, kSourceTypesListId, &sorter_);
    ListAdjustColumns(this, kSourceTypesListId, kColumns);
  }

  void OnDestroy() override {
    // The list was given the address of sorter_, a member of this page, so it is released while
    // the page is still alive.
    ListReleaseManager(this, kSourceTypesListId);
    PreferencesPage::OnDestroy();
  }

  void UpdateUI() override {
    // Read anew at each update, since the method can change on another page while the sheet is
    // open.
    const bool server = context_.record->method == kReceiveFromServer;
    for (int id : {kSourceTypesListId, kCheckAllTypesId, kUncheckAllTypesId})
      ShowControl(this, id, !server);
    ShowControl(this, kServerTypesNoteId, server);
  }

  void OnCommand(uint32_t command, uint64_t extraDetail) override {
    if (command == kCheckAllTypesId || command == kUncheckAllTypesId) {
      for (int row = 0; row < ListGetRowCount(this, kSourceTypesListId); ++row)
        ListSetRowChecked(this, kSourceTypesListId, row, command == kCheckAllTypesId);
      return;
    }
    PreferencesPage::OnCommand(command, extraDetail);
  }

  bool CanOK() override {
    const StoreSettings& store = StoreSettings::Instance();
    const char* section = context_.section.c_str();
    std::vector<std::string> chosen;
    // With the server method `chosen` stays empty and nothing is refused, so the save below writes
    // "0" for every type.
    if (context_.record->method != kReceiveFromServer) {
      for (int row = 0; row < ListGetRowCount(this, kSourceTypesListId); ++row) {
        if (!ListIsRowChecked(this, kSourceTypesListId, row))
          continue;
        std::string extension;
        ListGetItemTextAt(this, kSourceTypesListId, row, kSourceExtensionColumn, &extension);
        // The table's own spelling of the extension is stored, and a row whose extension is not in
        // the table is skipped.
        if (const StoreFileType* type = store.FindType(extension.c_str()))
          chosen.emplace_back(type->extension);
      }
      // Refusing comes before saving, so the stored types stay as they were.
      if (chosen.empty())
        return Refuse(kSourceTypesListId, "At least one file type must be enabled");
    }
    SaveIncomingFileTypes(store, section, chosen);
    return true;
  }

 private:
  SourcePageContext context_;
  LListViewSorter sorter_;
};

// A page of the sheet: its template and the page object.
struct SourcePageTemplate {
  const char* title;
  uint32_t width;
  uint32_t height;
  LDialogGenData::InitFunction init;
};

}  // namespace

bool ShowIncomingSourceDialog(LWindow* owner, const char* section) {
  // Declared before the pages that point to it, so it is destroyed after them.
  IncomingSource record;
  record.Load(section);
  const SourcePageContext context{section, &record};
  ReceiveMethodPage method(context);
  LoadingModePage loading(context);
  SourceFileTypesPage fileTypes(context);
  // The sheet goes before its pages.
  LPropertySheet sheet;
  // Must keep the order of `pages` below, because the loop pairs the two arrays by index.
  const SourcePageTemplate templates[] = {
      {"Receive Method", 684, 472, &ReceiveMethodPage::CreateControls},
      {"Loading Mode", 684, 164, &LoadingModePage::CreateControls},
      {"File Types", 684, 468, &SourceFileTypesPage::CreateControls},
  };
  PreferencesPage* const pages[] = {&method, &loading, &fileTypes};
  for (size_t i = 0; i < std::size(pages); ++i) {
    pages[i]->owningSheet = &sheet;
    LDialogGenData data;
    data.Set(templates[i].title, templates[i].width, templates[i].height, templates[i].init, 0);
    sheet.AddPage(pages[i], data, nullptr);
    pages[i]->visited = i == 0;
  }
  // Create returns when the sheet is over. On false the record is dropped, and the stored method,
  // FTP and folder values remain unchanged.
  if (!sheet.Create(owner ? owner->GetView() : nullptr, "Incoming Source Properties", 0))
    return false;
  record.Save(section);
  return true;
}
