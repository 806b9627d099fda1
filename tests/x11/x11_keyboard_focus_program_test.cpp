// The built program worked by keyboard alone through its dialogs and boxes, on the test's X
// server: in Dictation Information the focus ring stands on the control that Space presses at
// every Tab stop; Forward Dictation(s) reads each row left to right; an in-place rename ends by
// Escape with the old name and takes Ctrl+A as its own; "Confirm Delete" opens on its Cancel with
// the ring shown, and Tab then Space presses the button the ring moved to. Where each control
// lies is learnt from the same dialogs opened in this process first (the same code, fonts and
// scale), as pixels inside their X window. One program start serves every case.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/mainwindow/dialogs/dictation_info_dialog.h"
#include "app/transfer/forward_dialog.h"
#include "core/settings/ini_file.h"
#include "core/settings/settings_registry.h"
#include "dictation/record/dictation.h"
#include "gui/byid/control_access.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/messages/message_box.h"
#include "gui/window/mac_window.h"
#include "platform/appkit/alert.h"
#include "platform/appkit/application.h"
#include "platform/appkit/button.h"
#include "platform/appkit/control.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/build_paths.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::DuringNextModal;
using tarvel::test::FindVisibleWindow;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::Screenshot;
using tarvel::test::WindowGeometry;

constexpr int kProgramWaitMs = 120000;  // a sanitizer build starting on a busy machine
constexpr char kMainWindow[] = "Tarvel Transcription$";
constexpr char kInfoWindow[] = "^Dictation Information$";
constexpr char kForwardWindow[] = "^Forward Dictation";
// Ring pixels round the control that has it: its stroke is three pixels wide all round.
constexpr int kRingPixels = 100;

// A control's rectangle in pixels from the top-left corner of its X window.
struct Box {
  int x = 0, y = 0, width = 0, height = 0;
};

// The control's box inside the X window `window` of the dialog it belongs to.
Box BoxOf(appkit::Window* native, appkit::View* view, const WindowGeometry& window) {
  const gfx::Rect b = view->Bounds();
  const gfx::Point a =
      tarvel::test::RootPixelOfViewPoint(native, view, gfx::Point{b.MinX(), b.MinY()});
  const gfx::Point c =
      tarvel::test::RootPixelOfViewPoint(native, view, gfx::Point{b.MaxX(), b.MaxY()});
  const int left = static_cast<int>(std::min(a.x, c.x)), top = static_cast<int>(std::min(a.y, c.y));
  return Box{left - window.x, top - window.y, static_cast<int>(std::max(a.x, c.x)) - left,
             static_cast<int>(std::max(a.y, c.y)) - top};
}

// The focus ring's colour (a half-transparent blue) over the window's grey or a field's white.
bool IsRingPixel(const std::vector<int>& rgb) {
  return rgb.size() == 3 && rgb[0] >= 100 && rgb[0] <= 150 && rgb[1] >= 150 && rgb[1] <= 200 &&
         rgb[2] >= 215 && rgb[2] <= 250;
}

// The ring pixels in a band four pixels either side of the box's edges, where a ring round the
// control (outside it) or a field's own ring (inside it) lies.
int RingPixelsRound(const Screenshot& shot, const WindowGeometry& window, const Box& box) {
  int count = 0;
  for (int y = box.y - 4; y < box.y + box.height + 4; ++y) {
    for (int x = box.x - 4; x < box.x + box.width + 4; ++x) {
      const bool inside = x >= box.x + 4 && x < box.x + box.width - 4 && y >= box.y + 4 &&
                          y < box.y + box.height - 4;
      if (!inside && IsRingPixel(shot.At(window.x + x, window.y + y)))
        ++count;
    }
  }
  return count;
}

// Whether the ring shows round `boxes[expected]` and round none of the other boxes (a neighbour
// two pixels away catches a little of it); the message names the ring pixels round each.
testing::AssertionResult RingOn(const Screenshot& shot,
                                const WindowGeometry& window,
                                const std::vector<Box>& boxes,
                                size_t expected) {
  std::vector<int> counts;
  std::string listed;
  for (size_t i = 0; i < boxes.size(); ++i) {
    counts.push_back(RingPixelsRound(shot, window, boxes[i]));
    listed += " " + std::to_string(i) + ":" + std::to_string(counts.back());
  }
  bool alone = counts[expected] >= kRingPixels;
  for (size_t i = 0; i < counts.size(); ++i) {
    if (i != expected && counts[i] * 4 >= counts[expected])
      alone = false;
  }
  if (alone)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the ring is not round control " << expected
                                     << " alone; ring pixels round each:" << listed;
}

void Key(const char* keys) {
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "--delay", "40", keys}).exitStatus);
}

// What the test learns of the dialogs in this process, as pixels in their X windows.
struct Places {
  std::vector<Box> infoStops;  // Dictation Information's Tab stops, from the one it opens on
  size_t infoHelp = 0;         // which of them is "?" and which Cancel
  size_t infoCancel = 0;
  std::vector<Box> forwardRows;  // the address field, "Email settings...", folder, "Browse..."
  // The boxes' buttons as offsets from the bottom-right corner of their X window (the boxes'
  // heights follow their texts; the buttons keep to the bottom): Cancel, then Delete.
  std::vector<Box> boxButtonsFromCorner;
};

// A record of one dictation with a sender, as the dialogs read it.
std::string WriteRecord() {
  const std::string dat = tarvel::test::TempPath("00000001.dat");
  for (auto [key, value] : {std::pair{"name", "learn"}, {"sendername", "Anna Berg"}})
    IniFile::WriteString(dat.c_str(), "file", key, value);
  return dat;
}

void LearnInfoStops(Places* places, Dictation* record) {
  DuringNextModal([places](LMacWindow& dialog) {
    WindowGeometry window;
    ASSERT_TRUE(RunLoopUntil([&] { return FindVisibleWindow(kInfoWindow, &window); }));
    appkit::Window* native = dialog.window.get();
    appkit::View* help = GetControlView(&dialog, static_cast<int>(kCommandHelp));
    appkit::View* cancel = GetControlView(&dialog, static_cast<int>(kCommandCancel));
    ASSERT_NE(native->FirstResponder(), native) << "the dialog opened with no control focused";
    auto* first = static_cast<appkit::View*>(native->FirstResponder());
    appkit::View* at = first;
    do {
      if (at == help)
        places->infoHelp = places->infoStops.size();
      if (at == cancel)
        places->infoCancel = places->infoStops.size();
      places->infoStops.push_back(BoxOf(native, at, window));
      ASSERT_TRUE(native->SelectNextKeyView());
      at = static_cast<appkit::View*>(native->FirstResponder());
    } while (at != first && places->infoStops.size() < 40);
    SendCommandToWindow(&dialog, kCommandCancel);
  });
  Dictation* records[] = {record};
  EXPECT_FALSE(ShowDictationInfoDialog(nullptr, records, 1));
}

void LearnForwardRow(Places* places, Dictation* record) {
  DuringNextModal([places](LMacWindow& dialog) {
    WindowGeometry window;
    ASSERT_TRUE(RunLoopUntil([&] { return FindVisibleWindow(kForwardWindow, &window); }));
    for (int id : {ForwardDictationsDialog::kEmailToId, ForwardDictationsDialog::kEmailSettingsId,
                   ForwardDictationsDialog::kFolderId, ForwardDictationsDialog::kBrowseId})
      places->forwardRows.push_back(
          BoxOf(dialog.window.get(), GetControlView(&dialog, id), window));
    SendCommandToWindow(&dialog, kCommandCancel);
  });
  const std::vector<Dictation*> records{record};
  EXPECT_FALSE(ForwardDictationsDialog::Run(nullptr, records));
}

void LearnBoxButtons(Places* places) {
  runloop::Main().Post([places] {
    appkit::Application& app = appkit::Application::Shared();
    appkit::Window* box = app.ModalWindow();
    ASSERT_NE(nullptr, box);
    WindowGeometry window;
    ASSERT_TRUE(RunLoopUntil([&] { return FindVisibleWindow("^Confirm Delete$", &window); }));
    for (const char* title : {"Cancel", "Delete"}) {
      for (const auto& view : box->ContentView()->Subviews()) {
        appkit::Control* control = view->AsControl();
        if (control && control->AsButton() && control->Title() == title) {
          Box b = BoxOf(box, view.get(), window);
          b.x = window.width - b.x;
          b.y = window.height - b.y;
          places->boxButtonsFromCorner.push_back(b);
        }
      }
    }
    app.StopModalWithCode(appkit::kAlertFirstButtonReturn);
  });
  EXPECT_FALSE(LMessageBox::ConfirmIrreversible(nullptr, "Delete the learnt dictation?",
                                                "Confirm Delete", "Delete"));
}

Places LearnPlaces() {
  Places places;
  Dictation record(WriteRecord().c_str());
  LearnInfoStops(&places, &record);
  LearnForwardRow(&places, &record);
  LearnBoxButtons(&places);
  runloop::Main().RunUntilIdle();
  return places;
}

// The box's buttons placed in the box shown now.
std::vector<Box> BoxButtonsIn(const Places& places, const WindowGeometry& box) {
  std::vector<Box> buttons;
  for (Box b : places.boxButtonsFromCorner) {
    b.x = box.width - b.x;
    b.y = box.height - b.y;
    buttons.push_back(b);
  }
  return buttons;
}

// Waits for the window named `name` to show and hold the keyboard, drawn; its geometry.
WindowGeometry WaitForDialog(const char* name) {
  WindowGeometry window;
  EXPECT_TRUE(RunLoopUntil([&] { return FindVisibleWindow(name, &window); }, kProgramWaitMs))
      << name << " did not show; " << tarvel::test::KeyboardFocusReport();
  EXPECT_TRUE(tarvel::test::WaitForKeyboardFocus(name, kProgramWaitMs));
  EXPECT_TRUE(tarvel::test::WaitForStillPicture(window)) << name << " drawn";
  // Where it stands once placed (it may have been mapped elsewhere first).
  EXPECT_TRUE(FindVisibleWindow(name, &window));
  return window;
}

void WaitForDialogToClose(const char* name) {
  WindowGeometry ignored;
  EXPECT_TRUE(RunLoopUntil([&] { return !FindVisibleWindow(name, &ignored); }, kProgramWaitMs))
      << name << " still shows; " << tarvel::test::KeyboardFocusReport();
}

// Presses `key` in the window shown in `window` and waits until what it shows has changed and
// stands; what it shows then.
Screenshot PressAndLook(const char* key, const WindowGeometry& window) {
  const Screenshot before = tarvel::test::TakeScreenshotOf(window);
  Key(key);
  EXPECT_TRUE(tarvel::test::WaitForPictureToChangeAndStand(before, kProgramWaitMs))
      << key << " changed nothing in the window";
  return tarvel::test::TakeScreenshotOf(window);
}

// The dictation record whose name is exactly `name` exists.
bool RecordNamed(const std::string& name) {
  for (const std::string& path : tarvel::test::KeyFilesHolding("name=" + name)) {
    char stored[IniFile::kValueSize] = {};
    IniFile::GetString(path.c_str(), "file", "name", "", stored);
    if (name == stored)
      return true;
  }
  return false;
}

testing::AssertionResult WaitForRecordNamed(const std::string& name) {
  if (RunLoopUntil([&] { return RecordNamed(name); }, kProgramWaitMs))
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "no dictation named \"" << name << "\" was stored";
}

// Dictation Information, opened by Ctrl+I: at every Tab stop, round and round, the ring is round
// the control Tab gave the keyboard to and round no other; Space on "?" opens the help, and on
// Cancel, reached by Shift+Tab, closes the dialog.
void WalkDictationInformation(const Places& places) {
  const std::vector<Box>& stops = places.infoStops;
  ASSERT_GE(stops.size(), 4u);
  Key("ctrl+i");
  const WindowGeometry info = WaitForDialog(kInfoWindow);
  Screenshot shot = tarvel::test::TakeScreenshotOf(info);
  for (size_t stop = 0; stop <= stops.size(); ++stop) {
    const size_t at = stop % stops.size();
    EXPECT_TRUE(RingOn(shot, info, stops, at)) << "Tab stop " << stop;
    if (stop == places.infoHelp) {
      Key("space");
      EXPECT_TRUE(
          RunLoopUntil([] { return SettingsRegistry::GetUserInt("Software", "HelpOpens", 0) > 0; },
                       kProgramWaitMs))
          << "Space on \"?\" opened no help page";
    }
    if (stop < stops.size())
      shot = PressAndLook("Tab", info);
  }
  for (size_t at = stops.size(); at-- > places.infoCancel;) {
    shot = PressAndLook("shift+Tab", info);
    EXPECT_TRUE(RingOn(shot, info, stops, at)) << "Shift+Tab to stop " << at;
  }
  Key("space");
  WaitForDialogToClose(kInfoWindow);
}

// Forward Dictation(s), opened by Ctrl+Shift+F on its address field: Tab goes to "Email
// settings..." at the field's right, then to the folder field and "Browse..." at its right.
// Escape closes it.
void ReadForwardsRows(const Places& places) {
  ASSERT_EQ(4u, places.forwardRows.size());
  Key("ctrl+shift+f");
  const WindowGeometry forward = WaitForDialog(kForwardWindow);
  Screenshot shot = tarvel::test::TakeScreenshotOf(forward);
  for (size_t stop = 0; stop < places.forwardRows.size(); ++stop) {
    if (stop > 0)
      shot = PressAndLook("Tab", forward);
    EXPECT_TRUE(RingOn(shot, forward, places.forwardRows, stop)) << "Tab stop " << stop;
  }
  Key("Escape");
  WaitForDialogToClose(kForwardWindow);
}

// F2 renames the selected dictation in place: Escape ends an edit with the old name (a later F2
// starts afresh on it), and Ctrl+A selects the edited text, which what is typed then replaces.
void RenameInPlace() {
  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus(kMainWindow, kProgramWaitMs));
  Key("F2");
  Key("B");
  Key("o");
  Key("b");
  Key("Escape");
  // A new edit selects the whole of the old name: what is typed replaces it.
  Key("F2");
  Key("A");
  Key("n");
  Key("n");
  Key("Return");
  EXPECT_TRUE(WaitForRecordNamed("Ann")) << "Escape did not end the first edit with the old name";
  Key("F2");
  Key("x");
  Key("ctrl+a");
  Key("Z");
  Key("e");
  Key("d");
  Key("Return");
  EXPECT_TRUE(WaitForRecordNamed("Zed")) << "Ctrl+A did not select the edited name";
}

// Ctrl+Backspace asks "Confirm Delete", which opens with its ring on Cancel, and Escape keeps the
// dictation; asked again, Tab moves the ring to Delete and Space presses it.
void ConfirmDelete(const Places& places) {
  ASSERT_EQ(2u, places.boxButtonsFromCorner.size());
  Key("ctrl+BackSpace");
  WindowGeometry box;
  ASSERT_TRUE(tarvel::test::WaitForAlert(&box, kProgramWaitMs));
  ASSERT_TRUE(RunLoopUntil([] { return tarvel::test::AlertHasKeyboardFocus(); }, kProgramWaitMs));
  ASSERT_TRUE(tarvel::test::WaitForStillPicture(box));
  ASSERT_TRUE(tarvel::test::WaitForAlert(&box, kProgramWaitMs));  // where it stands once placed
  std::vector<Box> buttons = BoxButtonsIn(places, box);
  EXPECT_TRUE(RingOn(tarvel::test::TakeScreenshotOf(box), box, buttons, 0)) << "opened on Cancel";
  Key("Escape");
  EXPECT_TRUE(RunLoopUntil([] { return !tarvel::test::AlertShows(); }, kProgramWaitMs));
  EXPECT_TRUE(RecordNamed("Zed")) << "Escape deleted the dictation";

  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus(kMainWindow, kProgramWaitMs));
  Key("ctrl+BackSpace");
  ASSERT_TRUE(tarvel::test::WaitForAlert(&box, kProgramWaitMs));
  ASSERT_TRUE(RunLoopUntil([] { return tarvel::test::AlertHasKeyboardFocus(); }, kProgramWaitMs));
  ASSERT_TRUE(tarvel::test::WaitForStillPicture(box));
  ASSERT_TRUE(tarvel::test::WaitForAlert(&box, kProgramWaitMs));
  buttons = BoxButtonsIn(places, box);
  EXPECT_TRUE(RingOn(PressAndLook("Tab", box), box, buttons, 1)) << "Tab moved the ring to Delete";
  Key("space");
  EXPECT_TRUE(RunLoopUntil([] { return !RecordNamed("Zed"); }, kProgramWaitMs))
      << "Space did not press Delete";
}

TEST(X11KeyboardFocusProgramTest, TheRingShowsWhereTheKeysGoAndBoxesAndEditsEndByTheirKeys) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  const Places places = LearnPlaces();
  std::string letter, capture;
  tarvel::test::ProgramStopper program;
  program.pid =
      tarvel::test::StartProgramOnToneDictation(tarvel::test::ProgramPath(), &letter, &capture);
  ASSERT_GT(program.pid, 0);
  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus(kMainWindow, kProgramWaitMs));
  ASSERT_TRUE(WaitForRecordNamed("letter"));
  WalkDictationInformation(places);
  ReadForwardsRows(places);
  RenameInPlace();
  ConfirmDelete(places);
}

}  // namespace
