// The name of a dictation edited in place in the main window's list (column 0 of the selected
// row): stored in the dictation's record.

#include <string>

#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "core/files/file_system.h"
#include "core/files/path.h"
#include "dictation/record/dictation.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "platform/appkit/window.h"

namespace {

// The text without the blanks around it.
std::string TrimBlanks(const char* text) {
  const std::string all = text ? text : "";
  constexpr char kBlanks[] = " \t\r\n";
  const size_t first = all.find_first_not_of(kBlanks);
  if (first == std::string::npos)
    return {};
  return all.substr(first, all.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

void MainDialog::OnEndEdit(int controlId, const char* text) {
  if (controlId != kDictationListId)
    return;
  // An edit that ends because another window took the keys is not a rename.
  appkit::Window* native = window.get();
  Dictation* record = selectedDictation;
  if (!native || !native->IsKeyWindow() || !record || !FileExists(record->path))
    return;
  const int row = FindRowOfDictation(record);
  if (row < 0)
    return;
  // A name of nothing but blanks keeps the stored one: the cell, which shows what was typed while
  // the edit ran, is given it back.
  std::string name = TrimBlanks(text);
  if (name.empty()) {
    char stored[kPathSize] = {};
    record->GetString(Dictation::kFileSection, "name", "", stored);
    name = stored;
  }
  record->WriteString(Dictation::kFileSection, "name", name.c_str());
  record->modified = 1;
  ListSetItemText(this, kDictationListId, row, kNameColumn, name.c_str());
}
