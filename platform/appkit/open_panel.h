#pragma once

#include <string>
#include <vector>

#include "platform/appkit/save_panel.h"

namespace appkit {

// The panel that asks for files or folders to open: a save panel's texts and types plus what may
// be chosen and how many. Answered and recorded like SavePanel. Main thread.
class OpenPanel : public SavePanel {
 public:
  OpenPanel() = default;
  const char* ClassName() const override { return "OpenPanel"; }

  bool CanChooseFiles() const { return canChooseFiles_; }
  void SetCanChooseFiles(bool can) { canChooseFiles_ = can; }
  bool CanChooseDirectories() const { return canChooseDirectories_; }
  void SetCanChooseDirectories(bool can) { canChooseDirectories_ = can; }
  bool AllowsMultipleSelection() const { return allowsMultiple_; }
  void SetAllowsMultipleSelection(bool allows) { allowsMultiple_ = allows; }

  // Every chosen path, in order.
  const std::vector<std::string>& Paths() const { return paths_; }

 protected:
  bool IsOpenPanel() const override { return true; }
  void FillRecord(FilePanelRecord& record) const override;
  std::vector<std::string> AcceptPaths(const std::vector<std::string>& chosen) const override;

 private:
  bool canChooseFiles_ = true;
  bool canChooseDirectories_ = false;
  bool allowsMultiple_ = false;
};

}  // namespace appkit
