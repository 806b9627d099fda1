/*
 * Runs the update check against a loopback HTTP server, with the maker's hosts, the URL opener and
 * the alerts replaced, so each outcome shows up as a return value, a request count, an alert
 * caption or an opened address. The fixture points the hosts at the server before a test starts; a
 * test then serves a version file, sets the clock, system version or stored settings, and calls
 * the check. The "Settings" values steer the path: a stored newer version or a crash mark changes
 * whether the server is asked, so tests set them before the call.
 */
#include "app/shell/maker/update_check.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "app/shell/maker/maker_clock.h"
#include "core/components/maker_hosts.h"
#include "core/net/network_services.h"
#include "core/settings/settings_registry.h"
#include "core/threads/default_wait.h"
#include "core/time/date_time.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/system/os_version.h"
#include "platform/system/workspace.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/loopback_http_server_for_testing.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "transfer/net/transfer_network_services.h"

namespace {

using tarvel::test::AlertButtonForTesting;

class UpdateCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NetworkServices::Install(&TransferNetworkServices::Instance());
    // Kept in a member so that the character pointer passed to AllMakerHostsAt stays valid for the
    // whole test.
    host_ = server_.HostPort();
    hosts_ = SetMakerHostsForTesting(AllMakerHostsAt(host_.c_str()));
    opener_ = sys::SetUrlOpenerForTesting([this](const char* url) {
      opened_.push_back(url);
      return true;
    });
    appkit::ScriptedAnswers::Get().Clear();
  }
  void TearDown() override { NetworkServices::Install(nullptr); }

  void ServeVersion(const std::string& body) {
    LoopbackHttpServerForTesting::Reply reply;
    reply.body = body;
    server_.Serve(kVersionFilePath, reply);
  }
  int VersionRequests() { return server_.RequestCount(kVersionFilePath); }
  std::vector<std::string> AlertCaptions() {
    std::vector<std::string> captions;
    for (const appkit::AlertRecord& alert : appkit::ScriptedAnswers::Get().Alerts())
      captions.push_back(alert.messageText);
    return captions;
  }

  LoopbackHttpServerForTesting server_;
  std::string host_;
  ScopedRestore hosts_;
  ScopedRestore opener_;
  std::vector<std::string> opened_;
};

TEST_F(UpdateCheckTest, VersionFileFields) {
  struct Case {
    const char* body;
    int result;
    double version;
  };
  // One complete file, then one fault per row: no download, an empty download, no version, an
  // empty version. All four faults give 2, whether the field is missing or has no value.
  const Case cases[] = {
      {"version=3.11&info=http://i/&download=http://d/", 0, 3.11},
      {"version=3.11&info=http://i/", 2, 0},
      {"version=3.11&info=http://i/&download=", 2, 0},
      {"info=http://i/&download=http://d/", 2, 0},
      {"version=&info=http://i/&download=http://d/", 2, 0},
  };
  for (const Case& c : cases) {
    ServeVersion(c.body);
    VersionInfo info;
    LDefaultWait wait;
    EXPECT_EQ(c.result, DownloadVersionInfo(&wait, info)) << c.body;
    // Fields are compared for a successful read alone; the 0 in the failing rows is a filler.
    if (c.result == 0) {
      EXPECT_DOUBLE_EQ(c.version, info.version);
      EXPECT_STREQ("http://i/", info.info);
    }
  }
}

TEST_F(UpdateCheckTest, VersionsReadWithADotInAnyLocale) {
  const char* old = setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string that the pointer refers to.
  const std::string saved = old ? old : "C";
  // setlocale returns null where the German locale is not installed, and the comma-locale check is
  // then skipped instead of failing.
  if (setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
    EXPECT_DOUBLE_EQ(3.11, ReadVersionNumber("3.11"));
  }
  setlocale(LC_NUMERIC, saved.c_str());
  // The program is 0.1 here: 0.11 and 0.9 are both newer, 0.09 is not.
  for (const char* newer : {"0.11", "0.9"}) {
    // Cleared on each pass, since the version found in the first pass would otherwise be taken
    // from the settings in the second and the server not asked.
    SettingsRegistry::SetUserString("Settings", "NewerVersion", "0");
    ServeVersion(std::string("version=") + newer + "&info=i&download=d");
    double version = 0;
    EXPECT_EQ(0, CheckNewerVersion(version, true));
    EXPECT_GT(version, ReadVersionNumber("0.1")) << newer;
  }
  // The stored value is the version in hundredths: 0.9 from the last pass becomes 90.
  EXPECT_EQ(90, SettingsRegistry::GetUserInt("Settings", "NewerVersion", 0));
}

TEST_F(UpdateCheckTest, StoredNewerVersionSkipsTheServer) {
  // In hundredths, so 1511 stands for 15.11, well above the program's own 0.1.
  SettingsRegistry::SetUserString("Settings", "NewerVersion", "1511");
  double version = 0;
  EXPECT_EQ(0, CheckNewerVersion(version, true));
  EXPECT_DOUBLE_EQ(15.11, version);
  EXPECT_EQ(0, VersionRequests());
}

TEST_F(UpdateCheckTest, StartCheckWithinEighteenMonthsAsksNothingUnlessAfterACrash) {
  ServeVersion("version=0.1&info=i&download=d");
  // 17 months after the build is inside the eighteen-month limit, so the first call makes no
  // request. The served 0.1 equals the program's version, so the later call finds nothing newer
  // and lets the launch go on.
  const ScopedRestore now = SetMakerNowForTesting(AddMonths(GetBuildDate(), 17));
  EXPECT_TRUE(BackgroundVersionCheck(false));
  EXPECT_EQ(0, VersionRequests());
  SettingsRegistry::SetUserString("Settings", "VersionCheckAfterCrash", "1");
  EXPECT_TRUE(BackgroundVersionCheck(false));
  EXPECT_EQ(1, VersionRequests());
  // The crash mark is used up by the check it caused, so one crash does not make later starts ask
  // again.
  EXPECT_FALSE(SettingsRegistry::UserValueExists("Settings", "VersionCheckAfterCrash"));
}

TEST_F(UpdateCheckTest, NewerSystemWithANewerVersionEndsTheLaunch) {
  ServeVersion("version=9.5&info=i&download=d");
  const ScopedRestore os = sys::SetOsVersionForTesting(16, 0, 0);
  // 19 months is past the limit that kept the check quiet at 17.
  const ScopedRestore now = SetMakerNowForTesting(AddMonths(GetBuildDate(), 19));
  SettingsRegistry::SetUserString("Settings", "OSCheckRequired", "1");
  // Queued before the call, because the alert is answered while BackgroundVersionCheck is still
  // running.
  appkit::ScriptedAnswers::Get().QueueAlertAnswer(AlertButtonForTesting(0));
  EXPECT_FALSE(BackgroundVersionCheck(true));
  EXPECT_EQ(std::vector<std::string>{"Updated Version Required"}, AlertCaptions());
  // The page opened is the one on the maker's host, not the "i" that the served file gives as its
  // info.
  EXPECT_EQ(std::vector<std::string>{"http://" + host_ + "/tarvel/index.html"}, opened_);
}

TEST_F(UpdateCheckTest, UnreachableServerLetsTheLaunchGoOn) {
  // Overrides the fixture's hosts with a port where no server is expected to listen. As a local it
  // is undone before the fixture's own restore, which keeps the restores in reverse order.
  const ScopedRestore hosts = SetMakerHostsForTesting(AllMakerHostsAt("127.0.0.1:1"));
  const ScopedRestore now = SetMakerNowForTesting(AddMonths(GetBuildDate(), 19));
  EXPECT_TRUE(BackgroundVersionCheck(true));
  EXPECT_TRUE(AlertCaptions().empty());
}

TEST_F(UpdateCheckTest, MenuCommandOffersTheNewVersionOrSaysNone) {
  ServeVersion("version=9.5&info=http://x.test/new&download=d");
  appkit::ScriptedAnswers::Get().QueueAlertAnswer(AlertButtonForTesting(0));  // "View"
  CheckForUpdatesInteractive(nullptr);
  EXPECT_EQ(std::vector<std::string>{"Updated Version Available"}, AlertCaptions());
  EXPECT_EQ(std::vector<std::string>{"http://x.test/new"}, opened_);

  // Drops the first alert's record too; AlertCaptions would otherwise return both captions below.
  appkit::ScriptedAnswers::Get().Clear();
  const ScopedRestore hosts = SetMakerHostsForTesting(AllMakerHostsAt("127.0.0.1:1"));
  // Unlike the start check, which stays silent when the server cannot be reached, the menu command
  // tells the user.
  CheckForUpdatesInteractive(nullptr);
  EXPECT_EQ(std::vector<std::string>{"No Version Information"}, AlertCaptions());
}

}  // namespace
