/*
 * Runs launch agents through load, list and unload under a temporary home, and checks the
 * autostart entry on disk after each change. The first test is one sequence in which every step
 * relies on the state left by the step before. The others cover refused input and the exact text
 * of the Exec line.
 */
#include "platform/launch/launchctl.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "platform/launch/autostart_entry.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::ReadFileText;

using tarvel::test::TempHome;

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

TEST(LaunchctlTest, LoadRecordsTheAgentAndWritesAutostartEntry) {
  const std::string config = TempHome() + "/.config";
  // Set before the first launch call, because the expected paths below are all built from this
  // folder.
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  EXPECT_EQ(config + "/Tarvel/LaunchAgents", launch::LaunchAgentsFolder());
  const std::string label = "com.Orvanto.tarvel";
  EXPECT_EQ(launch::kLaunchctlNoSuchService, launch::List(label));

  launch::AgentJob job{label, {"/opt/My Apps/bin/tarvel"}, true, false};
  ASSERT_EQ(launch::kLaunchctlOk, launch::Load("/x/com.Orvanto.tarvel.plist", job));
  EXPECT_EQ(launch::kLaunchctlOk, launch::List(label));
  const std::string entryPath = config + "/autostart/com.Orvanto.tarvel.desktop";
  EXPECT_EQ(entryPath, launch::AutostartEntryPath(label));
  EXPECT_EQ(
      "[Desktop Entry]\nType=Application\nName=com.Orvanto.tarvel\n"
      "Exec=\"/opt/My Apps/bin/tarvel\"\nNoDisplay=true\nX-GNOME-Autostart-enabled=true\n",
      ReadFileText(entryPath));
  struct stat info;
  ASSERT_EQ(0, stat(entryPath.c_str(), &info));
  // The mask drops the file type bits, leaving only the permissions to compare.
  EXPECT_EQ(0600u, info.st_mode & 0777);

  // Loaded again without running at load: still loaded, no longer started at login.
  job.runAtLoad = false;
  ASSERT_EQ(launch::kLaunchctlOk, launch::Load("/x/com.Orvanto.tarvel.plist", job));
  EXPECT_EQ(launch::kLaunchctlOk, launch::List(label));
  EXPECT_FALSE(Exists(entryPath));

  // The entry must exist again before Unload, or its absence afterwards would prove nothing.
  job.runAtLoad = true;
  ASSERT_EQ(launch::kLaunchctlOk, launch::Load("/x/com.Orvanto.tarvel.plist", job));
  EXPECT_EQ(launch::kLaunchctlOk, launch::Unload(label));
  EXPECT_EQ(launch::kLaunchctlNoSuchService, launch::List(label));
  EXPECT_FALSE(Exists(entryPath));
  EXPECT_EQ(launch::kLaunchctlNoSuchService, launch::Unload(label));
}

TEST(LaunchctlTest, BadLabelsAndArgumentsAreRefused) {
  for (const char* label : {"", ".hidden", "a/b", "a\nb"}) {
    EXPECT_FALSE(launch::IsValidLabel(label)) << label;
    launch::AgentJob job{label, {"/bin/true"}, true, false};
    EXPECT_EQ(launch::kLaunchctlFailed, launch::Load("/x.plist", job));
    EXPECT_EQ(launch::kLaunchctlNoSuchService, launch::List(label));
  }
  // "a" is a usable label, so these two refusals come from the arguments alone: none at all, then
  // one with a newline.
  launch::AgentJob noProgram{"a", {}, true, false};
  EXPECT_EQ(launch::kLaunchctlFailed, launch::Load("/x.plist", noProgram));
  launch::AgentJob controlChar{"a", {"/bin/x", "line\nbreak"}, true, false};
  EXPECT_EQ(launch::kLaunchctlFailed, launch::Load("/x.plist", controlChar));
  EXPECT_EQ(launch::kLaunchctlNoSuchService, launch::List("a"));
}

// Worked through for a\b: the Exec escape turns its one backslash into two, and the string escape
// turns those into four, written as eight in the C++ literal. A quote gains one backslash, which
// then becomes two.
TEST(AutostartEntryTest, ExecQuotesEveryArgument) {
  // Exec rules: '"', '`', '$', '\' escaped inside double quotes, '%' doubled; then the string
  // escape doubles every backslash.
  EXPECT_EQ(
      "[Desktop Entry]\nType=Application\nName=l\n"
      "Exec=\"/bin/p\" \"100%% \\\\\"sure\\\\\"\" \"\\\\$HOME\" \"a\\\\\\\\b\" \"\\\\`x\\\\`\"\n"
      "NoDisplay=true\nX-GNOME-Autostart-enabled=true\n",
      launch::FormatAutostartEntry("l", {"/bin/p", "100% \"sure\"", "$HOME", "a\\b", "`x`"}));
  // An empty result means refusal, here for a missing program and then for a tab in an argument.
  EXPECT_EQ("", launch::FormatAutostartEntry("l", {}));
  EXPECT_EQ("", launch::FormatAutostartEntry("l", {"/bin/p", "tab\there"}));
}

}  // namespace
