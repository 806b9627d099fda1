#include "app/crash/crash_handler_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/crash/bug_report.h"
#include "app/crash/crash_reports.h"
#include "app/crash/crash_upload.h"
#include "app/crash/run_marker.h"
#include "core/components/maker_hosts.h"
#include "core/files/path.h"
#include "core/log/log.h"
#include "core/net/network_services.h"
#include "core/threads/thread.h"
#include "platform/appkit/application.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/window.h"
#include "platform/crash/crash_signals.h"
#include "platform/graphics/geometry.h"
#include "platform/system/system_release.h"
#include "platform/system/workspace.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/crashing_child_for_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/folder_entries.h"
#include "tests/support/loopback_http_server_for_testing.h"
#include "tests/support/temp_home.h"
#include "transfer/net/transfer_network_services.h"

namespace {

// A thread whose run overflows its stack.
class OverflowingThread : public LThread {
 public:
  ~OverflowingThread() override { StopAndWait(); }
  void Run() override { (void)tarvel::test::OverflowTheStack(0); }
};

// Installs the program's crash handling in a child (without starting a handler process) and
// crashes it; the child's wait status.
int CrashAChild(const std::function<void()>& crash) {
  return tarvel::test::RunCrashingChild(
      [] {
        char folder[kPathSize];
        if (!GetCrashReportsFolder(folder))
          return false;
        crash::CrashHandlerSetup setup{};
        setup.reportFolder = folder;
        setup.reportPrefix = kCrashReportProduct;
        setup.identity = ProgramReportIdentity();
        return crash::InstallCrashHandler(setup) == 0;
      },
      crash);
}

class CrashHandlerProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NetworkServices::Install(&TransferNetworkServices::Instance());
    server_.Serve(kCrashUploadPath, {200, "ok", "", -1, 0});
    hostPort_ = server_.HostPort();
    hosts_ = SetMakerHostsForTesting(AllMakerHostsAt(hostPort_.c_str()));
    opener_ = sys::SetUrlOpenerForTesting([this](const char* url) {
      opened_.push_back(url);
      return true;
    });
    kernel_ = sys::SetSystemReleaseForTesting(nullptr, "6.1.0-18-amd64");
    pause_ = SetCrashHandlingPauseForTesting([this](int ms) { pausedMs_ += ms; });
    // "Report Bug"
    appkit::ScriptedAnswers::Get().QueueAlertAnswer(appkit::AlertAnswer{0, {}, nullptr});
  }
  void TearDown() override { NetworkServices::Install(nullptr); }

  std::vector<std::string> Reports() {
    char folder[kPathSize];
    EXPECT_TRUE(GetCrashReportsFolder(folder));
    return tarvel::test::FolderEntries(folder);
  }

  LoopbackHttpServerForTesting server_;
  std::string hostPort_;
  ScopedRestore hosts_;
  ScopedRestore opener_;
  ScopedRestore pause_;
  ScopedRestore kernel_;
  std::vector<std::string> opened_;
  int pausedMs_ = 0;
};

// A crash of the main thread or a stack overflow on a worker thread leaves a report that the
// handler finds at once; "Report Bug" opens the page naming the upload, and the report is
// uploaded and deleted.
TEST_F(CrashHandlerProcessTest, ReportBugOpensThePageAndUploadsTheCrashReport) {
  const struct {
    const char* name;
    std::function<void()> crash;
  } cases[] = {
      {"null write", [] { tarvel::test::WriteThroughNullPointer(); }},
      {"stack overflow on a thread",
       [] {
         OverflowingThread thread;
         thread.Start();
         thread.StopAndWait();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int status = CrashAChild(c.crash);
    EXPECT_TRUE(tarvel::test::EndedBySignal(status, SIGSEGV)) << status;
    ASSERT_EQ(1u, Reports().size());
    char found[kPathSize];
    ASSERT_TRUE(FindNewestCrashReport(found));

    opened_.clear();
    const int before = server_.RequestCount(kCrashUploadPath);
    RunCrashHandlerProcess();
    EXPECT_EQ(0, pausedMs_) << "found at the first look";
    ASSERT_EQ(1u, opened_.size());
    EXPECT_NE(std::string::npos, opened_[0].find("&xi=AbTermOrHang-Linux601&")) << opened_[0];
    // The page names the report file that the crash wrote.
    EXPECT_NE(std::string::npos,
              opened_[0].find(std::string("&data=dump%3D") + CrashUploadName(found) + "%26"))
        << opened_[0];
    EXPECT_EQ(before + 1, server_.RequestCount(kCrashUploadPath));
    EXPECT_TRUE(Reports().empty()) << "the uploaded report is deleted";
    appkit::ScriptedAnswers::Get().QueueAlertAnswer(appkit::AlertAnswer{0, {}, nullptr});
  }
}

// Without a report the handler looks for 55 seconds, still asks, and opens the page without an
// upload.
TEST_F(CrashHandlerProcessTest, WithoutAReportThePageOpensWithoutDumpAndNothingIsUploaded) {
  RunCrashHandlerProcess();
  EXPECT_EQ(55000, pausedMs_);
  ASSERT_EQ(1u, opened_.size());
  EXPECT_NE(std::string::npos, opened_[0].find("&xi=AbTermOrHang-Linux601&")) << opened_[0];
  EXPECT_EQ(std::string::npos, opened_[0].find("dump")) << opened_[0];
  EXPECT_EQ(0, server_.TotalRequests());
}

// "No" ends the mode without opening anything.
TEST_F(CrashHandlerProcessTest, NoOpensNothing) {
  appkit::ScriptedAnswers::Get() = appkit::ScriptedAnswers();
  appkit::ScriptedAnswers::Get().QueueAlertAnswer(appkit::AlertAnswer{1, {}, nullptr});
  RunCrashHandlerProcess();
  EXPECT_TRUE(opened_.empty());
}

// The question answered, either way, the crashed run's lock file goes, so that the next start
// does not ask about the same crash.
TEST_F(CrashHandlerProcessTest, AnAnswerRemovesTheCrashedRunsLockFile) {
  for (const int button : {0, 1}) {
    SCOPED_TRACE(button == 0 ? "Report Bug" : "No");
    appkit::ScriptedAnswers::Get() = appkit::ScriptedAnswers();
    appkit::ScriptedAnswers::Get().QueueAlertAnswer(appkit::AlertAnswer{button, {}, nullptr});
    char lock[kRunLockPathSize];
    ASSERT_TRUE(BuildRunLockPath(lock));
    mkdir(std::string(lock).substr(0, std::string(lock).rfind('/')).c_str(), 0700);
    uint8_t marker[kRunMarkerBytes];
    MakeRunMarker(time(nullptr), 0, marker);
    tarvel::test::WriteFileText(lock, std::string(reinterpret_cast<char*>(marker), sizeof marker));
    RunCrashHandlerProcess();
    EXPECT_NE(0, access(lock, F_OK)) << "the answered crash's file is gone";
  }
}

// A start that comes while the handler's box stands does not ask about the same crash: it runs
// with a lock file of its own, which the handler's answer leaves alone. The box names its caption
// in its title and stands near the top of the screen, wholly above where the start's centred boxes
// stand.
TEST_F(CrashHandlerProcessTest, AStartWhileTheBoxStandsLeavesTheQuestionToIt) {
  appkit::ScriptedAnswers::Get() = appkit::ScriptedAnswers();
  RunLockRecord nextStart;
  ASSERT_TRUE(BuildRunLockPath(nextStart.path));
  mkdir(std::string(nextStart.path).substr(0, std::string(nextStart.path).rfind('/')).c_str(),
        0700);
  uint8_t marker[kRunMarkerBytes];
  MakeRunMarker(time(nullptr), 0, marker);
  tarvel::test::WriteFileText(nextStart.path,
                              std::string(reinterpret_cast<char*>(marker), sizeof marker));
  bool startAsked = true;
  gfx::Rect box, screen;
  appkit::ScriptedAnswers::Get().QueueAlertAnswer(
      appkit::AlertAnswer{1, {}, [&] {
                            startAsked = TakeRunLockOrFindAbnormalEnd(nextStart);
                            box = appkit::Application::Shared().ModalWindow()->Frame();
                            screen = appkit::Screen::Main()->VisibleFrame();
                          }});
  RunCrashHandlerProcess();
  EXPECT_FALSE(startAsked);
  EXPECT_GE(nextStart.descriptor, 0) << "the start holds a lock file of its own";
  EXPECT_EQ(0, access(nextStart.path, F_OK)) << "the answer left the start's lock file";
  CloseRunLockFile(nextStart);
  EXPECT_EQ(kAbnormalTerminationCaption, appkit::ScriptedAnswers::Get().Alerts().back().title);
  EXPECT_GT(box.MinY(), screen.MidY() + box.Height() / 2) << "above a centred box of its size";
}

// The crash writes nothing to the daily log; the start that follows names its report there in one
// line, which the starts after it do not write again.
TEST_F(CrashHandlerProcessTest, TheNextStartNamesTheCrashReportInTheDailyLogOnce) {
  const std::string logs = tarvel::test::TempPath("logs");
  ASSERT_EQ(0, mkdir(logs.c_str(), 0700));
  Log::Get().SetFolderForTesting(logs.c_str());
  auto logged = [&logs] {
    std::string text;
    for (const std::string& name : tarvel::test::FolderEntries(logs))
      text += tarvel::test::ReadFileText(logs + "/" + name);
    return text;
  };
  LogNewCrashReport();
  EXPECT_EQ("", logged()) << "no report, no line";
  EXPECT_TRUE(tarvel::test::EndedBySignal(
      CrashAChild([] { tarvel::test::WriteThroughNullPointer(); }), SIGSEGV));
  EXPECT_EQ("", logged()) << "the crash itself";
  char report[kPathSize];
  ASSERT_TRUE(FindNewestCrashReport(report));
  LogNewCrashReport();
  LogNewCrashReport();
  const std::string text = logged();
  EXPECT_EQ(1, std::count(text.begin(), text.end(), '\n')) << text;
  EXPECT_NE(std::string::npos, text.find(report)) << text;
}

}  // namespace
