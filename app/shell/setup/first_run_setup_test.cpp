#include "app/shell/setup/first_run_setup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "app/shell/program_arguments.h"
#include "app/shell/setup/install_id.h"
#include "app/shell/setup/related_programs.h"
#include "app/shell/usage_counts.h"
#include "core/components/component_manifest.h"
#include "core/components/maker_hosts.h"
#include "core/files/caches_folder.h"
#include "core/net/network_services.h"
#include "core/settings/hot_key_store.h"
#include "core/settings/settings_registry.h"
#include "core/settings/shared_settings.h"
#include "gui/byid/control_access.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/wizard/wizard.h"
#include "gui/wizard/wizard_page.h"
#include "platform/appkit/application.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/bundle.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/file_contents.h"
#include "tests/support/loopback_http_server_for_testing.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/recording_program_for_testing.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "transfer/net/transfer_network_services.h"

namespace {

using tarvel::test::RecordingProgram;
using tarvel::test::TempHome;
using tarvel::test::TempPath;
using tarvel::test::WriteFileText;

constexpr int kPlayHotKeyCommand = 2;
constexpr uint32_t kF9 = 0x65000000;

std::string Setting(const char* key, const char* name) {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(key, name, "", value);
  return value;
}

void SetEnglishLocaleForTesting() {
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  setenv("LANG", "C.UTF-8", 1);
}

// Fails the test when a modal run starts (a wizard or a message box where none may show), and
// ends that run so that the test goes on.
void FailOnAnyModal() {
  runloop::Main().Post([] {
    if (appkit::Window* modal = appkit::Application::Shared().ModalWindow()) {
      ADD_FAILURE() << "a modal window showed";
      appkit::Application::Shared().StopModalWithCode(0);
      (void)modal;
    }
  });
}

// A program prefix "<folder>/bin/tarvel" (a script that records its arguments) that the code sees
// as the running executable.
class ProgramPrefix {
 public:
  explicit ProgramPrefix(const std::string& folder) : folder_(folder) {
    EXPECT_EQ(0, system(("mkdir -p '" + folder + "/bin' '" + folder + "/share/tarvel'").c_str()));
    WriteFileText(folder + "/bin/tarvel",
                  "#!/bin/sh\necho \"$@\" > '" + folder + "/started.part'\nmv '" + folder +
                      "/started.part' '" + folder + "/started'\n",
                  0700);
    restore_ = sys::SetExecutablePathForTesting((folder + "/bin/tarvel").c_str());
  }
  // What the script was started with, once it ran.
  std::string Started() const {
    for (int i = 0; i < 3000; ++i) {
      const std::string text = tarvel::test::ReadFileText(folder_ + "/started");
      if (text != "<missing>")
        return text;
      usleep(10000);
    }
    return "";
  }

 private:
  std::string folder_;
  ScopedRestore restore_;
};

class FirstRunSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NetworkServices::Install(&TransferNetworkServices::Instance());
    SetEnglishLocaleForTesting();  // no language page
  }
  void TearDown() override {
    runloop::Main().RunUntilIdle();
    NetworkServices::Install(nullptr);
    SetInstallerFlag(false);
    SetRelatedProgramsMask(0);
  }
  RecordingProgram xdgMime_{"xdg-mime"};
};

TEST_F(FirstRunSetupTest, AFirstInstallAndAnUpgradeKeepTheVersionBookkeeping) {
  SettingsRegistry::SetUserString("Settings", "NewerVersion", "9.9");
  RecordVersionInstall();
  EXPECT_EQ("1", Setting("Settings", "OSCheckRequired"));
  EXPECT_EQ("", Setting("Settings", "PreviousVersion"));
  EXPECT_EQ(ProgramVersion(), Setting("Settings", "CurrentVersion"));
  EXPECT_EQ("", Setting("Settings", "NewerVersion"));
  EXPECT_EQ("0", Setting("Settings", "RunsSinceLastInstall"));
  EXPECT_FALSE(Setting("Settings", "InstallDate").empty());
  EXPECT_EQ(Setting("Settings", "InstallDate"), Setting("Settings", "InstallDateFirst"));
  // The file types and the default hot keys (F9 plays), once, at installation.
  EXPECT_EQ(HotKeyStore::FindByCommand(kPlayHotKeyCommand), kF9);
  EXPECT_NE(xdgMime_.WaitForArguments().find("audio/x-tarvel-dct"), std::string::npos);

  // An upgrade from 1.2: the former version is kept, the first installation date stays.
  SettingsRegistry::SetUserString("Settings", "CurrentVersion", "1.2");
  SettingsRegistry::SetUserString("Settings", "InstallDateFirst", "1000");
  SettingsRegistry::DeleteValue(kSettingsCurrentUser, "Settings", "OSCheckRequired");
  RecordVersionInstall();
  EXPECT_EQ("1.2", Setting("Settings", "PreviousVersion"));
  EXPECT_EQ("1000", Setting("Settings", "InstallDateFirst"));
  EXPECT_EQ("", Setting("Settings", "OSCheckRequired"));
  EXPECT_EQ(ProgramVersion(), Setting("Settings", "CurrentVersion"));
}

// The referral line and the bundle's data reach the shared folder; the user's files there stay,
// the templates are refreshed. What the copy writes is private data, whatever the bundle's modes:
// files 0600, never executable; new folders 0700; nothing there is opened to other accounts.
TEST_F(FirstRunSetupTest, TheSharedFolderGetsTheBundlesDataAndTheReferral) {
  const std::string prefix = TempPath("prefix");
  ProgramPrefix program(prefix);
  const std::string install = prefix + "/share/tarvel/install";
  ASSERT_EQ(0, system(("mkdir -p '" + install + "/Status' '" + install + "/Current'").c_str()));
  WriteFileText(prefix + "/share/tarvel/ref.txt", "partner-42\nsecond line\n");
  WriteFileText(install + "/Status/Template.doc", "new template");
  WriteFileText(install + "/Current/Notes.txt", "bundle notes");
  ASSERT_EQ(0, system(("mkdir -p '" + install + "/Extra'").c_str()));
  WriteFileText(install + "/Extra/Guide.txt", "guide");
  // Shipped files as a package may leave them: executable, or writable by the group.
  WriteFileText(install + "/Current/Welcome.wav", "welcome");
  WriteFileText(install + "/Current/Welcome.dat", "[file]\n");
  ASSERT_EQ(0, chmod((install + "/Current/Welcome.wav").c_str(), 0777));
  ASSERT_EQ(0, chmod((install + "/Current/Welcome.dat").c_str(), 0664));
  const std::string shared = TempHome() + "/.local/share/Tarvel/Shared";
  ASSERT_EQ(0, system(("mkdir -p '" + shared + "/Status' '" + shared + "/Current'").c_str()));
  WriteFileText(shared + "/Status/Template.doc", "old template");
  WriteFileText(shared + "/Current/Notes.txt", "user notes", 0640);
  ASSERT_EQ(0, chmod(shared.c_str(), 0700));
  ASSERT_EQ(0, chmod((shared + "/Current").c_str(), 0755));

  InstallSharedForUser();
  EXPECT_EQ("partner-42", Setting("Software", "Ref"));
  char sharedRef[kPathSize] = {};
  SharedSettings::GetValue("Software", "Ref", "", sharedRef);
  EXPECT_STREQ("partner-42", sharedRef);
  EXPECT_EQ("new template", tarvel::test::ReadFileText(shared + "/Status/Template.doc"));
  EXPECT_EQ("user notes", tarvel::test::ReadFileText(shared + "/Current/Notes.txt"));
  const struct {
    const char* path;
    unsigned mode;
  } modes[] = {
      {"/Current/Welcome.wav", 0600},
      {"/Current/Welcome.dat", 0600},
      {"/Status/Template.doc", 0600},
      {"/Extra/Guide.txt", 0600},
      {"/Extra", 0700},
      {"/Current/Notes.txt", 0640},
      {"/Current", 0755},
      {"", 0700},
  };
  for (const auto& entry : modes) {
    struct stat info;
    ASSERT_EQ(0, stat((shared + entry.path).c_str(), &info)) << entry.path;
    EXPECT_EQ(entry.mode, info.st_mode & 07777) << "\"" << entry.path << "\"";
  }
  EXPECT_EQ(ProgramVersion(), Setting("Settings", "CurrentVersion"));
}

TEST_F(FirstRunSetupTest, SetUpIsNeededForANewVersionOrAReplacedExecutable) {
  EXPECT_TRUE(NeedsFirstRunSetup()) << "nothing recorded";
  RecordVersionInstall();
  EXPECT_FALSE(NeedsFirstRunSetup()) << "the same version, an executable made before";
  SettingsRegistry::SetUserString("Settings", "InstallDate", "1");
  EXPECT_TRUE(NeedsFirstRunSetup()) << "the executable was made after the installation";
  RecordVersionInstall();
  SettingsRegistry::SetUserString("Settings", "CurrentVersion", "0.0");
  EXPECT_TRUE(NeedsFirstRunSetup()) << "another version";
}

// Without the wizard the set-up thread still records everything, but no page is made and the
// referral service is not asked; the next start runs no set-up.
TEST_F(FirstRunSetupTest, WithoutTheWizardTheThreadRecordsAndTheReferralServiceIsNotAsked) {
  LoopbackHttpServerForTesting referral;
  const std::string host = referral.HostPort();
  const ScopedRestore hosts = SetMakerHostsForTesting(AllMakerHostsAt(host.c_str()));
  char caches[kPathSize];
  ASSERT_TRUE(GetCachesFolder(caches));
  const std::string counts = std::string(caches) + "/" + UsageCounts::kFileName;
  WriteFileText(counts, "counts");
  tarvel::test::SkipSetupWizardForTesting();

  FailOnAnyModal();
  EXPECT_TRUE(RunFirstRunSetup());
  EXPECT_EQ(ProgramVersion(), Setting("Settings", "CurrentVersion"));
  EXPECT_EQ("1", Setting("Settings", "ContinueInstallAtExit"));
  EXPECT_EQ(HotKeyStore::FindByCommand(kPlayHotKeyCommand), kF9);
  char id[SettingsRegistry::kValueSize];
  ASSERT_TRUE(GetInstallId(id));
  EXPECT_EQ(kInstallIdLength, strlen(id));
  EXPECT_EQ("", Setting("Software", "RefData"));
  EXPECT_EQ(0, referral.TotalRequests());
  EXPECT_NE(0, access(counts.c_str(), F_OK)) << "the usage counts start afresh";

  SettingsRegistry::SetUserString("Settings", "ContinueInstallAtExit", "0");
  FailOnAnyModal();
  EXPECT_TRUE(RunFirstRunSetup());
  EXPECT_EQ("0", Setting("Settings", "ContinueInstallAtExit")) << "no second set-up";

  // "-installer" from inside the applications folder runs the set-up again, without a copy.
  ProgramPrefix installed(TempHome() + "/Applications/Tarvel");
  SetInstallerFlag(true);
  FailOnAnyModal();
  EXPECT_TRUE(RunFirstRunSetup());
  EXPECT_EQ("1", Setting("Settings", "ContinueInstallAtExit"));
}

// With the wizard: a ticked row and Finish start this program's installer for the mask; with
// every row installed there is no page to show.
TEST_F(FirstRunSetupTest, TheWizardsChoiceStartsTheRelatedInstaller) {
  const ScopedRestore hosts = SetMakerHostsForTesting(AllMakerHostsAt("127.0.0.1:1"));
  RelatedProgramRow rows[] = {{"Wave Editor", "waveshop", "WaveShop", "Settings", "waveshop",
                               kRelatedRowShown, "Edits.", false},
                              {"", nullptr, nullptr, nullptr, nullptr, 0, nullptr, false}};
  const ScopedRestore table = SetRelatedProgramsTableForTesting(rows);
  const std::string digest(64, 'a');
  const ComponentManifestEntry pinned{"waveshopmaci.zip", "1.0", digest.c_str()};
  const ScopedRestore manifest = ComponentManifest::SetEntriesForTesting(&pinned, 1);
  ProgramPrefix program(TempPath("prefix"));
  std::string title;
  tarvel::test::DuringNextModalDialog([&](LMacWindow& window) {
    auto& wizard = static_cast<LWizard&>(window);
    title = wizard.window->Title();
    LWizardPage* page = wizard.CurrentPage();
    SetButtonCheck(page, 310, true);
    SendCommandToWindow(page, 310);
    SendCommandToWindow(&wizard, kCommandFinish);
  });
  EXPECT_TRUE(RunFirstRunSetup());
  EXPECT_EQ(std::string("Installing Tarvel v ") + ProgramVersion(), title);
  EXPECT_EQ(1u, RelatedProgramsMask());
  EXPECT_EQ(-1, GetRelatedRuns());
  EXPECT_EQ("-installrelated 1\n", program.Started());

  // The row's program is there now: a set-up shows nothing.
  ASSERT_EQ(0, system(("mkdir -p '" + TempHome() + "/Applications/WaveShop'").c_str()));
  WriteFileText(TempHome() + "/Applications/WaveShop/WaveShop", "#!/bin/sh\n", 0700);
  SettingsRegistry::SetUserString("Settings", "CurrentVersion", "0.0");
  FailOnAnyModal();
  EXPECT_TRUE(RunFirstRunSetup());
}

}  // namespace
