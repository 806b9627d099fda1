/*
 * Adds the open panel's choice flags to the save panel's record, and accepts all chosen paths when
 * multiple selection is on, otherwise deferring to the base.
 */
#include "platform/appkit/open_panel.h"

namespace appkit {

void OpenPanel::FillRecord(FilePanelRecord& record) const {
  SavePanel::FillRecord(record);
  record.canChooseFiles = canChooseFiles_;
  record.canChooseDirectories = canChooseDirectories_;
  record.allowsMultipleSelection = allowsMultiple_;
}

std::vector<std::string> OpenPanel::AcceptPaths(const std::vector<std::string>& chosen) const {
  if (allowsMultiple_)
    return chosen;
  return SavePanel::AcceptPaths(chosen);
}

}  // namespace appkit
