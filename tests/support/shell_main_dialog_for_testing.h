#pragma once

#include <string>
#include <vector>

#include "app/mainwindow/dialog/main_dialog.h"

namespace tarvel::test {

// A main window for the application shell's tests: its set-up makes no controls and starts no
// workers, it records the command-line requests and opened files that reach it and answers them
// with `answer`, and it refuses to close while `refuseQuit` is set.
class ShellMainDialog : public MainDialog {
 public:
  void OnInit() override {}
  int OnApiCommand(int count, const char* const* arguments, char* reply, size_t size) override {
    std::vector<std::string> request(arguments, arguments + count);
    requests.push_back(request);
    std::snprintf(reply, size, "%s", answer.c_str());
    return 7;
  }
  void OpenFile(const char* path) override { openedFiles.push_back(path); }
  bool CanCancel(uint32_t command) override {
    return refuseQuit ? false : MainDialog::CanCancel(command);
  }

  std::vector<std::vector<std::string>> requests;
  std::vector<std::string> openedFiles;
  std::string answer = "handled";
  bool refuseQuit = false;
};

}  // namespace tarvel::test
