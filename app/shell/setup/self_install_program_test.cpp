// The built program started with "-installer" from outside the applications folder: it copies
// itself into the user's applications folder, starts the copy and ends; the copy runs from there
// without a second set-up and adds its launcher entry when it quits.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/settings/settings_registry.h"
#include "core/system/application_launch.h"
#include "platform/system/spawn.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/build_paths.h"
#include "tests/support/file_contents.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

namespace {

using tarvel::test::ReadFileText;
using tarvel::test::RunTool;
using tarvel::test::TempHome;
using tarvel::test::TempPath;

constexpr int kProgramWaitMs = 120000;  // a sanitizer build starting on a busy machine

std::string BuildFolder() {
  const std::string program = tarvel::test::ProgramPath();
  return program.substr(0, program.rfind("/bin/"));
}

// Gone, or ended and waiting to be reaped by whoever took it over.
bool ProcessGone(pid_t pid) {
  const std::string stat = ReadFileText("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return kill(pid, 0) != 0 || stat == "<missing>" ||
         (close != std::string::npos && stat.compare(close + 2, 1, "Z") == 0);
}

TEST(SelfInstallProgramTest, TheInstallerCopiesItselfAndTheCopyTakesOver) {
  // A copy of the program outside the applications folder, as a download unpacks it.
  const std::string outside = TempPath("Downloads/Tarvel 0.1");
  ASSERT_EQ(0, RunTool({"mkdir", "-p", outside + "/bin", outside + "/share/tarvel"}));
  ASSERT_EQ(0, RunTool({"cp", tarvel::test::ProgramPath(), outside + "/bin/tarvel"}));
  ASSERT_EQ(0, RunTool({"cp", BuildFolder() + "/share/tarvel/Info.plist",
                        outside + "/share/tarvel/Info.plist"}));
  tarvel::test::SkipSetupWizardForTesting(tarvel::test::FirstStartWelcome::kPlay);
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  unsetenv("DISPLAY");

  // Started without pipes: the copy it starts outlives it.
  const std::string installer = outside + "/bin/tarvel";
  const char* argv[] = {installer.c_str(), "-installer", nullptr};
  pid_t pid = -1;
  ASSERT_TRUE(sys::SpawnProcess(argv, &pid));
  EXPECT_EQ(0, sys::WaitForProcessExit(pid)) << "the installer ends";
  const std::string installed = TempHome() + "/Applications/Tarvel";
  pid_t copy = -1;
  ASSERT_TRUE(tarvel::test::WaitUntil(
      [&] { return FindProcessByBundlePath(&copy, installed.c_str()); }, kProgramWaitMs))
      << "the copy runs";
  EXPECT_EQ(0, access((installed + "/Tarvel").c_str(), X_OK));
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString("Settings", "CurrentVersion", "", value);
  EXPECT_STRNE("", value) << "the installer's set-up recorded the installation";

  // The copy ran no set-up of its own; its main window is made ("FirstRun" written once it is)
  // and, when it quits, it adds its launcher entry.
  EXPECT_TRUE(tarvel::test::WaitUntil(
      [&] {
        SettingsRegistry::GetUserString("Settings", "FirstRun", "", value);
        return strcmp(value, "1") == 0;
      },
      kProgramWaitMs));
  ASSERT_EQ(0, kill(copy, SIGTERM));
  EXPECT_TRUE(tarvel::test::WaitUntil([&] { return ProcessGone(copy); }, kProgramWaitMs));
  const std::string entry =
      ReadFileText(TempHome() + "/.local/share/applications/com.Orvanto.tarvel.desktop");
  EXPECT_NE(std::string::npos, entry.find("Exec=\"" + installed + "/Tarvel\" %F")) << entry;
  SettingsRegistry::GetUserString("Settings", "ContinueInstallAtExit", "", value);
  EXPECT_STREQ("0", value);
}

}  // namespace
