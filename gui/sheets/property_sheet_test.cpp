/*
 * Tests the property sheet through real modal runs: building pages, sizing, validation on OK,
 * tear-down and help. The pages write their callbacks into one shared log, and a test compares the
 * entries made since an index it remembered. Create does not return until the sheet ends, so a
 * test first posts its steps to the run loop; they run while the sheet is up, copy what they see
 * into locals and end the sheet, and the checks follow after Create.
 */
#include "gui/sheets/property_sheet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/binding/view_binding.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/control_records.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/layout/layout_builders.h"
#include "gui/messages/bubble_tips.h"
#include "gui/scroll/embedded_window.h"
#include "gui/scroll/scroll_window.h"
#include "gui/sheets/property_page.h"
#include "gui/sheets/property_tab_view.h"
#include "gui/window/dialog_gen_data.h"
#include "gui/window/toolkit_services.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/joined_log_for_testing.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/shown_bubble_tip_for_testing.h"

namespace {

// Shared by the control that a template's init function makes and the layout cells that refer to
// it.
constexpr int kLabelId = 10;

// A page that logs what the sheet does to it ("activate B", "ok? B", "destroy B") into a log
// shared by the pages of a sheet.
class LoggingPage : public LPropertyPage {
 public:
  LoggingPage(std::string name, std::vector<std::string>* log)
      : name_(std::move(name)), log_(log) {}
  void OnInit() override { log_->push_back("init " + name_); }
  void OnPageActivate() override { log_->push_back("activate " + name_); }
  void OnPageDeactivate() override { log_->push_back("deactivate " + name_); }
  bool CanOK() override {
    // Logged before the answer, so a refusal leaves an entry too.
    log_->push_back("ok? " + name_);
    return !failsOk;
  }
  void OnDestroy() override {
    log_->push_back("destroy " + name_);
    // Runs after the entry is logged and lets a test act in the middle of the sheet's tear-down.
    if (onDestroy)
      onDestroy();
  }
  bool failsOk = false;
  std::function<void()> onDestroy;

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

// A scrolling page whose OnInit adds a row far taller than its template.
class TallPage : public LoggingPage {
 public:
  explicit TallPage(std::vector<std::string>* log) : LoggingPage("T", log) {
    // Set in the constructor because CreateAsPage asks whether the page scrolls before it calls
    // OnInit.
    verticalScroll = true;
  }
  void OnInit() override {
    LoggingPage::OnInit();
    layout.BeginRow();
    // The cell refers to the label made by the template's init function, which has run by now.
    // CreateAsPage has also finished measuring, so the 900 pixels reach the scrolled content but
    // not pageHeight.
    layout.AddCell(MakeControlCell(kLabelId, {.width = 100, .height = 900}));
    layout.EndRow();
  }
};

void AddLabel(LWindow* window, intptr_t, intptr_t, intptr_t) {
  CreateStaticText(window, kLabelId, "Setting", LStaticTextFormat{}, 10, 10, 100, 17);
}

LDialogGenData Template(const char* title, uint32_t width, uint32_t height) {
  LDialogGenData data;
  data.Set(title, width, height, &AddLabel, 0);
  return data;
}

class PropertySheetTest : public ::testing::Test {
 protected:
  // Runs whatever is still posted while the fixture's members exist, since they are destroyed only
  // after TearDown.
  void TearDown() override { runloop::Main().RunUntilIdle(); }
  // Adds pages named A, B, C ... with the labels given (null: the template's title).
  void AddPages(const std::vector<const char*>& labels, uint32_t width = 200) {
    for (const char* label : labels) {
      // The letter comes from the number of pages in pages_, so a second call goes on where the
      // first stopped, and a page added to the sheet directly takes no letter.
      const std::string name(1, static_cast<char>('A' + pages_.size()));
      pages_.push_back(std::make_unique<LoggingPage>(name, &log_));
      // The temporary title string lives until the end of this statement, so its characters stay
      // valid throughout AddPage.
      sheet_.AddPage(pages_.back().get(), Template(("Title " + name).c_str(), width, 100), label);
    }
  }
  // Runs `action` inside the sheet's modal run.
  static void DuringModal(std::function<void()> action) { runloop::Main().Post(std::move(action)); }
  // The log entries since `from`, joined by ", ".
  std::string LogSince(size_t from) const { return tarvel::test::JoinedLogSince(log_, from); }

  // Declared first and therefore destroyed last: the pages hold a pointer to it.
  std::vector<std::string> log_;
  LPropertySheet sheet_;
  std::vector<std::unique_ptr<LoggingPage>> pages_;
};

TEST_F(PropertySheetTest, PagesAreBuiltInTabOrderWithTheirLabelsOrTitles) {
  AddPages({"First", nullptr});
  LPropertyTabViewImpl* tabs = sheet_.tabView();
  ASSERT_EQ(2, tabs->count());
  EXPECT_EQ("First", tabs->TabViewItemAtIndex(0)->Label());
  EXPECT_EQ("Title B", tabs->TabViewItemAtIndex(1)->Label());
  // These pages do not scroll, so the tab holds the page's own view.
  EXPECT_EQ(pages_[1]->GetView(), tabs->getWindowHandleForPageAtIndex(1));
  EXPECT_EQ(&sheet_, pages_[0]->sheet);
  EXPECT_NE(nullptr, pages_[0]->GetControlView(kLabelId));
  EXPECT_EQ(200, pages_[0]->pageWidth);
  EXPECT_EQ(100, pages_[0]->pageHeight);
  // The first page was selected as it was added: shown, activated and visited.
  EXPECT_EQ(pages_[0].get(), sheet_.CurrentPage());
  EXPECT_TRUE(pages_[0]->visited);
  EXPECT_FALSE(pages_[1]->visited);
  // A is initialized before its tab exists and activated as the tab is added; adding B leaves the
  // selection alone, so B is only initialized.
  EXPECT_EQ("init A, activate A, init B", LogSince(0));
}

TEST_F(PropertySheetTest, ThePageSizeGrowsToTheLayoutOfItsControls) {
  LoggingPage page("A", &log_);
  auto wideLayout = [](LWindow* window, intptr_t, intptr_t, intptr_t) {
    CreateStaticText(window, kLabelId, "Setting", LStaticTextFormat{}, 0, 0, 10, 10);
    window->layout.BeginRow();
    window->layout.AddCell(MakeControlCell(kLabelId, {.width = 600, .height = 300}));
    window->layout.EndRow();
  };
  LDialogGenData data;
  // The 20 by 20 template is smaller than the 600 by 300 pixel layout, so the layout decides both
  // lengths: at scale 2 the page becomes 300 by 150 points.
  data.Set("Wide", 20, 20, wideLayout, 0);
  sheet_.AddPage(&page, data, nullptr);
  const double scale = page.BackingScale();
  EXPECT_EQ(static_cast<int>(600 / scale + 0.5), page.pageWidth);
  EXPECT_EQ(static_cast<int>(300 / scale + 0.5), page.pageHeight);
}

TEST_F(PropertySheetTest, APageTallerThanTheSheetScrollsInItsTab) {
  TallPage page(&log_);
  sheet_.AddPage(&page, Template("Tall", 200, 100), nullptr);
  appkit::View *tab = nullptr, *outer = nullptr, *view = nullptr;
  LPropertyPage* current = nullptr;
  bool scroller = false;
  int contentH = 0, visibleH = 0, sheetH = 0, sheetW = 0;
  // The views and sizes are read while the sheet is up, because ending it destroys the page's
  // window.
  DuringModal([&] {
    tab = sheet_.tabView()->getWindowHandleForPageAtIndex(0);
    outer = page.OuterView();
    view = page.GetView();
    current = sheet_.CurrentPage();
    LScrollView& scroll = page.ScrollViewObject();
    // Any width other than zero turns into true, which here means that a scroller is showing.
    scroller = scroll.VerticalScrollerWidth();
    contentH = scroll.GetContentHeight();
    visibleH = scroll.GetVisibleHeight();
    sheet_.GetClientSizePixels(&sheetW, &sheetH);
    SendCommandToWindow(&sheet_, kCommandCancel);
  });
  EXPECT_FALSE(sheet_.Create(nullptr, "Settings", 0));
  // The tab holds the page's scroll container; the page is found through it.
  EXPECT_EQ(outer, tab);
  EXPECT_NE(view, tab);
  EXPECT_EQ(&page, current);
  // The template's height stands: the tall row came from OnInit, after the page had been measured.
  EXPECT_EQ(100, page.pageHeight);
  EXPECT_TRUE(scroller);
  // Together these show that the row scrolls: the content holds all 900 pixels while the visible
  // part and the sheet stay smaller.
  EXPECT_GE(contentH, 900);
  EXPECT_LT(visibleH, sheetH);
  EXPECT_LT(sheetH, 900);
}

TEST_F(PropertySheetTest, TheSheetIsAsWideAsItsPageOrItsTabLabels) {
  struct Case {
    uint32_t pageWidth;
    // With 40 point pages the three labels decide the width, with 900 point pages the page does.
    bool labelsWider;
  } cases[] = {{40, true}, {900, false}};
  for (const Case& c : cases) {
    // A new sheet for each case, as a page's size is settled when it is added.
    LPropertySheet sheet;
    std::vector<std::unique_ptr<LoggingPage>> pages;
    for (const char* label : {"General settings", "Advanced options", "Keyboard shortcuts"}) {
      pages.push_back(std::make_unique<LoggingPage>(label, &log_));
      sheet.AddPage(pages.back().get(), Template(label, c.pageWidth, 120), label);
    }
    const double scale = sheet.BackingScale();
    int labels = 0;
    for (int i = 0; i < 3; ++i) {
      const int label = static_cast<int>(sheet.tabView()->TabViewItemAtIndex(i)->SizeOfLabel());
      // Must truncate tab by tab as FitToPage does. At scale 1.5 three labels of 61 points give 3
      // * 127 = 381, where truncating the sum would give 382.
      labels += static_cast<int>(scale * (label + 24));
    }
    const int page = static_cast<int>(scale * c.pageWidth);
    // Makes sure that the case exercises the side it is meant for, whatever the font makes of the
    // labels.
    EXPECT_EQ(c.labelsWider, labels > page);
    const int content = c.labelsWider ? labels : page;
    const int margin = static_cast<int>(2 * sheet.charWidthPixels + 0.5);
    // Measured once the sheet is up (the first fit, made as the first page was added, saw one
    // tab only).
    int w = 0, h = 0, tabViewW = 0;
    DuringModal([&] {
      sheet.GetClientSizePixels(&w, &h);
      // The frame is in points; scaling and rounding bring it back to the pixels FitToPage worked
      // with.
      tabViewW = static_cast<int>(sheet.tabView()->Frame().Width() * scale + 0.5);
      SendCommandToWindow(&sheet, kCommandCancel);
    });
    EXPECT_FALSE(sheet.Create(nullptr, "Sheet", 0));
    // The margin stands on both sides of the content, hence twice.
    EXPECT_EQ(content + 2 * margin, w) << c.pageWidth;
    // The 14 points are the room for the bezel, which FitToPage adds to the tab view but not to
    // the sheet: 28 pixels at scale 2.
    EXPECT_EQ(static_cast<int>(14 * scale) + content, tabViewW) << c.pageWidth;
  }
}

TEST_F(PropertySheetTest, OkAsksOnlyVisitedPagesAndSelectsTheFirstThatRefuses) {
  AddPages({"A", "B", "C"});
  pages_[1]->failsOk = true;
  pages_[2]->failsOk = true;
  // B and C were never shown: OK is not blocked by them.
  DuringModal([&] { SendCommandToWindow(&sheet_, kCommandOk); });
  // Leaves out the entries made while the pages were added; the posted OK has not run yet.
  const size_t from = log_.size();
  EXPECT_TRUE(sheet_.Create(nullptr, "Settings", 0));
  // Only A was selected, so only A is asked, yet the windows of all three pages are destroyed.
  EXPECT_EQ("ok? A, destroy A, destroy B, destroy C", LogSince(from));
}

TEST_F(PropertySheetTest, AVisitedFailingPageIsSelectedAndKeepsTheSheetOpen) {
  AddPages({"A", "B", "C"});
  pages_[2]->failsOk = true;
  bool stillOpen = false;
  int selectedAfterOk = -1;
  size_t from = 0;
  DuringModal([&] {
    // Going to C and back marks it visited while leaving A selected, so the refusal has to bring C
    // forward itself. B is passed over and stays unvisited.
    sheet_.tabView()->selectTab(2);
    sheet_.tabView()->selectTab(0);
    // Taken after the tab changes, so that their activate and deactivate entries stay out of the
    // comparison.
    from = log_.size();
    SendCommandToWindow(&sheet_, kCommandOk);
    // The command has been handled by the time the call returns, so the result of the refused OK
    // can be read at once.
    stillOpen = sheet_.IsAlive();
    selectedAfterOk = sheet_.tabView()->getCurrentTab();
    SendCommandToWindow(&sheet_, kCommandCancel);
  });
  EXPECT_FALSE(sheet_.Create(nullptr, "Settings", 0));
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(2, selectedAfterOk);
  EXPECT_FALSE(pages_[1]->visited);
  // A accepts, B is skipped and C refuses, which moves the selection from A to C. Cancel then
  // destroys the pages without asking any of them again.
  EXPECT_EQ("ok? A, ok? C, deactivate A, activate C, destroy A, destroy B, destroy C",
            LogSince(from));
}

// A page whose OK check shows a tip at a control of a window nested in the page, as an options
// panel inside a page does, and refuses.
class NestedTipPage : public LoggingPage {
 public:
  static constexpr int kNestedFieldId = 20;
  explicit NestedTipPage(std::vector<std::string>* log) : LoggingPage("N", log) {}
  void OnInit() override {
    LoggingPage::OnInit();
    // Possible only from OnInit on, when the page has a view for the nested window to sit in.
    nested.Create(this);
    CreateStaticText(&nested, kNestedFieldId, "", LStaticTextFormat{}, 10, 10, 100, 17);
    nested.LayoutScrollContent(10, 30, 180, 60);
    BindViewToWindow(*nested.GetView(), &nested);
  }
  void OnDestroy() override {
    // The nested window goes first, while the page that contains it is still there.
    LEmbeddedWindow::Destroy(nested);
    LoggingPage::OnDestroy();
  }
  bool CanOK() override {
    (void)LoggingPage::CanOK();
    ::ShowBubbleTip(&nested, &nested.bubbleTip, kNestedFieldId, "Folder must not be empty");
    // The refusal makes the sheet select this page's tab, after the tip was already requested.
    return false;
  }
  class Nested : public LScrollWindow {
    void OnInit() override {}
  } nested;
};

// OK on another tab: the refusing page comes forward, and its nested window's tip shows.
TEST_F(PropertySheetTest, ATipOfARefusingPagesNestedWindowShowsOnItsTabBroughtForward) {
  tarvel::test::ScopedBubbleTipsForTesting tips;
  NestedTipPage refusing(&log_);
  // Added first, this page becomes tab 0 and is selected at once, which marks it visited; the page
  // labelled Types becomes tab 1.
  sheet_.AddPage(&refusing, Template("Method", 200, 100), "Method");
  AddPages({"Types"});
  int selectedAfterOk = -1;
  std::string tip;
  DuringModal([&] {
    // Moves away from the refusing page, so that OK has to bring it forward.
    sheet_.tabView()->selectTab(1);
    SendCommandToWindow(&sheet_, kCommandOk);
    selectedAfterOk = sheet_.tabView()->getCurrentTab();
    // Read before Cancel, which destroys the nested window together with the page.
    tip = tarvel::test::ShownBubbleTipText(refusing.nested);
    SendCommandToWindow(&sheet_, kCommandCancel);
  });
  EXPECT_FALSE(sheet_.Create(nullptr, "Settings", 0));
  EXPECT_EQ(0, selectedAfterOk);
  EXPECT_EQ("Folder must not be empty", tip);
}

TEST_F(PropertySheetTest, AStartTabPastTheLastSelectsTheLast) {
  AddPages({"A", "B", "C"});
  int selected = -1;
  std::string title;
  DuringModal([&] {
    selected = sheet_.tabView()->getCurrentTab();
    title = sheet_.window->Title();
    SendCommandToWindow(&sheet_, kCommandCancel);
  });
  // Index 9 with three pages ends up at the last one, index 2.
  EXPECT_FALSE(sheet_.Create(nullptr, "Settings", 9));
  EXPECT_EQ(2, selected);
  EXPECT_EQ("Settings", title);
  // The tab reached this way counts as shown, so OK would ask its page.
  EXPECT_TRUE(pages_[2]->visited);
}

TEST_F(PropertySheetTest, SelectingATabWhileTheSheetClosesDoesNothing) {
  AddPages({"A", "B"});
  // Page B, current, asks for page A while the sheet tears it down.
  pages_[1]->onDestroy = [&] { sheet_.tabView()->selectTab(0); };
  DuringModal([&] { SendCommandToWindow(&sheet_, kCommandOk); });
  const size_t from = log_.size();
  EXPECT_TRUE(sheet_.Create(nullptr, "Settings", 1));
  EXPECT_EQ(1, sheet_.tabView()->getCurrentTab());
  // Starting at tab 1 moves from A to B, and both were visited, so both are asked. No deactivate B
  // or activate A follows the destroy entries: the request made during tear-down had no effect.
  EXPECT_EQ("deactivate A, activate B, ok? A, ok? B, destroy A, destroy B", LogSince(from));
}

// Records the help topics opened.
class RecordingHelp : public LWindowHelpService {
 public:
  void OpenHelpTopic(const char* topic, appkit::View* view) override {
    topics.push_back(topic);
    // Keeps the view as well, so the test can tell which page the help was opened for.
    views.push_back(view);
  }
  std::vector<std::string> topics;
  std::vector<appkit::View*> views;
};

TEST_F(PropertySheetTest, HelpGoesToTheCurrentPageAndAPagesCloseCancelsTheSheet) {
  RecordingHelp help;
  LWindowHelpService::Install(&help);
  AddPages({"A", "B"});
  appkit::View* pageB = pages_[1]->GetView();
  bool hasCloseBox = true;
  DuringModal([&] {
    // Read during the run because OnInit takes the close box away; the window is created with one.
    hasCloseBox = (sheet_.window->StyleMask() & appkit::kWindowStyleClosable) != 0;
    SendCommandToWindow(&sheet_, kCommandHelp);
    // A page inside a sheet passes Close on as the sheet's Cancel, which ends the run and makes
    // Create return false.
    pages_[1]->Close();
  });
  EXPECT_FALSE(sheet_.Create(nullptr, "Settings", 1));
  // The service is a local of this test, so it has to be uninstalled before the test returns.
  LWindowHelpService::Install(nullptr);
  EXPECT_FALSE(hasCloseBox);
  EXPECT_EQ(std::vector<std::string>{"index"}, help.topics);
  EXPECT_EQ(std::vector<appkit::View*>{pageB}, help.views);
}

TEST_F(PropertySheetTest, AZeroWidthOrHeightBecomesOnePixelAndFullScreenIsLeftFirst) {
  struct Case {
    int w, h, expectedW, expectedH;
  } cases[] = {{0, 0, 1, 1}, {300, 0, 300, 1}, {0, 200, 1, 200}, {320, 240, 320, 240}};
  const double scale = sheet_.BackingScale();
  for (const Case& c : cases) {
    LWindow::SetFrameFullScreenAware(&sheet_, static_cast<int>(c.w * scale),
                                     static_cast<int>(c.h * scale), false);
    int w = 0, h = 0;
    sheet_.GetClientSizePixels(&w, &h);
    EXPECT_EQ(static_cast<int>(c.expectedW * scale), w) << c.w << " x " << c.h;
    EXPECT_EQ(static_cast<int>(c.expectedH * scale), h) << c.w << " x " << c.h;
  }

  sheet_.window->MakeKeyAndOrderFront();
  sheet_.window->ToggleFullScreen();
  // The change to full screen finishes in the run loop, so it has to run before the state is
  // checked.
  runloop::Main().RunUntilIdle();
  ASSERT_TRUE(sheet_.window->IsInFullScreen());
  LWindow::SetFrameFullScreenAware(&sheet_, static_cast<int>(250 * scale),
                                   static_cast<int>(150 * scale), false);
  // Lets the exit from full screen finish; a frame handed over for the exit takes effect only
  // then.
  runloop::Main().RunUntilIdle();
  EXPECT_FALSE(sheet_.window->IsInFullScreen());
  int w = 0, h = 0;
  sheet_.GetClientSizePixels(&w, &h);
  EXPECT_EQ(static_cast<int>(250 * scale), w);
  EXPECT_EQ(static_cast<int>(150 * scale), h);
}

}  // namespace
