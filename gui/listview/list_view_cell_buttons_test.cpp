/*
 * Drives the list's button and check-box cells with posted mouse events, and the row model behind
 * such cells with direct calls. In the button cases a recording row view lies behind the button,
 * so one press can be followed either to the target's action or to the events the row receives.
 * The check-box case follows a click into the row's stored state and on to the command the window
 * records. Posted events are handled only when the run loop runs, so each result is read after it
 * has gone idle.
 */
#include "gui/listview/list_view_cell_buttons.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/listview/list_view_manager.h"
#include "gui/listview/list_view_row_model.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/pasteboard_item.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/list_view_window_for_testing.h"

namespace {

// A view that notes the mouse events that reach it.
class PressRecordingView : public appkit::View {
 public:
  using appkit::View::View;
  bool IsFlipped() const override { return true; }
  void MouseDown(const appkit::Event& event) override { Note("down", event); }
  void MouseDragged(const appkit::Event& event) override { Note("drag", event); }
  void MouseUp(const appkit::Event& event) override { Note("up", event); }
  // The null view stands for window coordinates. Only the whole x is kept, so a press at x 40 of
  // the row reads "down@40" wherever the row lies in the window.
  void Note(const char* what, const appkit::Event& event) {
    const gfx::Point at = ConvertPointFromView(event.LocationInWindow(), nullptr);
    seen.push_back(std::string(what) + "@" + std::to_string(static_cast<int>(at.x)));
  }
  std::vector<std::string> seen;
};

// The target of the clickable buttons: counts the actions it performs.
class CellClickCounter : public appkit::Responder {
 public:
  bool RespondsToAction(std::string_view action) const override {
    return action == "handleCellClick:";
  }
  void PerformAction(std::string_view /*action*/, appkit::Responder* sender) override {
    ++clicks;
    lastSender = sender;
  }
  int clicks = 0;
  // Held only to compare its address with the button's; not owned.
  appkit::Responder* lastSender = nullptr;
};

TEST(ListViewClickableButtonTest, OnlyAReleaseInsideFiresADragOutHandsThePressOn) {
  struct Step {
    enum Kind { kDrag, kUp } kind;
    int x;
  };
  // One gesture: a press at x 40 with these modifiers, then the steps. `clicks` is what the target
  // must count, `passedOn` what the row behind the button must have seen.
  struct Case {
    const char* name;
    uint64_t modifiers;
    std::vector<Step> steps;
    int clicks;
    std::vector<std::string> passedOn;
  };
  // The button spans x 20 .. 120 of its container; presses are at x 40.
  const Case cases[] = {
      {"click", 0, {{Step::kUp, 40}}, 1, {}},
      {"drag inside, release inside",
       0,
       {{Step::kDrag, 60}, {Step::kDrag, 110}, {Step::kUp, 90}},
       1,
       {}},
      {"drag out, release outside",
       0,
       {{Step::kDrag, 60}, {Step::kDrag, 150}, {Step::kDrag, 170}, {Step::kUp, 170}},
       0,
       {"down@40", "drag@150", "drag@170", "up@170"}},
      {"drag out and back, release inside",
       0,
       {{Step::kDrag, 150}, {Step::kUp, 40}},
       0,
       {"down@40", "drag@150", "up@40"}},
      {"shift", appkit::kShiftModifier, {{Step::kUp, 40}}, 0, {"down@40", "up@40"}},
      {"command", appkit::kCommandModifier, {{Step::kUp, 40}}, 0, {"down@40", "up@40"}},
  };
  // Window, row, button and target are made anew for each case, so no highlight, count or recorded
  // event carries over.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tarvel::test::RecordingWindow window;
    window.CreateNativeWindow(300, 200, appkit::kWindowStyleTitled, false, nullptr);
    auto row = std::make_shared<PressRecordingView>(gfx::Rect(0, 10, 300, 30));
    auto button = std::make_shared<LCocoaListViewClickableButton>(gfx::Rect(20, 5, 100, 20));
    CellClickCounter target;
    button->SetTarget(&target);
    button->SetAction("handleCellClick:");
    row->AddSubview(button);
    window.GetView()->AddSubview(row);
    window.Show(0, true);
    runloop::Main().RunUntilIdle();
    appkit::Window& native = *window.window;
    // The button covers y 5 to 25 of the row; y 15 is its middle height, so x alone decides
    // between inside and outside.
    auto at = [&](int x) { return row->ConvertPointToView(gfx::Point{double(x), 15}, nullptr); };
    // The press, its steps and the release are all posted before the run loop runs again. Each
    // case ends with a kUp step, so no press is left open.
    appkit::PostMouseDown(native, at(40), appkit::MouseButton::kLeft, 1, c.modifiers);
    for (const Step& step : c.steps) {
      if (step.kind == Step::kDrag)
        appkit::PostMouseDrag(native, at(step.x), appkit::MouseButton::kLeft, c.modifiers);
      else
        appkit::PostMouseUp(native, at(step.x), appkit::MouseButton::kLeft, 1, c.modifiers);
    }
    runloop::Main().RunUntilIdle();
    EXPECT_EQ(target.clicks, c.clicks);
    if (c.clicks) {
      EXPECT_EQ(target.lastSender, button.get());
    }
    // In the third case the drag at 60 is still inside and never shows up here; the one at 150
    // leaves the button, and the row then gets the held-back press first: "down@40", "drag@150".
    // Coming back in, as the fourth case does at x 40, does not return the press to the button.
    EXPECT_EQ(row->seen, c.passedOn);
    // The highlight must be gone after every outcome, also when the release went to the row.
    EXPECT_FALSE(button->IsHighlighted());
    window.Destroy();
    // Runs what closing the window left pending while the row, button and target still exist.
    runloop::Main().RunUntilIdle();
  }
}

// The null title ends the table; loops over such tables stop there.
const LVColDynamicGlobal kCheckButtonColumns[] = {{"Name", 10, 0, false}, {nullptr, -1, 0, false}};

TEST(ListViewCheckButtonTest, AClickStoresTheStateInTheRowAndSendsTheCheckCommand) {
  tarvel::test::ListViewWindow w(kCheckButtonColumns, nullptr);
  w.manager->setCheckStateChangeCommand(310);
  LCocoaListViewRowModel row(1);
  auto button = std::make_shared<LCocoaListViewCheckButton>(gfx::Rect(314, 20, 14, 14), &w.window);
  EXPECT_EQ(button->GetButtonType(), appkit::ButtonType::kSwitch);
  EXPECT_EQ(button->Title(), "");
  // No list made this button, so it gets its row and its manager by hand: the row takes the state,
  // the manager holds command 310.
  button->setRow(&row);
  button->setListViewManager(w.manager);
  w.window.GetView()->AddSubview(button);
  // The centre of the 14 by 14 box, converted to window coordinates for the posted click.
  const gfx::Point middle = button->ConvertPointToView(gfx::Point{7, 7}, nullptr);
  // The first click must check the row and the second uncheck it, so a button that only ever sets
  // the mark fails in the second round.
  const bool expected[] = {true, false};
  for (bool checked : expected) {
    appkit::PostMouseClick(*w.window.window, middle);
    runloop::Main().RunUntilIdle();
    EXPECT_EQ(row.checkboxState(), checked);
  }
  EXPECT_EQ(w.window.commands, (std::vector<uint32_t>{310, 310}));
}

TEST(ListViewRowModelTest, CellsAreMadeOnFirstUseAndOnlyTheFirstMayShowAnImage) {
  LCocoaListViewRowModel row(3);
  EXPECT_EQ(row.delegate(), &row);
  EXPECT_EQ(row.itemForColumn("Size_1"), nullptr);
  EXPECT_EQ(row.textForColumn("Size_1"), "");
  EXPECT_EQ(row.dataForColumn("Size_1"), 0u);
  EXPECT_EQ(row.imageForColumn("Size_1"), nullptr);
  EXPECT_TRUE(row.items().empty()) << "reading makes no cell";

  // Three setters with three new identifiers make three cells, and a null text makes one too. The
  // order matters: Size_1 is made first and so may show an image, whatever number its identifier
  // ends in.
  row.setData(77, "Size_1");
  row.setText("Anna", "Name_0");
  row.setText(nullptr, "Date_2");
  EXPECT_EQ(row.items().size(), 3u);
  EXPECT_TRUE(row.itemForColumn("Size_1")->canShowImage()) << "the first cell made";
  EXPECT_FALSE(row.itemForColumn("Name_0")->canShowImage());
  EXPECT_EQ(row.dataForColumn("Size_1"), 77u);
  EXPECT_EQ(row.textForColumn("Name_0"), "Anna");
  EXPECT_EQ(row.textForColumn("Date_2"), "");
  // Asking again for an existing cell gives the same object, not a new one.
  EXPECT_EQ(row.getOrCreateItem("Name_0"), row.itemForColumn("Name_0"));

  // Date_2 was the third cell made, yet it may show an image once it has been given one.
  auto picture = std::make_shared<gfx::Image>(gfx::Image::Create(4, 4));
  row.setImage(picture, "Date_2");
  EXPECT_TRUE(row.itemForColumn("Date_2")->canShowImage());
  EXPECT_EQ(row.imageForColumn("Date_2"), picture);

  // Key-value access by a column identifier gives the cell (sorting reads it so).
  const appkit::KeyValue value = row.ValueForKey("Name_0");
  EXPECT_EQ(value.text, "Anna");
  EXPECT_EQ(value.object, static_cast<const void*>(row.itemForColumn("Name_0")));

  const std::shared_ptr<appkit::PasteboardItem> dragged = row.pasteboardWriter("Name_0");
  ASSERT_NE(dragged, nullptr);
  EXPECT_EQ(dragged->Types(), std::vector<std::string>{"com.orvanto.LCocoaListViewRowModel"});
  // The item carries the type's own name as its string, not the cell's text "Anna".
  EXPECT_EQ(dragged->StringForType("com.orvanto.LCocoaListViewRowModel"),
            "com.orvanto.LCocoaListViewRowModel");
}

}  // namespace
