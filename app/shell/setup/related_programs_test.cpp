/*
 * Tests which related programs are offered, how the page and the dialog store the user's choice,
 * and how a chosen program is downloaded and unpacked. The base fixture swaps in a small program
 * table and manifest; the derived one adds a loopback server that stands in for the download
 * hosts. Modal windows are driven by a callback registered before the window opens, and alerts by
 * answers queued beforehand. The mask and the stored run value are shared between tests, so cases
 * reset or preset them.
 */
#include "app/shell/setup/related_programs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/shell/program_arguments.h"
#include "app/shell/setup/related_programs_page.h"
#include "core/components/component_manifest.h"
#include "core/components/maker_hosts.h"
#include "core/components/zip_writer_for_testing.h"
#include "core/crypto/sha256.h"
#include "core/net/network_services.h"
#include "gui/byid/control_access.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/wizard/wizard.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/file_contents.h"
#include "tests/support/loopback_http_server_for_testing.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/recording_program_for_testing.h"
#include "tests/support/temp_home.h"
#include "transfer/net/transfer_network_services.h"

namespace {

using tarvel::test::TempHome;

// Makes "~/Applications/<name>/<name>", an installed program.
void InstallProgram(const std::string& name) {
  const std::string folder = TempHome() + "/Applications/" + name;
  // A failed ASSERT here leaves only this helper, not the test that called it.
  ASSERT_EQ(0, system(("mkdir -p '" + folder + "'").c_str()));
  tarvel::test::WriteFileText(folder + "/" + name, "#!/bin/sh\n", 0700);
}

class RelatedProgramsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Work a test left queued runs now, before the scripted answers are cleared, rather than in
    // the next test.
    runloop::Main().RunUntilIdle();
    appkit::ScriptedAnswers::Get().Clear();
    SetRelatedProgramsMask(0);
  }
  // The first row is open to everyone, the second to administrators only, and the empty last one
  // is never offered.
  RelatedProgramRow rows_[3] = {{"Wave Editor", "waveshop", "WaveShop", "Settings", "waveshop",
                                 kRelatedRowShown, "Edits.", false},
                                {"Disc Writer", "discwriter", "DiscWriter", "Settings",
                                 "+discwriter", kRelatedRowShown, "Writes discs.", true},
                                {"", nullptr, nullptr, nullptr, nullptr, 0, nullptr, false}};
  // Members are destroyed in reverse order, so the former table is put back while rows_ still
  // exists.
  ScopedRestore table_ = SetRelatedProgramsTableForTesting(rows_);
  // Both programs' archives have pinned digests, so both can be offered.
  const std::string digest_ = std::string(64, 'a');
  // The entries point into digest_, which therefore has to be declared before them. No archive
  // hashes to this filler, so a test that really installs pins its own digest.
  ComponentManifestEntry pinned_[2] = {{"waveshopmaci.zip", "1.0", digest_.c_str()},
                                       {"discwritermaci.zip", "1.0", digest_.c_str()}};
  ScopedRestore manifest_ = ComponentManifest::SetEntriesForTesting(pinned_, 2);
};

TEST_F(RelatedProgramsTest, OnlyConsideredRowsThatAreNotInstalledAreOffered) {
  int rows[kMaxRelatedRows];
  ASSERT_EQ(1, RelatedRowsToOffer(/*isAdmin=*/false, rows)) << "no administrators-only row";
  EXPECT_EQ(0, rows[0]);
  ASSERT_EQ(2, RelatedRowsToOffer(/*isAdmin=*/true, rows));
  InstallProgram("WaveShop");
  ASSERT_EQ(1, RelatedRowsToOffer(/*isAdmin=*/true, rows));
  // The result holds table indexes: Disc Writer is first in the list but still row 1.
  EXPECT_EQ(1, rows[0]);
  EXPECT_EQ(0, RelatedRowsToOffer(/*isAdmin=*/false, rows));
  // Without a pinned digest for its archive a program could never be installed: not offered.
  const ScopedRestore onlyTheFirst = ComponentManifest::SetEntriesForTesting(pinned_, 1);
  // WaveShop is installed and Disc Writer is no longer pinned, so each row drops out for its own
  // reason.
  EXPECT_EQ(0, RelatedRowsToOffer(/*isAdmin=*/true, rows));
}

// Leaving the page after ticking stores -1 and the row's mask bit; "Skip" stores 0 and no bit.
TEST_F(RelatedProgramsTest, ThePageStoresTheChoiceWhenItIsLeft) {
  struct Case {
    bool skip;
    int relatedRuns;
    uint32_t mask;
  };
  for (const Case& c : {Case{false, -1, 1u}, Case{true, 0, 0u}}) {
    // Confirming only adds bits, so the first case's bit would otherwise still be there in the
    // "Skip" case.
    SetRelatedProgramsMask(0);
    rows_[0].flags = kRelatedRowShown;  // a confirmed row stays selected
    LWizard wizard;
    RelatedProgramsPage page;
    // Whether or not the tests run as an administrator, row 0 comes first on the page, so the
    // first check box always means mask bit 0.
    AddRelatedProgramsPage(&wizard, &page, 1);
    // Starts as true so that the check below fails if the callback never runs.
    bool finishEnabledBeforeTick = true;
    tarvel::test::DuringNextModalDialog([&](LMacWindow&) {
      finishEnabledBeforeTick =
          GetControlView(&wizard, static_cast<int>(kCommandFinish))->IsEnabled();
      // The test sets the tick and then sends the box's command itself, as a click would, so that
      // the page updates its buttons. The "Skip" case ticks too, which proves that skipping
      // unticks the row.
      SetButtonCheck(&page, kRelatedCheckBoxId, true);
      SendCommandToWindow(&page, kRelatedCheckBoxId);
      if (c.skip)
        SendCommandToWindow(&page, kRelatedSkipId);
      else
        SendCommandToWindow(&wizard, kCommandFinish);
    });
    EXPECT_TRUE(wizard.Create(nullptr, "Installing"));
    EXPECT_FALSE(finishEnabledBeforeTick) << "nothing ticked yet";
    EXPECT_EQ(c.relatedRuns, GetRelatedRuns()) << c.skip;
    EXPECT_EQ(c.mask, RelatedProgramsMask()) << c.skip;
  }
}

TEST_F(RelatedProgramsTest, TheDialogStoresMinusOneOnlyForNoThanks) {
  struct Case {
    uint32_t command;
    int relatedRuns;
  };
  for (const Case& c :
       {Case{kNoThanksCommand, -1}, Case{kAskMeLaterCommand, 0}, Case{kCommandCancel, 0}}) {
    // 5 is none of the expected values, so a match proves that the dialog stored something.
    SetRelatedRuns(5);
    // Each case needs a new dialog, because noThanks stays true once it is set.
    OptionalExtrasDialog dialog;
    std::string title;
    tarvel::test::DuringNextModalDialog([&](LMacWindow& window) {
      title = window.window->Title();
      SendCommandToWindow(&window, c.command);
    });
    dialog.Run(nullptr);
    EXPECT_EQ("Optional Extras for Tarvel", title);
    EXPECT_EQ(c.relatedRuns, GetRelatedRuns()) << c.command;
  }
}

// The "-installrelated" mode's work against a loopback download server: the row's archive is
// checked against its pinned digest and unpacked into the user's applications folder; a failed
// download is tried again when asked, and a further failure opens the row's page.
class RelatedInstallTest : public RelatedProgramsTest {
 protected:
  void SetUp() override { NetworkServices::Install(&TransferNetworkServices::Instance()); }
  // The base class drains the run loop first, while the network services that queued work may use
  // are still installed.
  void TearDown() override {
    RelatedProgramsTest::TearDown();
    NetworkServices::Install(nullptr);
  }
  // The order matters: the host text comes from the running server, and the redirected hosts are
  // built from that text. Destruction undoes the redirection first and stops the server last.
  LoopbackHttpServerForTesting server_;
  std::string host_ = server_.HostPort();
  ScopedRestore hosts_ = SetMakerHostsForTesting(AllMakerHostsAt(host_.c_str()));
};

TEST_F(RelatedInstallTest, MaskOneInstallsRowZerosProgram) {
  ZipWriterForTesting zip;
  zip.Add("WaveShop/", "", ZipWriterForTesting::kFolder);
  // 0100755 is a regular file with mode rwxr-xr-x, so the program is packed as executable.
  zip.Add("WaveShop/WaveShop", "#!/bin/sh\n", 0100755);
  const std::string bytes = zip.Bytes();
  Sha256Context context;
  char digest[kSha256HexSize];
  Sha256Hex(&context, bytes.data(), uint32_t(bytes.size()), digest);
  // The real digest of the archive built above replaces the fixture's filler; `digest` has to
  // outlive the entry that points to it.
  const ComponentManifestEntry entry{"waveshopmaci.zip", "1.0", digest};
  const ScopedRestore manifest = ComponentManifest::SetEntriesForTesting(&entry, 1);
  LoopbackHttpServerForTesting::Reply archive;
  archive.body = bytes;
  server_.Serve("/components/waveshopmaci.zip", archive);

  // Mask 1 has only bit 0 set, which is row 0, WaveShop. No callback is needed, since the install
  // page moves on by itself.
  InstallRelatedPrograms(1);
  struct stat info;
  EXPECT_EQ(0, stat((TempHome() + "/Applications/WaveShop/WaveShop").c_str(), &info));
  // A single request shows that the first host's answer was accepted without a retry.
  EXPECT_EQ(1, server_.RequestCount("/components/waveshopmaci.zip"));
  EXPECT_TRUE(appkit::ScriptedAnswers::Get().Alerts().empty());
}

TEST_F(RelatedInstallTest, TryAgainRepeatsTheDownloadAndAFurtherFailureOpensTheRowsPage) {
  tarvel::test::RecordingProgram opener("xdg-open");
  // The first answer presses "Try Again", the second "Open Website"; each is button 0 of its
  // alert.
  appkit::ScriptedAnswers::Get().QueueAlertAnswer(tarvel::test::AlertButtonForTesting(0));
  appkit::ScriptedAnswers::Get().QueueAlertAnswer(tarvel::test::AlertButtonForTesting(0));
  // The server has nothing to serve at this path, so both attempts fail: 2 attempts x 2 hosts = 4
  // requests.
  InstallRelatedPrograms(1);
  // Each attempt asks the download host, then the web host (here one server) on both paths.
  EXPECT_EQ(4, server_.RequestCount("/components/waveshopmaci.zip"));
  const std::vector<appkit::AlertRecord>& alerts = appkit::ScriptedAnswers::Get().Alerts();
  // An ASSERT, because the lines below index both alerts.
  ASSERT_EQ(2u, alerts.size());
  EXPECT_EQ("Component Download Failure", alerts[0].messageText);
  EXPECT_EQ((std::vector<std::string>{"Try Again", "Skip"}), alerts[0].buttons);
  EXPECT_NE(alerts[1].informativeText.find("The website will now be opened"), std::string::npos);
  EXPECT_EQ((std::vector<std::string>{"Open Website"}), alerts[1].buttons);
  EXPECT_EQ("http://" + host_ + "/waveshop/\n", opener.WaitForArguments());
}

}  // namespace
