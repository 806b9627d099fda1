#pragma once

#include <map>
#include <memory>
#include <string>

#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/ini_file.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/byid/text_operations.h"
#include "gui/listview/list_view_manager.h"
#include "gui/window/window_content_view.h"
#include "platform/graphics/image.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/recording_main_window_shell_for_testing.h"

namespace tarvel::test {

// A shown main window with what its list part works on: the dictation list 1000 with its eleven
// columns and five row images, the notes pane 1015 and the status bar. Records are written as key
// files (and notes files) into the store's current folder, which is set up before.
class DictationListWindow {
 public:
  // `made`: a main window of a test's own class (a plain one when null).
  explicit DictationListWindow(std::unique_ptr<MainDialog> made = nullptr) {
    dialog = made ? std::move(made) : std::make_unique<MainDialog>();
    dialog->CreateNativeWindow();
    MainDialog* d = dialog.get();
    ListAttachSorter(d, d, kDictationListId);  // the window sorts its list by name
    runloop::Main().RunUntilIdle();
    // The program ships no row artwork, so set-up's images are empty: give the list five
    // distinct ones, so a row's image index can be read back.
    for (int i = 4; i >= 0; --i) {
      images_[i].image = std::make_shared<const gfx::Image>(gfx::Image::Create(8, 8));
      images_[i].next = i < 4 ? &images_[i + 1] : nullptr;
    }
    ListSetImages(d, kDictationListId, &images_[0]);
  }
  ~DictationListWindow() {
    dialog.reset();
    runloop::Main().RunUntilIdle();
  }

  // Writes "<current>/<8 digits>.dat" with [file] values (name unless given empty) and, when
  // `notes` is given, the notes file; returns the key file's path.
  std::string AddRecord(int number,
                        const std::map<std::string, std::string>& values,
                        const std::string* notes = nullptr) {
    char name[16];
    snprintf(name, sizeof name, "%.8d", number);
    std::string base = std::string(StoreSettings::Instance().currentFolder) + "/" + name;
    std::string text = "[file]\r\nloadcomplete=true\r\n";
    for (const auto& [key, value] : values)
      text += key + "=" + value + "\r\n";
    WriteText(base + ".dat", text);
    if (notes)
      WriteText(base + ".txt", *notes);
    return base + ".dat";
  }

  int RowCount() { return ListGetRowCount(dialog.get(), kDictationListId); }
  std::string Cell(int row, int column) {
    std::string text;
    ListGetItemTextAt(dialog.get(), kDictationListId, row, column, &text);
    return text;
  }
  // The row whose name column holds `name`; -1 when none.
  int RowNamed(const std::string& name) {
    for (int row = 0; row < RowCount(); ++row) {
      if (Cell(row, kNameColumn) == name)
        return row;
    }
    return -1;
  }
  LCocoaListViewManager* Manager() { return GetListManager(dialog.get(), kDictationListId); }
  std::string NotesPane() {
    std::string text;
    GetTextInputText(dialog.get(), kNotesPaneId, &text);
    return text;
  }
  // Selects exactly these rows, as a user's click would, and lets the window take the change
  // (the list reports it, and the window loads the selected dictation).
  void SelectRows(std::initializer_list<int> rows) {
    ListSelectOnly(dialog.get(), kDictationListId, -1);
    for (int row : rows)
      ListSelectRow(dialog.get(), kDictationListId, row, true);
    runloop::Main().RunUntilIdle();
  }

  RecordingMainWindowShell shell;
  std::unique_ptr<MainDialog> dialog;

 private:
  LOutlineViewImageListEntry images_[5];
};

}  // namespace tarvel::test
