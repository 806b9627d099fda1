/*
 * Drives the launchctl command line end to end with agent files written to a temporary folder. One
 * table of commands runs from top to bottom against the same launch service, and each row gives
 * the expected exit status. Rows rely on the state left by those above, so reordering or dropping
 * one can change later results.
 */
#include "core/system/launchctl_command.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/launch/launchctl.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::TempPath;
using tarvel::test::WriteFileText;

// argv holds pointers into the strings of args, which outlive the call; the tool name is put first
// because the command is read from argv[1].
int RunCommand(const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"launchctl"};
  for (const std::string& each : args)
    argv.push_back(each.c_str());
  return RunLaunchctlCommand(static_cast<int>(argv.size()), argv.data());
}

// The calendar text is inserted as raw XML just before the dictionary closes, so it must be a
// complete key and value, or empty for a plain login agent.
std::string Agent(const std::string& label, const std::string& calendar) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
         "<key>Label</key><string>" +
         label +
         "</string>\n<key>ProgramArguments</key><array><string>/opt/tarvel</string></array>\n"
         "<key>RunAtLoad</key><true/>\n" +
         calendar + "</dict>\n</plist>\n";
}

TEST(LaunchctlCommandTest, TheToolLoadsListsAndUnloadsAgentsByItsCommandLine) {
  // With this folder the service finds no user manager, so loading an agent with a calendar must
  // fail, whatever machine runs the test. The login agent has no calendar and still loads.
  setenv("XDG_RUNTIME_DIR", TempPath("run").c_str(), 1);  // no user manager runs there
  const std::string login = TempPath("login.plist");
  WriteFileText(login, Agent("com.orvanto.test", ""));
  const std::string calendar = TempPath("calendar.plist");
  WriteFileText(calendar,
                Agent("com.orvanto.test.schedule.Job",
                      "<key>StartCalendarInterval</key><array><dict><key>Weekday</key>"
                      "<integer>0</integer><key>Hour</key><integer>9</integer></dict></array>\n"));
  const std::string broken = TempPath("broken.plist");
  // "Hour" is a string here instead of an integer, so reading the file fails before the service is
  // asked to load anything.
  WriteFileText(broken, Agent("com.orvanto.test.broken",
                              "<key>StartCalendarInterval</key><dict><key>Hour</key>"
                              "<string>nine</string></dict>\n"));
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  // The login label is loaded and taken down twice, once by "unload" with the file and once by
  // "remove" with the label. The second "remove" then reports an unknown service. The last three
  // rows test the parser: no target, an unknown command and an option without its dash.
  const Case cases[] = {
      {{"list", "com.orvanto.test"}, launch::kLaunchctlNoSuchService},
      {{"load", "-Fw", login}, launch::kLaunchctlOk},
      {{"list", "com.orvanto.test"}, launch::kLaunchctlOk},
      {{"load", "-Fw", calendar}, launch::kLaunchctlFailed},  // no user manager
      {{"list", "com.orvanto.test.schedule.Job"}, launch::kLaunchctlNoSuchService},
      {{"load", broken}, launch::kLaunchctlFailed},
      {{"load", "-Fw", TempPath("missing.plist")}, launch::kLaunchctlFailed},
      {{"unload", login}, launch::kLaunchctlOk},
      {{"list", "com.orvanto.test"}, launch::kLaunchctlNoSuchService},
      {{"load", login}, launch::kLaunchctlOk},
      {{"remove", "com.orvanto.test"}, launch::kLaunchctlOk},
      {{"remove", "com.orvanto.test"}, launch::kLaunchctlNoSuchService},
      {{"list"}, launch::kLaunchctlFailed},
      {{"start", "com.orvanto.test"}, launch::kLaunchctlFailed},
      {{"load", "Fw", login}, launch::kLaunchctlFailed},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& each : c.args)
      line += each + " ";
    // The joined command line is printed on failure, since the row number alone would not be
    // shown.
    EXPECT_EQ(c.status, RunCommand(c.args)) << line;
  }
}

}  // namespace
