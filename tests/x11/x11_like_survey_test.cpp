// The like-survey "Rate Tarvel" with real clicks on a server of its own: a close that takes up a
// survey request offers "Ask me next time."; "I don't want to tell you" sends no comment where
// "Submit" does; "run it for me again now" drops the first argument and the start goes on. Then
// the built program started as the survey's scheduled launch on a fresh HOME: with the survey
// marked to follow it records the request and ends; without, it shows the survey, and a real
// click on "Yes, I liked Tarvel." removes the agent, records the answer and ends the process, and
// one on "run it for me again now" goes on to the main window.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/maker/like_survey.h"
#include "app/shell/maker/usage_counters.h"
#include "app/shell/program_arguments.h"
#include "app/shell/scheduled_launch.h"
#include "core/components/maker_hosts.h"
#include "core/files/path.h"
#include "core/net/network_services.h"
#include "core/settings/settings_registry.h"
#include "gui/binding/view_binding.h"
#include "gui/byid/control_access.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_ids.h"
#include "gui/wizard/wizard.h"
#include "gui/wizard/wizard_page.h"
#include "gui/wizard/wizard_tab_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/bundle.h"
#include "platform/system/workspace.h"
#include "platform/testing/scoped_restore.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/build_paths.h"
#include "tests/support/file_contents.h"
#include "tests/support/loopback_http_server_for_testing.h"
#include "tests/support/recording_program_for_testing.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"
#include "transfer/net/transfer_network_services.h"

namespace {

using tarvel::test::ClickAtRootPixel;
using tarvel::test::RunLoopFor;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

constexpr int kProgramWaitMs = 120000;  // a sanitizer build starting on a busy machine
constexpr char kSurveyTitle[] = "Rate Tarvel";

std::string Setting(const char* key, const char* name) {
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(key, name, "<none>", value);
  return value;
}

// Runs `action` with the survey's wizard once it is drawn and holds the focus (it looks every
// 50 ms from now on); the action ends the wizard itself.
void WhenSurveyShows(std::function<void(LWizard&)> action) {
  runloop::Main().PostDelayed(50, [action = std::move(action)]() mutable {
    appkit::Window* modal = appkit::Application::Shared().ModalWindow();
    LMacWindow* window = modal ? WindowOfView(modal->ContentView()) : nullptr;
    if (!window || modal->Title() != kSurveyTitle || modal->DisplayedContent().IsEmpty() ||
        !appkit::X11Presenter::Shared()->HoldsFocus()) {
      WhenSurveyShows(std::move(action));
      return;
    }
    EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the survey shown on the server";
    action(static_cast<LWizard&>(static_cast<LWindow&>(*window)));
  });
}

// A real click at the centre of control `id` of `owner` (the wizard or one of its pages).
void ClickControl(LWizard& wizard, LMacWindow& owner, int id) {
  appkit::View* view = owner.GetControlView(id);
  ASSERT_NE(nullptr, view) << id;
  const gfx::Point at =
      tarvel::test::RootCentreOfViewRect(wizard.window.get(), view, view->Bounds());
  // A pointer already at the place would keep xdotool's synchronous move waiting.
  ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", "1", "1"}).exitStatus);
  ASSERT_TRUE(ClickAtRootPixel(at.x, at.y));
}

std::string ControlTitle(LMacWindow& owner, int id) {
  appkit::View* view = owner.GetControlView(id);
  return view ? view->InspectionText() : "<no control>";
}

class X11LikeSurveyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tarvel::test::StartX11BackEnd())
      GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
    hosts_ = SetMakerHostsForTesting(AllMakerHostsAt("127.0.0.1:1"));
    opener_ = sys::SetUrlOpenerForTesting([this](const char* url) {
      opened_.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    const char* plain[] = {"tarvel", nullptr};
    StoreArguments(1, plain);
    SetScheduledLaunchFlag(false);
  }
  ScopedRestore hosts_;
  ScopedRestore opener_;
  std::vector<std::string> opened_;
};

// A close that takes up a request left by a scheduled launch runs the survey at once: its first
// page offers "Ask me next time." in place of running the program again, and building it deletes
// the mark; leaving by that button records nothing and opens nothing.
TEST_F(X11LikeSurveyTest, ACloseThatTakesUpARequestOffersAskMeNextTime) {
  SettingsRegistry::SetUserString("Settings", "Thanks", "1");
  SettingsRegistry::SetUserString("Software", "ShowSurvey", "1");
  std::string offered, runAgain, markWhenShown, finish;
  WhenSurveyShows([&](LWizard& wizard) {
    LWizardPage& page = *wizard.CurrentPage();
    finish = ControlTitle(wizard, static_cast<int>(kCommandFinish));
    offered = ControlTitle(page, kSurveyAskNextTimeId);
    runAgain = ControlTitle(page, kSurveyRunAgainId);
    markWhenShown = Setting("Software", "ShowSurveyNow");
    EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                             tarvel::test::ScreenshotPath("i115-survey-ask-next-time.png")})
                     .exitStatus);
    ClickControl(wizard, page, kSurveyAskNextTimeId);
  });
  UsageCounters::OnClose(nullptr);
  EXPECT_EQ("Ask me next time.", offered);
  EXPECT_EQ("<no control>", runAgain);
  EXPECT_EQ("Ask Me Later", finish);
  EXPECT_EQ("<none>", markWhenShown) << "deleted when the page was built";
  EXPECT_EQ("<none>", Setting("Software", "ShowSurveyNow"));
  EXPECT_EQ("<none>", Setting("Software", "ShowSurvey")) << "taken up, and no answer asks again";
  EXPECT_TRUE(opened_.empty()) << opened_.front();
}

// "No, I did not like it" leads to the comment page: "Submit" sends its text as a COMMENT
// report, "I don't want to tell you" sends nothing.
TEST_F(X11LikeSurveyTest, TheCommentGoesOnSubmitAndNotOnIDontWantToTellYou) {
  NetworkServices::Install(&TransferNetworkServices::Instance());
  for (const bool submit : {false, true}) {
    SCOPED_TRACE(submit ? "Submit" : "I don't want to tell you");
    LoopbackHttpServerForTesting server;
    server.Serve("/cgi-bin/report.exe", LoopbackHttpServerForTesting::Reply{});
    const std::string host = server.HostPort();
    ScopedRestore hosts = SetMakerHostsForTesting(AllMakerHostsAt(host.c_str()));
    std::string cancelTitle;
    WhenSurveyShows([&](LWizard& wizard) {
      ClickControl(wizard, *wizard.CurrentPage(), kSurveyNotLikedId);
      ASSERT_TRUE(RunLoopUntil([&] { return wizard.tabView()->getCurrentTab() == 1; }));
      EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the comment page shown on the server";
      LWizardPage& comment = *wizard.CurrentPage();
      SetInputText(&comment, kSurveyCommentId, "The pedal stops after an hour.");
      cancelTitle = ControlTitle(wizard, static_cast<int>(kCommandCancel));
      ClickControl(wizard, wizard, static_cast<int>(submit ? kCommandFinish : kCommandCancel));
    });
    EXPECT_FALSE(RunLikeSurvey());
    EXPECT_EQ("I don't want to tell you", cancelTitle);
    ASSERT_EQ(submit ? 1 : 0, server.RequestCount("/cgi-bin/report.exe"));
    if (submit) {
      EXPECT_NE(std::string::npos, server.Requests()[0].find("The%20pedal%20stops"))
          << server.Requests()[0];
    }
  }
  NetworkServices::Install(nullptr);
}

// The scheduled launch's survey, answered "run it for me again now": argv[1] is dropped and the
// start goes on instead of quitting; nothing is recorded.
TEST_F(X11LikeSurveyTest, RunItForMeAgainNowDropsTheFirstArgumentAndTheStartGoesOn) {
  const char* arguments[] = {"tarvel", "-scheduled_launch", "-surveysched", nullptr};
  StoreArguments(3, arguments);
  WhenSurveyShows(
      [&](LWizard& wizard) { ClickControl(wizard, *wizard.CurrentPage(), kSurveyRunAgainId); });
  bool shown = false;
  EXPECT_FALSE(RunScheduledSurvey(shown)) << "the program starts";
  EXPECT_TRUE(shown);
  ASSERT_EQ(2, ArgumentCount());
  EXPECT_STREQ("tarvel", ArgumentList()[0]);
  EXPECT_STREQ("-surveysched", ArgumentList()[1]);
  EXPECT_EQ("<none>", Setting("Software", "ShowSurvey"));
}

// Where the survey's first-page buttons `ids` lie from its window's corner: the same wizard made
// here.
std::vector<gfx::Point> MeasureSurveyButtons(std::initializer_list<int> ids) {
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  std::vector<gfx::Point> offsets;
  WhenSurveyShows([&](LWizard& wizard) {
    LWizardPage& page = *wizard.CurrentPage();
    const gfx::Rect frame = presenter.Screens().RootPixelsFromScreenRect(wizard.window->Frame());
    for (int id : ids) {
      appkit::View* view = page.GetControlView(id);
      const gfx::Point centre =
          tarvel::test::RootCentreOfViewRect(wizard.window.get(), view, view->Bounds());
      offsets.push_back({centre.x - frame.X(), centre.y - frame.Y()});
    }
    page.OnCommand(kSurveyRunAgainId, 0);
  });
  (void)RunLikeSurvey();
  runloop::Main().RunUntilIdle();
  return offsets;
}

// Starts the program as the survey's scheduled launch and clicks the survey's button at
// `offset` once it shows; the process id, or -1.
pid_t StartSurveyLaunchAndClick(gfx::Point offset) {
  const pid_t survey = tarvel::test::StartProgram(
      {tarvel::test::ProgramPath(), "-scheduled_launch", "-surveysched"});
  tarvel::test::WindowGeometry window;
  if (survey <= 0 ||
      !RunLoopUntil([&] { return tarvel::test::FindVisibleWindow("^Rate Tarvel$", &window); },
                    kProgramWaitMs)) {
    ADD_FAILURE() << "the survey shows";
    return survey;
  }
  EXPECT_TRUE(tarvel::test::WaitForStillPicture(window)) << "the survey drawn";
  EXPECT_TRUE(ClickAtRootPixel(window.x + offset.x, window.y + offset.y));
  return survey;
}

// The scheduled launch of the built program on a fresh HOME ends by itself both ways; asked to
// run the program again, it starts it.
TEST_F(X11LikeSurveyTest, TheProgramsScheduledSurveyLaunchEnds) {
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  tarvel::test::SkipSetupWizardForTesting();
  // Referral data already there: the set-up thread asks no server outside this machine.
  SettingsRegistry::SetUserString("Software", "RefData", "recorded");
  const std::vector<gfx::Point> buttons = MeasureSurveyButtons({kSurveyLikedId, kSurveyRunAgainId});
  tarvel::test::RecordingProgram browser("xdg-open");

  // Marked to follow a running program: the request is recorded for a later start, no survey.
  SettingsRegistry::SetUserString("Software", "ShowSurveyNow", "1");
  EXPECT_EQ(0, RunProgram({tarvel::test::ProgramPath(), "-scheduled_launch", "-surveysched"},
                          kProgramWaitMs)
                   .exitStatus);
  EXPECT_EQ("1", Setting("Software", "ShowSurvey"));

  // The survey's own agent, as the first run's thanks page makes it.
  SettingsRegistry::DeleteValue(kSettingsCurrentUser, "Software", "ShowSurveyNow");
  SettingsRegistry::DeleteValue(kSettingsCurrentUser, "Software", "ShowSurvey");
  const std::string bin = tarvel::test::TempPath("bin");
  ASSERT_EQ(0, mkdir(bin.c_str(), 0700));
  tarvel::test::WriteFileText(bin + "/launchctl", "#!/bin/sh\nexit 0\n", 0700);
  {
    ScopedRestore executable = sys::SetExecutablePathForTesting((bin + "/tarvel").c_str());
    ASSERT_TRUE(ScheduledLaunch::CreateSchedule({}, kLikeSurveyJob, tarvel::test::ProgramPath(),
                                                kSurveyScheduledArgument, time(nullptr) + 3600));
  }
  char agents[kPathSize];
  ASSERT_TRUE(GetLaunchAgentsFolder(agents));
  const std::string agent = std::string(agents) + "/com.orvanto.tarvel.schedule.LikeSurvey.plist";
  ASSERT_EQ(0, access(agent.c_str(), F_OK));

  const pid_t survey = StartSurveyLaunchAndClick(buttons[0]);
  ASSERT_GT(survey, 0);
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(survey, kProgramWaitMs)) << "ended with status 0";
  EXPECT_NE(0, access(agent.c_str(), F_OK)) << "the agent is removed";
  EXPECT_EQ("0", Setting("Software", "ShowSurvey"));
  EXPECT_NE(std::string::npos, browser.WaitForArguments().find("/software/likeit.html?"));

  // "Run it for me again now": the same process goes on to the main window.
  const pid_t again = StartSurveyLaunchAndClick(buttons[1]);
  ASSERT_GT(again, 0);
  tarvel::test::WindowGeometry main;
  EXPECT_TRUE(
      RunLoopUntil([&] { return tarvel::test::FindVisibleWindow("Tarvel Transcription$", &main); },
                   kProgramWaitMs))
      << "the program starts";
  ASSERT_EQ(0, kill(again, SIGTERM));
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(again, kProgramWaitMs)) << "quit on SIGTERM";
}

}  // namespace
