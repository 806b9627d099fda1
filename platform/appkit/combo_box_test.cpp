/*
 * Drives a combo box in a titled window with synthetic presses and keys, and checks its selection,
 * its text and the order of its delegate calls. The fixture's rows serve as data source and
 * delegate at once and append each delegate call to one log string, so a test compares a whole
 * sequence in one line. A press on the arrow does not return until the list has closed, because
 * the list tracks in a nested run of the main loop. Whatever a test does to the open list is
 * therefore posted to the loop before the press.
 */
#include "platform/appkit/combo_box.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/clip_view.h"
#include "platform/appkit/combo_box_list.h"
#include "platform/appkit/event.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/keyboard_layout.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/panel.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/text/field_editor.h"
#include "platform/appkit/window.h"
#include "platform/appkit/window_constants.h"
#include "platform/runloop/run_loop.h"

namespace appkit {
namespace {

// The rows; records what the combo box tells.
struct ColourRows : ComboBoxDataSource, ComboBoxDelegate {
  int NumberOfItemsInComboBox(ComboBox&) override { return static_cast<int>(rows.size()); }
  // The index is not checked, so the combo box must ask only for rows below the count.
  std::string ObjectValueForItemAtIndex(ComboBox&, int index) override {
    return rows[static_cast<size_t>(index)];
  }
  void ComboBoxWillPopUp(ComboBox&) override { log += "pop;"; }
  // The text is logged as it stands at dismissal, which shows whether a choice reached the box
  // before the list went away.
  void ComboBoxWillDismiss(ComboBox& box) override { log += "dismiss " + box.StringValue() + ";"; }
  void ComboBoxSelectionDidChange(ComboBox& box) override {
    log += "selected " + std::to_string(box.IndexOfSelectedItem()) + ";";
  }
  std::vector<std::string> rows{"Red", "Green", "Blue"};
  std::string log;
};

class ComboBoxTest : public ::testing::Test {
 protected:
  // The layout is fixed first because the completion test expects certain characters from its key
  // codes.
  void SetUp() override {
    ASSERT_TRUE(KeyboardLayout::Select("us"));
    window_ = std::make_shared<Window>(gfx::Rect(100, 300, 300, 200), kWindowStyleTitled);
    box_ = std::make_shared<ComboBox>(gfx::Rect(10, 10, 120, 24));
    box_->SetUsesDataSource(true);
    box_->SetDataSource(&rows_);
    box_->SetComboDelegate(&rows_);
    window_->ContentView()->AddSubview(box_);
    window_->MakeKeyAndOrderFront();
  }
  // The tests share the main loop, so it is drained after the close and nothing queued reaches the
  // next test.
  void TearDown() override {
    window_->Close();
    runloop::Main().RunUntilIdle();
  }
  // A press at x in the box (its base coordinates).
  void PressAt(double x) {
    // Calls the box directly instead of queuing the event, so the call returns only when the box
    // has dealt with the press, including any list it opened.
    box_->MouseDown(Event::MouseEvent(EventType::kLeftMouseDown,
                                      box_->ConvertPointToView({x, 5}, nullptr), 0, 0,
                                      window_.get(), 1, 1));
  }
  // Opens the list with the arrow and runs `whileOpen` once the list shows.
  void OpenList(std::function<void(ComboBoxList&)> whileOpen) {
    // Must be posted before the press: PressAt blocks while the list is open, and the nested loop
    // run is what calls this. A failed assertion here leaves only the callback.
    runloop::Main().Post([whileOpen] {
      ASSERT_NE(ComboBoxList::Current(), nullptr);
      whileOpen(*ComboBoxList::Current());
    });
    // The box is 120 wide with the arrow at its right end: 110 hits the arrow, while 50 hits the
    // text.
    PressAt(110);
  }
  void Type(uint16_t keyCode, uint64_t modifiers = 0) {
    PostKeyDown(window_.get(), keyCode, modifiers);
    runloop::Main().RunUntilIdle();
  }

  ColourRows rows_;
  std::shared_ptr<Window> window_;
  std::shared_ptr<ComboBox> box_;
};

TEST_F(ComboBoxTest, TheArrowOpensTheListAndAChosenRowBecomesTheSelectionAndTheText) {
  int posted = 0;
  // Filtered by sender, so only this box's notifications count. The callback refers to a local
  // counter, hence the removal at the end of the test.
  const ObserverId observer = NotificationCenter::Default().AddObserver(
      kComboBoxSelectionDidChangeNotification, box_.get(), [&](const Notification&) { ++posted; });

  PressAt(50);  // on the text: no list
  EXPECT_EQ(rows_.log, "");
  OpenList([](ComboBoxList& list) { PostMouseClick(*list.GetWindow(), list.WindowPointOfRow(1)); });
  // The order matters: the selection is announced before the dismissal, and by then the text is
  // already "Green".
  EXPECT_EQ(rows_.log, "pop;selected 1;dismiss Green;");
  EXPECT_EQ(box_->StringValue(), "Green");
  EXPECT_EQ(posted, 1);
  EXPECT_FALSE(box_->IsPopUpOpen());
  EXPECT_EQ(ComboBoxList::Current(), nullptr);

  // Escape closes it without a choice; choosing the selected row again announces it once.
  rows_.log.clear();
  OpenList([](ComboBoxList& list) { PostKeyDown(list.GetWindow(), kKeyEscape); });
  EXPECT_EQ(rows_.log, "pop;dismiss Green;");
  rows_.log.clear();
  // The list opens with the selected row 1 highlighted, so Return alone chooses row 1 again.
  OpenList([](ComboBoxList& list) { PostKeyDown(list.GetWindow(), kKeyReturn); });
  EXPECT_EQ(rows_.log, "pop;selected 1;dismiss Green;");
  EXPECT_EQ(box_->IndexOfSelectedItem(), 1);

  // A selection from code is announced only when it changes; the text stays.
  rows_.log.clear();
  // Row 1 is already selected, so nothing is logged; 7 is out of range and clears the selection to
  // -1; 2 then selects the last row.
  box_->SelectItemAtIndex(1);
  box_->SelectItemAtIndex(7);
  box_->SelectItemAtIndex(2);
  EXPECT_EQ(rows_.log, "selected -1;selected 2;");
  EXPECT_EQ(box_->StringValue(), "Green");

  // The selected row 2 is gone once a single row is left, so reloading has to drop the selection.
  rows_.rows.resize(1);
  box_->ReloadData();
  EXPECT_EQ(box_->IndexOfSelectedItem(), -1);
  // The combo box has to answer this itself with empty text, as the data source would index past
  // its end.
  EXPECT_EQ(box_->ItemObjectValueAtIndex(3), "");
  EXPECT_LT(box_->TextRect().MaxX(), 120 - ComboBox::kArrowWidth + 1);
  NotificationCenter::Default().RemoveObserver(observer);
}

TEST_F(ComboBoxTest, ALongListScrollsAndTheKeysMoveTheHighlightInView) {
  rows_.rows.clear();
  for (int i = 0; i < 20; ++i)
    rows_.rows.push_back("Row " + std::to_string(i));
  // With eight rows showing, row 15 is in view at opening only if the list scrolls to it.
  box_->SetSelectedIndex(15);
  struct Seen {
    int highlighted = -2;
    bool inView = false;
  };
  std::vector<Seen> seen;
  auto look = [&seen](ComboBoxList& list) {
    const ComboBoxListView& view = *list.ListView();
    const gfx::Rect visible = list.GetScrollView()->ContentView()->DocumentVisibleRect();
    const gfx::Rect row = view.RectOfRow(view.Highlighted());
    // Both edges of the row must lie inside the visible part; a row cut in half counts as out of
    // view.
    seen.push_back({view.Highlighted(), visible.Y() <= row.Y() && row.MaxY() <= visible.MaxY()});
  };
  gfx::Rect frame, boxOnScreen;
  int level = 0;
  double rowHeight = 0;
  gfx::Rgba8 highlightPixel{};
  bool scrolled = false;
  // The nested callbacks run after this one has returned. Their reference captures hold because
  // OpenList waits for the list to close, and list and panel refer to objects that outlive the
  // callback.
  OpenList([&](ComboBoxList& list) {
    Panel& panel = *list.GetWindow();
    frame = panel.Frame();
    level = panel.Level();
    rowHeight = list.ListView()->RowHeight();
    look(list);  // opened on the selected row, scrolled to it
    PostKeyDown(&panel, kKeyDownArrow);
    PostKeyDown(&panel, kKeyDownArrow);
    // Posted behind the two Down keys, so the look sees their result: 15 + 2 = 17.
    runloop::Main().Post([&] {
      look(list);
      PostKeyDown(&panel, kKeyHome);
      PostKeyDown(&panel, kKeyPageDown);
      runloop::Main().Post([&] {
        look(list);
        const gfx::Rect row = list.ListView()->RectOfRow(8);
        // Base coordinates count up from the bottom and image rows down from the top, so y is
        // turned over below. The sample is taken 20 right of the row's middle, away from the short
        // text at its start.
        const gfx::Point at =
            list.ListView()->ConvertPointToView({row.MidX(), row.MidY()}, nullptr);
        const gfx::Image drawn = panel.RenderContent();
        highlightPixel =
            drawn.PixelAt(static_cast<int>(at.x + 20), static_cast<int>(frame.Height() - at.y));
        // Row 8 is the ninth row, so having it in view means the list is scrolled down by at least
        // one row and the wheel has room to move it back up.
        const double top = list.GetScrollView()->ContentView()->DocumentVisibleRect().Y();
        PostScrollWheel(panel, {frame.Width() / 2, frame.Height() / 2}, 0, 5);
        // The old offset is captured by value, since it goes out of scope before this runs.
        runloop::Main().Post([&, top] {
          scrolled = list.GetScrollView()->ContentView()->DocumentVisibleRect().Y() < top;
          // Return must still choose row 8: scrolling with the wheel leaves the highlight where it
          // was.
          PostKeyDown(&panel, kKeyReturn);
        });
      });
    });
  });
  // The box's y grows downward, so {0, 24} is its lower left corner. Screen y grows upward, so the
  // list's MaxY should meet this rectangle's Y.
  boxOnScreen = gfx::Rect(window_->ConvertPointToScreen(box_->ConvertPointToView({0, 24}, nullptr)),
                          gfx::Size{120, 24});
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].highlighted, 15);
  EXPECT_EQ(seen[1].highlighted, 17);
  EXPECT_EQ(seen[2].highlighted, 8) << "Home, then a page of eight rows down";
  for (const Seen& s : seen)
    EXPECT_TRUE(s.inView) << "row " << s.highlighted;
  EXPECT_TRUE(scrolled) << "the wheel scrolls the list";
  EXPECT_EQ(box_->StringValue(), "Row 8");
  // Right below the box, as wide as it, eight rows high, at the pop-up menu level.
  EXPECT_EQ(level, kPopUpMenuWindowLevel);
  EXPECT_DOUBLE_EQ(frame.X(), boxOnScreen.X());
  EXPECT_DOUBLE_EQ(frame.MaxY(), boxOnScreen.Y());
  EXPECT_DOUBLE_EQ(frame.Width(), 120);
  EXPECT_DOUBLE_EQ(frame.Height(), 8 * rowHeight + 2);
  const gfx::Color accent = GetSystemColor(SystemColor::kControlAccent);
  EXPECT_NEAR(highlightPixel.r, accent.red * 255, 2);
  EXPECT_NEAR(highlightPixel.b, accent.blue * 255, 2);

  // A press outside closes the list without a choice.
  rows_.log.clear();
  // The press goes to the box's own window, clear of the box and its list. The text stays "Row 8"
  // from the earlier choice.
  OpenList([this](ComboBoxList&) { PostMouseClick(*window_, {250, 150}); });
  EXPECT_EQ(rows_.log, "pop;dismiss Row 8;");
}

TEST_F(ComboBoxTest, ACharacterTypedAtTheEndCompletesToTheFirstRowStartingWithTheText) {
  rows_.rows = {"Red", "Green", "Grey", "Blue"};
  box_->SetCompletes(true);
  // The editor exists only while the box is being edited, so focus comes before CurrentEditor().
  ASSERT_TRUE(window_->MakeFirstResponder(box_.get()));
  ASSERT_NE(box_->CurrentEditor(), nullptr);
  FieldEditor& editor = *box_->CurrentEditor();
  auto state = [&] {
    const gfx::TextRange r = editor.SelectedRange();
    return editor.Text() + " [" + std::to_string(r.location) + "," + std::to_string(r.length) + "]";
  };
  // "G" matches "Green" before "Grey". The four added letters are left selected, giving [1,4], so
  // the next key replaces them.
  Type(kKeyG, kShiftModifier);
  EXPECT_EQ(state(), "Green [1,4]");
  EXPECT_EQ(box_->StringValue(), "Green");
  Type(kKeyDelete);  // takes the completion away, completes nothing
  EXPECT_EQ(state(), "G [1,0]");
  // "Gr" and "Gre" complete to "Green" again; the y then replaces the selected "en", and "Grey" is
  // whole with nothing left to select.
  for (uint16_t key : {kKeyR, kKeyE, kKeyY})
    Type(key);
  EXPECT_EQ(state(), "Grey [4,0]");
  Type(kKeyX);
  EXPECT_EQ(state(), "Greyx [5,0]") << "no row starts with it";

  box_->SetCompletes(false);
  // Selecting everything makes the next key replace the old text, so only the typed letter can
  // remain.
  editor.SelectAll();
  Type(kKeyB);
  EXPECT_EQ(state(), "b [1,0]");
}

}  // namespace
}  // namespace appkit
