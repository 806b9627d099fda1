/*
 * Drives the receive-method pages in a real window, from stored settings to validated record.
 * Settings written under one section are loaded into the fixture's record, the pages show that
 * record in their controls, and the tests change controls by id. Validation then either writes the
 * fields back into the same record or refuses with a bubble tip or an alert. Settings therefore
 * have to be stored before the pages are opened. The last test also runs the connection test
 * buttons against local server and FTP peers.
 */
#include "app/transfer/receive_method_pages.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "core/settings/settings_registry.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/text_operations.h"
#include "gui/controls/button_impl.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/fake_dictation_server_for_testing.h"
#include "tests/support/ftp_peers_for_testing.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/support/shown_bubble_tip_for_testing.h"
#include "tests/support/temp_home.h"
#include "transfer/net/transfer_network_services.h"

namespace {

using P = ReceiveMethodPageSet;
using tarvel::test::ShownBubbleTipText;
using tarvel::test::TempPath;

constexpr char kSection[] = "Incoming3";

// Goes through the button's own click so that the page's reaction runs too; the port change, the
// page switch and the connection tests depend on it.
void Click(LWindow* page, int id) {
  AsButtonImpl(GetControlView(page, id))->PerformClick();
}

class ReceiveMethodPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallReceiveMethodOptions();
    // The scripted answers are one shared instance and tests compare exact alert counts, so
    // entries left by an earlier test would make them fail.
    appkit::ScriptedAnswers::Get().Clear();
    host_.CreateNativeWindow(700, 500, appkit::kWindowStyleTitled, false, nullptr);
    host_.Show(0, true);
  }
  void TearDown() override {
    // Null when a test ended before opening the pages. The pages go before the host because they
    // were built inside its window.
    if (pages_)
      pages_->Destroy();
    pages_.reset();
    host_.Destroy();
    runloop::Main().RunUntilIdle();
    ReceiveMethodOptions::Install(nullptr);
  }
  // Loads the record from the section and builds the pages on it.
  void Open() {
    // Starts from a fresh record, so a second opening in the same test keeps no fields of the
    // first.
    record_ = IncomingSource();
    record_.Load(kSection);
    // The new set is constructed before the assignment deletes the old one, and both borrow the
    // same record. A test that reopens calls Destroy on the old set first.
    pages_ = std::make_unique<P>(&host_, &record_);
    pages_->Create(&host_, 10, 10, 620, 420);
  }
  bool Shown(uint32_t method) {
    return !pages_->OptionsPage(method)->OuterView()->IsHiddenOrHasHiddenAncestor();
  }
  LWindow* Page(uint32_t method) { return pages_->OptionsPage(method); }
  // Validates with `text` typed into control `id` of the chosen method's page; the tip shown.
  std::string TipAfter(uint32_t method, int id, const std::string& text) {
    // Only this control changes; the others keep what earlier calls left in them. The tip may
    // therefore concern another control of the page, as when an email is typed and the port is
    // refused. An empty result means a refusal without a tip, unlike "<valid>".
    SetControlText(Page(method), id, text.c_str());
    if (pages_->Validate())
      return "<valid>";
    return ShownBubbleTipText(*Page(method));
  }

  tarvel::test::ScopedBubbleTipsForTesting tips_;
  tarvel::test::RecordingWindow host_;
  // Declared before the pages that borrow it, so it outlives them when the fixture is destroyed.
  IncomingSource record_;
  std::unique_ptr<P> pages_;
};

TEST_F(ReceiveMethodPagesTest, TheStoredTypeChoosesThePageAndTheLogonTypeFollowsFTPAnonymous) {
  SettingsRegistry::SetUserString(kSection, "Type", "2");
  Open();
  EXPECT_TRUE(IsButtonChecked(pages_->ChoicePage(), P::kServerChoiceId));
  EXPECT_TRUE(Shown(kReceiveFromServer));
  EXPECT_FALSE(Shown(kReceiveFromFtp));
  EXPECT_FALSE(Shown(kReceiveFromFolder));
  EXPECT_EQ(99, GetUpDownValue(Page(kReceiveFromServer), P::kServerPortId));
  // No "FTPAnonymous": a user account, whose fields are enabled.
  EXPECT_EQ(1, GetPullDownSelection(Page(kReceiveFromFtp), P::kFtpTypeId));
  EXPECT_TRUE(GetControlView(Page(kReceiveFromFtp), P::kFtpUserId)->IsEnabled());
  pages_->Destroy();

  SettingsRegistry::SetUserString(kSection, "Type", "0");
  SettingsRegistry::SetUserString(kSection, "FTPAnonymous", "1");
  Open();
  EXPECT_TRUE(IsButtonChecked(pages_->ChoicePage(), P::kFolderChoiceId));
  EXPECT_TRUE(Shown(kReceiveFromFolder));
  EXPECT_FALSE(Shown(kReceiveFromServer));
  // The FTP page is hidden here but already loaded, so its controls can be read: the stored "1"
  // selects item 0, and the user field is disabled.
  EXPECT_EQ(0, GetPullDownSelection(Page(kReceiveFromFtp), P::kFtpTypeId));
  EXPECT_FALSE(GetControlView(Page(kReceiveFromFtp), P::kFtpUserId)->IsEnabled());

  // Choosing FTP on the choice page shows its options.
  SetButtonCheck(pages_->ChoicePage(), P::kFolderChoiceId, false);
  // The folder choice was unchecked first, leaving FTP as the single checked method. The click
  // alone switches both the page and the record's method, without a validation.
  Click(pages_->ChoicePage(), P::kFtpChoiceId);
  EXPECT_EQ(kReceiveFromFtp, record_.method);
  EXPECT_TRUE(Shown(kReceiveFromFtp));
  EXPECT_FALSE(Shown(kReceiveFromFolder));
}

TEST_F(ReceiveMethodPagesTest, TheSecureBoxSetsThePortAndTheLogonTypeResetsUserAndPassword) {
  Open();
  LWindow* server = Page(kReceiveFromServer);
  // Two clicks tick and untick the box, taking the port from 99 to 444 and back.
  Click(server, P::kServerSecureId);
  EXPECT_EQ(444, GetUpDownValue(server, P::kServerPortId));
  Click(server, P::kServerSecureId);
  EXPECT_EQ(99, GetUpDownValue(server, P::kServerPortId));

  LWindow* ftp = Page(kReceiveFromFtp);
  SetControlText(ftp, P::kFtpUserId, "someone");
  SetControlText(ftp, P::kFtpPasswordId, "pw");
  SelectPullDownItem(ftp, P::kFtpTypeId, 0);
  // The selection was made in code, so the command that makes the page react is sent explicitly.
  SendCommandToWindow(ftp, P::kFtpTypeId);
  EXPECT_EQ("Anonymous", tarvel::test::ControlText(*ftp, P::kFtpUserId));
  EXPECT_EQ("", tarvel::test::ControlText(*ftp, P::kFtpPasswordId));
  SelectPullDownItem(ftp, P::kFtpTypeId, 1);
  SendCommandToWindow(ftp, P::kFtpTypeId);
  // Going back to a user account clears "Anonymous"; the earlier "someone" is not restored.
  EXPECT_EQ("", tarvel::test::ControlText(*ftp, P::kFtpUserId));
}

TEST_F(ReceiveMethodPagesTest, ServerAndFtpValidationMessages) {
  SettingsRegistry::SetUserString(kSection, "Type", "2");
  Open();
  LWindow* server = Page(kReceiveFromServer);
  EXPECT_EQ("Invalid address", TipAfter(kReceiveFromServer, P::kServerAddressId, "  "));
  SetControlText(server, P::kServerAddressId, "dictation.example.com");
  // 0 and 65536 lie just outside the valid port range of 1 to 65535.
  SetUpDownValue(server, P::kServerPortId, 0);
  EXPECT_EQ("Invalid port", TipAfter(kReceiveFromServer, P::kServerEmailId, ""));
  SetUpDownValue(server, P::kServerPortId, 65536);
  EXPECT_EQ("Invalid port", TipAfter(kReceiveFromServer, P::kServerEmailId, ""));
  SetUpDownValue(server, P::kServerPortId, 8080);
  // The addresses are checked one by one: the first is good, and the second is enough to refuse
  // the list.
  EXPECT_EQ("Invalid email address",
            TipAfter(kReceiveFromServer, P::kServerEmailId, "a@example.com, not-an-address"));
  // Blanks and tabs around the entries are accepted.
  EXPECT_EQ("<valid>",
            TipAfter(kReceiveFromServer, P::kServerEmailId, " a@example.com,\tb@example.org "));
  EXPECT_STREQ("dictation.example.com", record_.server.address);
  EXPECT_EQ(8080, record_.server.port);

  // The FTP page checks its fields only when FTP is chosen.
  EXPECT_EQ("<valid>", TipAfter(kReceiveFromFtp, P::kFtpAddressId, ""));
  SetButtonCheck(pages_->ChoicePage(), P::kServerChoiceId, false);
  Click(pages_->ChoicePage(), P::kFtpChoiceId);
  EXPECT_EQ("Invalid address", TipAfter(kReceiveFromFtp, P::kFtpAddressId, " "));
  // The blank user is reported only once the address typed by the next call passes its own check.
  SetControlText(Page(kReceiveFromFtp), P::kFtpUserId, " ");
  EXPECT_EQ("Invalid user", TipAfter(kReceiveFromFtp, P::kFtpAddressId, "ftp.example.com"));
  EXPECT_EQ("<valid>", TipAfter(kReceiveFromFtp, P::kFtpUserId, "user"));
  EXPECT_STREQ("ftp.example.com", record_.ftpServer);
}

TEST_F(ReceiveMethodPagesTest, FolderValidationMessagesAndCreation) {
  SettingsRegistry::SetUserString(kSection, "Type", "0");
  Open();
  const std::string home = tarvel::test::TempHome();
  // The long path is one slash plus 259 letters, 260 characters in all, the shortest length
  // refused. For "/a/../b" the component ".." breaks both period rules, and the one about the
  // ending is reported. The two valid paths already exist, so they raise no alert and the count of
  // two below holds.
  const struct {
    std::string path;
    const char* tip;
  } cases[] = {
      {"  ", "Folder must not be empty"},
      {"/" + std::string(259, 'a'), "Folder must be less than 260 character long"},
      {"relative/folder", "Folder must begin with /"},
      {"/a//b", "Folder name must not be empty"},
      {"/a/b./c", "Folder name must not end with a space or period"},
      {"/a/.hidden", "Folder name must not start with a period"},
      {"/a/b\x01", "Folder name must not contain control characters"},
      {"/a/b:c", "Folder component must not contain character :"},
      {"/a/../b", "Folder name must not end with a space or period"},
      {"/", "<valid>"},
      {home + "/", "<valid>"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.tip, TipAfter(kReceiveFromFolder, P::kFolderPathId, c.path)) << c.path;

  // A missing folder: Cancel keeps the page open, "Create folder" makes it with its parents.
  const std::string missing = home + "/new/sub";
  // The answer is queued beforehand because the alert comes up inside the validation call.
  appkit::ScriptedAnswers::Get().QueueAlertAnswer(tarvel::test::AlertButtonForTesting(1));
  EXPECT_EQ("", TipAfter(kReceiveFromFolder, P::kFolderPathId, missing));
  appkit::ScriptedAnswers::Get().QueueAlertAnswer(tarvel::test::AlertButtonForTesting(0));
  // The same path raises a second alert, which shows that cancelling created nothing.
  EXPECT_EQ("<valid>", TipAfter(kReceiveFromFolder, P::kFolderPathId, missing));
  struct stat info;
  EXPECT_EQ(0, stat(missing.c_str(), &info));
  EXPECT_EQ(missing, record_.folder);
  const auto& alerts = appkit::ScriptedAnswers::Get().Alerts();
  ASSERT_EQ(2u, alerts.size());
  EXPECT_EQ("The specified folder doesn't exist, would you like to create it?",
            alerts[0].informativeText);
}

TEST_F(ReceiveMethodPagesTest, NoCheckedMethodAsksForOne) {
  Open();
  // Clears all three choices, so the test doesn't depend on which method was loaded.
  for (int id : {P::kServerChoiceId, P::kFtpChoiceId, P::kFolderChoiceId})
    SetButtonCheck(pages_->ChoicePage(), id, false);
  EXPECT_FALSE(pages_->Validate());
  const auto& alerts = appkit::ScriptedAnswers::Get().Alerts();
  ASSERT_EQ(1u, alerts.size());
  EXPECT_EQ("Please select a transfer method.", alerts[0].informativeText);
  EXPECT_EQ("Tarvel", alerts[0].messageText);
}

TEST_F(ReceiveMethodPagesTest, ServerAndFtpTestsAgainstRealPeers) {
  TransferNetworkServices::InstallAtStartUp();
  tarvel::test::FakeDictationServerForTesting fake(
      TempPath("server"),
      R"({"sdk": 4, "application": "Dictation Hub", "major": 5, "minor": 7,
          "machine": "hub1", "description": "Front office", "database": "DB00000000000001",
          "users": [{"email": "typist@example.com", "password": "pw", "name": "Tina",
                     "authority": "None", "roles": ["typist"], "comment": ""}]})");
  ASSERT_NE(0, fake.Port());
  const std::string ftpRoot = TempPath("ftproot");
  // The directory is made before the peer that serves it starts.
  mkdir(ftpRoot.c_str(), 0700);
  tarvel::test::PyFtpPeerForTesting peer(TempPath("peer"), ftpRoot);
  ASSERT_NE(0, peer.Port());

  SettingsRegistry::SetUserString(kSection, "Type", "2");
  Open();
  LWindow* server = Page(kReceiveFromServer);
  SetControlText(server, P::kServerAddressId, "127.0.0.1");
  SetUpDownValue(server, P::kServerPortId, fake.Port());
  SetControlText(server, P::kServerEmailId, "typist@example.com");
  SetControlText(server, P::kServerPasswordId, "pw");
  // No run-loop turn follows the clicks before the alerts are read, so each click has to complete
  // its connection test before it returns.
  Click(server, P::kServerTestId);

  LWindow* ftp = Page(kReceiveFromFtp);
  // Host and port go together into the one address field.
  SetControlText(ftp, P::kFtpAddressId, peer.HostPort().c_str());
  SetControlText(ftp, P::kFtpUserId, "user");
  SetControlText(ftp, P::kFtpPasswordId, "secret");
  SetControlText(ftp, P::kFtpFolderId, "/");
  // The server method is still the chosen one; the FTP test button works regardless.
  Click(ftp, P::kFtpTestId);

  const auto& alerts = appkit::ScriptedAnswers::Get().Alerts();
  ASSERT_EQ(2u, alerts.size());
  EXPECT_EQ("Velmora Connection Test", alerts[0].messageText);
  // The minor version is padded to two digits: major 5 and minor 7 appear as 5.07.
  EXPECT_EQ(
      "Connection test succeeded.\n\nServer name: hub1\nServer description: Front office\n\n"
      "Server application: Dictation Hub v 5.07\nServer SDK: v 4\nDatabase ID: DB00000000000001",
      alerts[0].informativeText);
  EXPECT_EQ("FTP Connection Test Results", alerts[1].messageText);
  EXPECT_NE(std::string::npos, alerts[1].informativeText.find("File uploaded OK."))
      << alerts[1].informativeText;
  // Confirms the upload from the peer's side, STOR being the FTP command that stores a file.
  EXPECT_TRUE(peer.Received("STOR"));
}

}  // namespace
