/*
 * Runs real modal wizards on the main run loop and checks what their pages were told to do. Create
 * blocks until the wizard ends, so each test posts its actions beforehand, and those actions must
 * finish or cancel the wizard themselves. What they observe goes into locals or page fields, which
 * are compared after Create has returned. Logging pages turn the order of calls into one string,
 * while special pages record cancel state and arranged sizes.
 */
#include "gui/wizard/wizard.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/control_records.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/controls/text_input.h"
#include "gui/controls/text_static.h"
#include "gui/layout/layout_builders.h"
#include "gui/window/window_content_view.h"
#include "gui/wizard/wizard_page.h"
#include "gui/wizard/wizard_page_view_item.h"
#include "gui/wizard/wizard_progress_page.h"
#include "gui/wizard/wizard_tab_view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/joined_log_for_testing.h"

namespace {

constexpr int kLabelId = 10;

// A page that logs what the wizard does to it ("init B", "activate B", "ok? B").
class LoggingPage : public LWizardPage {
 public:
  // The log is borrowed and has to outlive the page.
  LoggingPage(std::string name, std::vector<std::string>* log)
      : name_(std::move(name)), log_(log) {}
  void OnInit() override {
    CreateStaticText(this, kLabelId, name_.c_str(), LStaticTextFormat{}, 10, 10, 100, 17);
    log_->push_back("init " + name_);
  }
  void OnPageActivate() override { log_->push_back("activate " + name_); }
  void OnPageDeactivate() override { log_->push_back("deactivate " + name_); }
  // Logged before answering, so a refused attempt leaves a trace too.
  bool CanOK() override {
    log_->push_back("ok? " + name_);
    return !failsOk;
  }
  bool IsPageEnabled() override { return enabled; }
  bool failsOk = false;
  bool enabled = true;

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

class WizardTest : public ::testing::Test {
 protected:
  // Runs the tasks still queued while the fixture they may refer to is alive, and keeps them out
  // of the next test.
  void TearDown() override { runloop::Main().RunUntilIdle(); }
  // Adds pages named A, B, C ...
  void AddPages(int count) {
    for (int i = 0; i < count; ++i) {
      // Names follow the number of pages already held, so a second call after two pages goes on
      // with C.
      const std::string name(1, static_cast<char>('A' + pages_.size()));
      pages_.push_back(std::make_unique<LoggingPage>(name, &log_));
      wizard_.AddPage(pages_.back().get(), ("Title " + name).c_str(), "Subtitle", 200, 100, false);
    }
  }
  // Runs `action` inside the modal run, once the wizard's ready command selected the first page.
  static void DuringModal(std::function<void()> action) {
    // Called before Create, so the outer task is queued ahead of what Create posts. Posting again
    // from inside puts the action behind those tasks.
    runloop::Main().Post([action] { runloop::Main().Post(action); });
  }
  // A control that does not exist counts as not shown.
  bool Shown(uint32_t id) {
    appkit::View* view = wizard_.GetControlView(static_cast<int>(id));
    return view && !view->IsHidden();
  }
  std::string LogSince(size_t from) const { return tarvel::test::JoinedLogSince(log_, from); }

  // Destruction runs in reverse order: the pages go first, then the wizard, and last the log that
  // the pages write to.
  std::vector<std::string> log_;
  LWizard wizard_;
  std::vector<std::unique_ptr<LoggingPage>> pages_;
};

TEST_F(WizardTest, AOnePageWizardShowsFinishOnly) {
  AddPages(1);
  // Each value starts as the opposite of what is expected, so an action that never ran fails the
  // test.
  bool back = true, next = true, finish = false;
  DuringModal([&] {
    back = Shown(kCommandBack);
    next = Shown(kCommandOk);
    finish = Shown(kCommandFinish);
    // Ends the modal run; otherwise Create would not return.
    SendCommandToWindow(&wizard_, kCommandFinish);
  });
  EXPECT_TRUE(wizard_.Create(nullptr, "Set-up"));
  EXPECT_FALSE(back);
  EXPECT_FALSE(next);
  EXPECT_TRUE(finish);
  // The page is asked for its consent before it is deactivated.
  EXPECT_EQ("init A, activate A, ok? A, deactivate A", LogSince(0));
}

TEST_F(WizardTest, NextAndBackSkipDisabledPagesAndStopAtTheEnds) {
  // With B, D and E disabled, the enabled pages are A at index 0 and C at index 2, which makes C
  // the last stop for Next.
  AddPages(5);
  pages_[1]->enabled = false;
  pages_[3]->enabled = false;
  pages_[4]->enabled = false;
  // One command with its optional preparation, the tab selected afterwards and the log lines it
  // alone adds.
  struct Step {
    uint32_t command;
    std::function<void()> before;
    int expectedTab;
    const char* expectedLog;
  };
  // The steps build on each other. C is initialised in the first step only, so its second visit
  // logs just the activation, and the refusal set in the fifth step still holds for Finish in the
  // sixth.
  const Step steps[] = {
      {kCommandOk, nullptr, 2, "ok? A, deactivate A, init C, activate C"},
      {kCommandBack, nullptr, 0, "deactivate C, activate A"},
      // Back on the first enabled page leaves it selected.
      {kCommandBack, nullptr, 0, "deactivate A"},
      {kCommandOk, nullptr, 2, "ok? A, deactivate A, activate C"},
      // A page that refuses keeps the wizard on it.
      {kCommandOk, [&] { pages_[2]->failsOk = true; }, 2, "ok? C"},
      {kCommandFinish, nullptr, 2, "ok? C"},
  };
  std::vector<int> tabs;
  std::vector<std::string> logs;
  std::string titleOfC;
  size_t end = 0;
  DuringModal([&] {
    for (const Step& step : steps) {
      // Marks the log's length, so that each step is compared with its own lines and not with
      // earlier ones.
      const size_t from = log_.size();
      if (step.before)
        step.before();
      SendCommandToWindow(&wizard_, step.command);
      tabs.push_back(wizard_.tabView()->getCurrentTab());
      logs.push_back(LogSince(from));
    }
    titleOfC = pages_[2]->viewItem()->titleLabel()->StringValue();
    // Next on the last enabled page validates and ends the wizard.
    end = log_.size();
    // C must consent again, or the wizard would stay open and Create would not return.
    pages_[2]->failsOk = false;
    SendCommandToWindow(&wizard_, kCommandOk);
  });
  EXPECT_TRUE(wizard_.Create(nullptr, "Set-up"));
  // Fatal on purpose: had the action not run, the loop below would have nothing to compare and
  // would pass.
  ASSERT_EQ(std::size(steps), tabs.size());
  for (size_t i = 0; i < tabs.size(); ++i) {
    EXPECT_EQ(steps[i].expectedTab, tabs[i]) << i;
    EXPECT_EQ(steps[i].expectedLog, logs[i]) << i;
  }
  EXPECT_EQ("Title C", titleOfC);
  EXPECT_EQ("ok? C, deactivate C", LogSince(end));
  // Pages never selected were never made.
  EXPECT_EQ(nullptr, pages_[1]->GetView());
}

TEST_F(WizardTest, ButtonsKeepTheirMinimumWidthsFromTheRightWithHelpAtTheLeft) {
  AddPages(2);
  // The frame of a push button is wider than its visible part by margins that a reference
  // button of known width shows.
  struct Frame {
    // Position and width in pixels.
    int x = 0, w = 0;
  };
  Frame next, back, cancel, help;
  int margin = 0;
  DuringModal([&] {
    SendCommandToWindow(&wizard_, kCommandOk);  // the second page shows Back
    const double s = wizard_.BackingScale();
    auto frameOf = [&](uint32_t id) {
      // Frames are scaled to pixels and rounded to the nearest: 60.3 at scale 2 is 120.6 and
      // becomes 121.
      const gfx::Rect f = wizard_.GetControlView(static_cast<int>(id))->Frame();
      return Frame{static_cast<int>(f.X() * s + 0.5), static_cast<int>(f.Width() * s + 0.5)};
    };
    CreatePushButton(&wizard_, 999, "x", 0, 0, 50, 21);
    MoveControl(&wizard_, 999, 0, 0, 100, 21);
    // The reference button was moved to a width of 100, so what its frame has beyond that is the
    // margin; a frame of 112 would give 12.
    margin = frameOf(999).w - 100;
    // The second of two pages is the last, so Finish is the button measured as next.
    next = frameOf(kCommandFinish);
    back = frameOf(kCommandBack);
    cancel = frameOf(kCommandCancel);
    help = frameOf(kCommandHelp);
    SendCommandToWindow(&wizard_, kCommandCancel);
  });
  EXPECT_FALSE(wizard_.Create(nullptr, "Set-up"));
  const double s = wizard_.BackingScale();
  // Twelve character widths, rounded: at 7.3 pixels each, 87.6 becomes 88.
  const int minW = static_cast<int>(12 * wizard_.charWidthPixels + 0.5);
  EXPECT_EQ(minW, next.w - margin);
  EXPECT_EQ(minW, back.w - margin);
  EXPECT_EQ(static_cast<int>(96 * s), cancel.w - margin);
  // From left to right the order is Help, Cancel, Back, Finish.
  EXPECT_LT(back.x, next.x);
  EXPECT_LT(cancel.x, back.x);
  EXPECT_LT(help.x, cancel.x);
}

// A progress page whose work waits until it is cancelled; on its first poll it asks for
// `leave` (Back or Cancel).
class WaitingPage : public LWizardProgressPage {
 public:
  // Each IsCancelled runs a pass of the wizard's session, and it is in such a pass that the posted
  // command can be handled. The loop therefore ends only if leaving the page sets the cancel flag
  // while Run is still on the stack.
  void Run() override {
    runStarted = true;
    bool first = true;
    while (!IsCancelled()) {
      // Posted once; repeating it at each poll would queue further Back or Cancel commands.
      if (first)
        PostCommandToWindow(wizard, leave);
      first = false;
    }
    runSawCancel = true;
    tabWhenRunEnded = wizard->tabView()->getCurrentTab();
    PostCommandToWindow(wizard, kCommandCancel);  // ends the test's wizard
  }
  void EndModalWait() override {
    // Only the first end is recorded, and before the base class ends the wait, since the session
    // would be gone afterwards.
    if (waitEnds++ == 0) {
      cancelledWhenWaitEnded = IsDone();
      sessionHeldWhenWaitEnded = SessionForTesting() != nullptr;
    }
    LWizardProgressPage::EndModalWait();
  }
  uint32_t leave = kCommandBack;
  bool runStarted = false, runSawCancel = false;
  bool cancelledWhenWaitEnded = false, sessionHeldWhenWaitEnded = false;
  int waitEnds = 0;
  // No tab has index -1, so a Run that never ended stands out.
  int tabWhenRunEnded = -1;
};

// A page whose OnInit adds a row far taller than the page; it records the size it is arranged at.
class TallWizardPage : public LoggingPage {
 public:
  TallWizardPage(bool scrolls, std::vector<std::string>* log) : LoggingPage("T", log) {
    // Set in the constructor, so it is in place before the page is added to a wizard.
    verticalScroll = scrolls;
  }
  void OnInit() override {
    LoggingPage::OnInit();
    layout.BeginRow();
    // The cell refers to the label made by LoggingPage::OnInit. Its height of 900 exceeds the
    // page's 200 pixels at scale 1 and 400 at scale 2.
    layout.AddCell(MakeControlCell(kLabelId, {.width = 50, .height = 900}));
    layout.EndRow();
  }
  void ArrangeControls(int x, int y, int w, int h) override {
    // The latest call wins, so the test reads the size of the last arrangement.
    arrangedWidth = w;
    arrangedHeight = h;
    LoggingPage::ArrangeControls(x, y, w, h);
  }
  int arrangedWidth = 0, arrangedHeight = 0;
};

TEST(WizardScrollingPageTest, ArrangedToItsContentAndItsRectIsItsScrollContainer) {
  for (bool scrolls : {true, false}) {
    std::vector<std::string> log;
    LWizard wizard;
    TallWizardPage page(scrolls, &log);
    wizard.AddPage(&page, "Tall", "", 200, 100, false);
    int rect[4] = {-1, -1, -1, -1};
    int arrangedW = 0, arrangedH = 0, contentW = 0, contentH = 0;
    bool scroller = false;
    // The same double post as in DuringModal, written out because this test has no fixture.
    runloop::Main().Post([&] {
      runloop::Main().Post([&] {
        page.GetPageRect(rect);
        arrangedW = page.arrangedWidth;
        arrangedH = page.arrangedHeight;
        contentW = page.ScrollViewObject().GetContentWidth();
        contentH = page.ScrollViewObject().GetContentHeight();
        // Any width other than zero counts as a scroller being there.
        scroller = page.ScrollViewObject().VerticalScrollerWidth();
        SendCommandToWindow(&wizard, kCommandCancel);
      });
    });
    EXPECT_FALSE(wizard.Create(nullptr, "Set-up"));
    const double scale = wizard.BackingScale();
    // A layout unit is two pixels at scale 1, so 200 x 100 units make 400 x 200 pixels there and
    // twice that at scale 2.
    const int w = static_cast<int>(scale * 400), h = static_cast<int>(scale * 200);
    EXPECT_EQ(0, rect[0]);
    EXPECT_EQ(0, rect[1]);
    if (scrolls) {
      // The page shows its 200 x 100 units through its container and scrolls the rest.
      EXPECT_EQ(w, rect[2]);
      EXPECT_EQ(h, rect[3]);
      EXPECT_TRUE(scroller);
      EXPECT_GE(contentH, 900);
      EXPECT_EQ(contentW, arrangedW);
      EXPECT_EQ(contentH, arrangedH);
    } else {
      // Without scrolling the page's own view grows to its content.
      EXPECT_EQ(nullptr, page.ScrollViewObject().ScrollContainer());
      EXPECT_GE(rect[3], 900);
      EXPECT_EQ(rect[2], arrangedW);
      EXPECT_EQ(rect[3], arrangedH);
    }
    // Leftover tasks run here, while the wizard and page of this round still exist.
    runloop::Main().RunUntilIdle();
  }
}

TEST(WizardProgressPageTest, LeftWithBackOrCancelItSeesItsCancelFlagBeforeItsWaitEnds) {
  for (uint32_t leave : {kCommandBack, kCommandCancel}) {
    std::vector<std::string> log;
    LWizard wizard;
    LoggingPage first("A", &log);
    WaitingPage progress;
    progress.leave = leave;
    wizard.AddPage(&first, "First", "", 100, 60, false);
    wizard.AddPage(&progress, "Working", "", 100, 60, false);
    // The test only moves on to the second page; from there the page itself asks to leave and
    // later cancels the wizard.
    runloop::Main().Post(
        [&] { runloop::Main().Post([&] { SendCommandToWindow(&wizard, kCommandOk); }); });
    // False for both ways of leaving, because Run finishes by posting Cancel.
    EXPECT_FALSE(wizard.Create(nullptr, "Set-up"));
    EXPECT_TRUE(progress.runStarted);
    EXPECT_TRUE(progress.runSawCancel);
    EXPECT_TRUE(progress.cancelledWhenWaitEnded);
    EXPECT_TRUE(progress.sessionHeldWhenWaitEnded);
    // Back has already selected tab 0 when Run's loop ends, while Cancel leaves the progress page
    // at tab 1 selected.
    EXPECT_EQ(leave == kCommandBack ? 0 : 1, progress.tabWhenRunEnded);
    runloop::Main().RunUntilIdle();
  }
}

}  // namespace
