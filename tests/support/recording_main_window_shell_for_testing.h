/*
 * Stands in for the application shell by turning the window's requests into strings in `calls`,
 * which tests compare or count. Pure questions, such as whether the about box is shown, get a
 * fixed or preset answer and leave no entry. Arguments set by a test are kept as strings, with a
 * parallel array of C pointers handed to the caller.
 */
#pragma once

#include <string>
#include <vector>

#include "app/mainwindow/chrome/main_window_shell.h"

namespace tarvel::test {

// The application shell for main-window tests: records each call in order ("stop push",
// "arguments a|b", ...), answers with the process arguments it was given and with no help links,
// and installs itself for its lifetime.
class RecordingMainWindowShell : public LMainWindowShell {
 public:
  RecordingMainWindowShell() { Install(this); }
  // Leaves no shell installed, rather than bringing back one that was there before.
  ~RecordingMainWindowShell() { Install(nullptr); }

  void StartPushNotifications(LMainWindow&) override { calls.push_back("start push"); }
  void StopPushNotifications() override { calls.push_back("stop push"); }
  void OnPushNotificationCommand(uint32_t command) override {
    calls.push_back("push " + std::to_string(command));
  }
  void StopPipeListener() override { calls.push_back("stop pipe"); }
  void ShowAboutBox(LMainWindow&) override { calls.push_back("about"); }
  bool IsAboutBoxShown() override { return false; }
  void CloseAboutBox() override { calls.push_back("close about"); }
  void ShowSuiteDialog(LMainWindow&) override { calls.push_back("suite"); }
  void LoadUsageCounts() override { calls.push_back("load usage"); }
  void SaveUsageCounts() override { calls.push_back("save usage"); }
  std::string OnInstanceArguments(int count, const char* const* arguments) override {
    std::string joined = "arguments";
    // The first argument follows a space and later ones a '|': "a" and "b" give "arguments a|b",
    // and a count of 0 gives just "arguments".
    for (int i = 0; i < count; ++i)
      joined += (i ? "|" : " ") + std::string(arguments[i]);
    calls.push_back(joined);
    return {};
  }
  void OpenDocumentsEvent() override { calls.push_back("open documents"); }
  void WriteTerminationByte() override { calls.push_back("terminate"); }
  void OnThirtyMinuteTimer() override { calls.push_back("thirty minutes"); }
  void RunFirstRunServices() override { calls.push_back("first run"); }
  void CheckForNewVersion() override { calls.push_back("version"); }
  void ShowRelatedPrograms() override { calls.push_back("related"); }
  void SignUpToNewsletter() override { calls.push_back("newsletter"); }
  bool HandleHelpLink(uint32_t) override { return false; }
  std::string BugReportQuery() override { return "?id=1"; }
  int ProcessArgumentCount() override { return static_cast<int>(pointers.size()); }
  const char* const* ProcessArguments() override { return pointers.data(); }

  // The process's arguments the shell answers with.
  void SetArguments(const std::vector<std::string>& values) {
    // The strings are copied first and the pointers taken from the copies, so the caller's vector
    // may go away afterwards. A further call invalidates pointers handed out earlier.
    arguments = values;
    pointers.clear();
    for (const std::string& value : arguments)
      pointers.push_back(value.c_str());
  }
  // Counts entries equal to the whole string: "push 5" is not counted for "push".
  int Count(const std::string& call) const {
    int n = 0;
    for (const std::string& each : calls)
      n += each == call;
    return n;
  }

  std::vector<std::string> calls;
  std::vector<std::string> arguments;
  // Points into the strings of `arguments`, so a change to those must go through SetArguments,
  // which rebuilds both.
  std::vector<const char*> pointers;
};

}  // namespace tarvel::test
