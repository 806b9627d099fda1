/*
 * Runs message boxes and file panels without a user and checks what they return, how they are laid
 * out and what is recorded about a run. Answers come from the shared ScriptedAnswers queue: a test
 * clears it, queues its answers, runs the box and reads the records back. An answer can carry a
 * callback that is called while the box is modal, which the tests use to look at the modal window
 * or to send it a key. One test runs an alert's panel through RunModalForWindow instead, with the
 * key or close request posted to the run loop beforehand.
 */
#include "platform/appkit/alert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/application.h"
#include "platform/appkit/button.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/open_panel.h"
#include "platform/appkit/panel.h"
#include "platform/appkit/save_panel.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/view.h"
#include "platform/runloop/run_loop.h"

namespace appkit {
namespace {

// The queued answer names button 1, counted from 0, so the run returns 1000 + 1 = 1001.
TEST(AlertTest, ScriptedSecondButtonAndSuppressionAreReadBack) {
  ScriptedAnswers& script = ScriptedAnswers::Get();
  script.Clear();
  Window* modalDuringAlert = nullptr;
  // The callback writes to a local by reference, which holds because it is called inside RunModal,
  // while that local is alive.
  script.QueueAlertAnswer(
      AlertAnswer{1, true, [&] { modalDuringAlert = Application::Shared().ModalWindow(); }});

  Alert alert;
  alert.SetMessageText("Confirm Delete");
  alert.SetInformativeText("Delete the selected dictation?");
  alert.SetAlertStyle(kAlertStyleCritical);
  alert.AddButton("Delete");
  alert.AddButton("Cancel");
  alert.SetShowsSuppressionButton(true);
  alert.SetSuppressionButtonTitle("Do not ask again");
  // The record keeps the state before and after the run apart, so starting from false shows that
  // the answer ticked the box.
  alert.SetSuppressionState(false);
  EXPECT_EQ(alert.RunModal(), kAlertSecondButtonReturn);
  EXPECT_TRUE(alert.SuppressionState());
  EXPECT_EQ(modalDuringAlert, alert.GetWindow());
  EXPECT_FALSE(alert.GetWindow()->IsVisible());
  EXPECT_EQ(Application::Shared().ModalWindow(), nullptr);

  // ASSERT ends the test here if no record was made, before the first one is indexed.
  ASSERT_EQ(script.Alerts().size(), 1u);
  const AlertRecord& r = script.Alerts()[0];
  EXPECT_EQ(r.messageText, "Confirm Delete");
  EXPECT_EQ(r.informativeText, "Delete the selected dictation?");
  EXPECT_EQ(r.style, kAlertStyleCritical);
  EXPECT_EQ(r.buttons, (std::vector<std::string>{"Delete", "Cancel"}));
  EXPECT_TRUE(r.showsSuppressionButton);
  EXPECT_EQ(r.suppressionTitle, "Do not ask again");
  EXPECT_FALSE(r.suppressionIn);
  EXPECT_TRUE(r.suppressionOut);
  EXPECT_EQ(r.response, kAlertSecondButtonReturn);
  EXPECT_TRUE(r.scripted);
}

// The first run finds an empty queue and an alert with no buttons, so "OK" is added as button 0
// and taken, which gives 1000.
TEST(AlertTest, UnansweredAlertsTakeTheFirstButtonAndKeepTheirBox) {
  ScriptedAnswers& script = ScriptedAnswers::Get();
  script.Clear();
  Alert plain;
  EXPECT_EQ(plain.RunModal(), kAlertFirstButtonReturn);
  EXPECT_EQ(plain.ButtonTitles(), std::vector<std::string>{"OK"});

  // A suppression answer for an alert without the box changes nothing; an index past the last
  // button is taken as the last one.
  script.QueueAlertAnswer(AlertAnswer{5, true, nullptr});
  Alert two;
  two.AddButton("Yes");
  two.AddButton("No");
  // Index 5 is brought down to 1, the last of two buttons, and gives 1001.
  EXPECT_EQ(two.RunModal(), kAlertSecondButtonReturn);
  EXPECT_FALSE(two.SuppressionState());
  ASSERT_EQ(script.Alerts().size(), 2u);
  // Both runs are recorded in order; the first is that of the plain alert, for which nothing was
  // queued.
  EXPECT_FALSE(script.Alerts()[0].scripted);
}

// Presses a key in the alert while it runs; the scripted index then names the button that a
// wrong key would leave to answer.
AlertAnswer KeyWhileShown(uint16_t key, int fallbackIndex) {
  // The event is sent at once, not queued, so the key is handled before the fallback index counts.
  // A modal run keeps the first code it is stopped with, so a button pressed by the key wins over
  // the fallback. The empty suppression value leaves the check box alone.
  return AlertAnswer{
      fallbackIndex, std::nullopt, [key] {
        Window* modal = Application::Shared().ModalWindow();
        Application::Shared().SendEvent(MakeKeyEvent(EventType::kKeyDown, modal, key, 0));
      }};
}

TEST(AlertTest, ButtonsRunFromTheRightAndKeysPressTheDefaultAndCancel) {
  ScriptedAnswers& script = ScriptedAnswers::Get();
  script.Clear();
  struct Case {
    const char* name;
    std::vector<std::string> buttons;
    uint16_t key;
    int fallback;
    int expected;
  };
  // The fallback differs from the expected button wherever the key should work, so a key that does
  // nothing shows up as a wrong code: in the first case Return must give 1000, while fallback 2
  // would give 1002. The case without Cancel turns this round and expects its fallback, 1001.
  const Case cases[] = {
      {"Return presses the first",
       {"Save", "Cancel", "Discard"},
       kKeyReturn,
       2,
       kAlertFirstButtonReturn},
      {"Escape presses Cancel",
       {"Save", "Cancel", "Discard"},
       kKeyEscape,
       2,
       kAlertSecondButtonReturn},
      {"Escape presses a default Cancel",
       {"Cancel", "Delete"},
       kKeyEscape,
       1,
       kAlertFirstButtonReturn},
      {"Escape without Cancel does nothing",
       {"Keep", "Discard"},
       kKeyEscape,
       1,
       kAlertSecondButtonReturn},
      {"Escape presses No", {"Enable", "No"}, kKeyEscape, 0, kAlertSecondButtonReturn},
      {"Space presses the default, which has the focus",
       {"Cancel", "Delete"},
       kKeySpace,
       1,
       kAlertFirstButtonReturn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Alert alert;
    alert.SetMessageText("Save the changes?");
    alert.SetInformativeText("Your changes are lost if you do not save them.");
    for (const std::string& title : c.buttons)
      alert.AddButton(title);
    // One answer is queued for one run, so none is left over to answer the next case.
    script.QueueAlertAnswer(KeyWhileShown(c.key, c.fallback));
    EXPECT_EQ(c.expected, alert.RunModal());

    // The panel has no close box and refuses a close request; the first button is the
    // rightmost and the default, each further one left of it. It had the focus, its ring shown.
    Panel* panel = alert.GetWindow();
    EXPECT_EQ(alert.Buttons()[0].get(), panel->FirstResponder());
    EXPECT_TRUE(panel->IsFocusFromKeyboard());
    EXPECT_FALSE(panel->StyleMask() & kWindowStyleClosable);
    const auto& buttons = alert.Buttons();
    // The carriage return is the key equivalent that ties Return to a button; a second button
    // carrying it would compete for the same key.
    EXPECT_EQ("\r", buttons[0]->KeyEquivalent());
    for (size_t i = 1; i < buttons.size(); ++i) {
      // The comparison is strict, so neighbours that merely touch fail as well as those that
      // overlap.
      EXPECT_LT(buttons[i]->Frame().MaxX(), buttons[i - 1]->Frame().X());
      EXPECT_EQ("", buttons[i]->KeyEquivalent());
    }
    EXPECT_LE(buttons[0]->Frame().MaxX(), panel->ContentView()->Frame().Width());
  }
  Alert open;
  open.Layout();
  open.GetWindow()->OrderFront();
  // No modal run is going on here, so there is nothing for a button to end; the panel must still
  // stay open.
  open.GetWindow()->PerformClose();
  EXPECT_FALSE(open.GetWindow()->IsClosed());
}

// A box of one button only tells: it has a close box, and Escape and a close request (the close
// box, the window manager's close) answer it with its button. A box of more buttons has no close
// box; Escape presses the button set to answer it.
TEST(AlertTest, EscapeAndTheCloseBoxAnswerABoxThatOnlyTells) {
  // Button codes start at 1000, so a result of 7 can only come from the stop posted below.
  constexpr int kUnanswered = 7;
  struct Case {
    const char* name;
    std::vector<std::string> buttons;
    int escapeIndex;  // -1: none set
    bool closeRequest;
    int expected;
  };
  const Case cases[] = {
      {"Escape answers a box of one button", {"OK"}, -1, false, kAlertFirstButtonReturn},
      {"a close request answers a box of one button", {"OK"}, -1, true, kAlertFirstButtonReturn},
      {"Escape presses the button set for it",
       {"Report Bug", "No"},
       1,
       false,
       kAlertSecondButtonReturn},
      {"a box of two buttons refuses a close request", {"Report Bug", "No"}, 1, true, kUnanswered},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Alert alert;
    for (const std::string& title : c.buttons)
      alert.AddButton(title);
    // The escape button has to be one of the alert's own, so it is looked up after the buttons
    // have been added.
    if (c.escapeIndex >= 0)
      alert.SetEscapeButton(alert.Buttons()[c.escapeIndex].get());
    // RunModal would lay the box out itself; this test runs the panel directly and has to do it
    // first.
    alert.Layout();
    Panel* panel = alert.GetWindow();
    EXPECT_EQ(c.buttons.size() == 1, (panel->StyleMask() & kWindowStyleClosable) != 0);
    // The task waits until RunModalForWindow turns the loop. Its references stay valid because the
    // run does not return before the task has stopped it.
    runloop::Main().Post([&] {
      if (c.closeRequest)
        panel->PerformClose();
      else
        Application::Shared().SendEvent(MakeKeyEvent(EventType::kKeyDown, panel, kKeyEscape, 0));
      // Ends a run that the key or request left open, which would otherwise wait forever.
      Application::Shared().StopModalWithCode(kUnanswered);  // no effect once answered
    });
    EXPECT_EQ(c.expected, Application::Shared().RunModalForWindow(panel));
    EXPECT_FALSE(panel->IsClosed()) << "the panel stays until its run has returned";
  }
}

// A box shows its buttons whole, in one row within its margins: a box whose buttons need more
// than its usual width widens to them (its texts wrap in the wider box), and a box of short
// buttons keeps its usual width.
TEST(AlertTest, ABoxWidensToShowItsButtonsWhole) {
  struct Case {
    const char* name;
    std::vector<std::string> buttons;
    bool widens;
  };
  const Case cases[] = {
      {"short buttons", {"Save", "Cancel", "Discard"}, false},
      {"the no-extension box",
       {"Repeat Selection", "Cancel", "Proceed Without An Extension"},
       true},
      {"one long button",
       {"Proceed Without An Extension And Without Any Further Questions, As Asked Before"},
       true},
  };
  // The width that a box keeps as long as its buttons fit in one row.
  constexpr double kUsualWidth = 420;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Alert alert;
    alert.SetMessageText("Selection Has No File Extension");
    alert.SetInformativeText(
        "You provided a file without an extension. Would you like to repeat the selection so you "
        "could add one?");
    for (const std::string& title : c.buttons)
      alert.AddButton(title);
    alert.Layout();
    const double width = alert.GetWindow()->ContentView()->Frame().Width();
    // Together with the next check this pins a box of short buttons to exactly 420: not above it
    // and not below it.
    EXPECT_EQ(c.widens, width > kUsualWidth) << width;
    EXPECT_GE(width, kUsualWidth);
    // Walks the row from the right. It starts at the content's right edge and moves to the left
    // edge of each button in turn, so if one button spans 300 to 400, the next must end at 300 or
    // before.
    double left = width;
    for (const auto& button : alert.Buttons()) {
      const gfx::Rect frame = button->Frame();
      SCOPED_TRACE(button->Title());
      // The intrinsic width is what the button asks for to show its title, so a narrower frame
      // would cut it.
      EXPECT_GE(frame.Width(), button->IntrinsicContentSize().width) << "its title is cut";
      EXPECT_LE(frame.MaxX(), left);
      left = frame.X();
    }
    // After the loop this is the left edge of the last button added, the leftmost one.
    EXPECT_GE(left, 20) << "the last button passes the box's left margin";
  }
}

TEST(FilePanelTest, SavePanelRecordsItsTextsAndAsksAgainWhenThePathIsRefused) {
  ScriptedAnswers& script = ScriptedAnswers::Get();
  script.Clear();
  // A single run uses up both answers: the validator refuses the first path, and the panel asks
  // again and takes the second.
  script.QueueFilePanelAnswer(FilePanelAnswer{true, {"/tmp/report"}, nullptr});
  script.QueueFilePanelAnswer(FilePanelAnswer{true, {"/tmp/report.txt"}, nullptr});
  SavePanel panel;
  panel.SetTitle("Export");
  panel.SetMessage("Where should the notes go?");
  panel.SetPrompt("Export");
  panel.SetDirectory("/tmp");
  panel.SetNameFieldStringValue("Report.txt");
  panel.SetAllowedFileTypes({"txt"});
  panel.SetAccessoryView(std::make_shared<View>(gfx::Rect(0, 0, 200, 42)));
  std::vector<std::string> asked;
  panel.SetValidator([&](const std::string& path) {
    asked.push_back(path);
    // The length test comes first because size() - 4 would wrap round for a shorter path, and
    // compare throws on a start past the end. "/tmp/report" ends in "port" and is refused.
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".txt") == 0;
  });
  EXPECT_EQ(panel.RunModal(), kModalResponseOK);
  EXPECT_EQ(panel.Path(), "/tmp/report.txt");
  EXPECT_EQ(asked, (std::vector<std::string>{"/tmp/report", "/tmp/report.txt"}));
  EXPECT_EQ(panel.AccessoryView()->Superview(), panel.ContentView());

  // Asking twice still makes one record, which holds the accepted path and not the refused one.
  ASSERT_EQ(script.FilePanels().size(), 1u);
  const FilePanelRecord& r = script.FilePanels()[0];
  EXPECT_FALSE(r.isOpenPanel);
  EXPECT_EQ(r.title, "Export");
  EXPECT_EQ(r.message, "Where should the notes go?");
  EXPECT_EQ(r.directory, "/tmp");
  EXPECT_EQ(r.nameFieldValue, "Report.txt");
  EXPECT_EQ(r.allowedFileTypes, std::vector<std::string>{"txt"});
  EXPECT_TRUE(r.hasAccessoryView);
  EXPECT_EQ(r.paths, std::vector<std::string>{"/tmp/report.txt"});

  // Without an answer the panel is cancelled and keeps no path.
  EXPECT_EQ(panel.RunModal(), kModalResponseCancel);
  EXPECT_EQ(panel.Path(), "");
}

TEST(FilePanelTest, OpenPanelKeepsOneOrManyPaths) {
  ScriptedAnswers& script = ScriptedAnswers::Get();
  script.Clear();
  const std::vector<std::string> chosen{"/a/one.wav", "/a/two.wav"};
  script.QueueFilePanelAnswer(FilePanelAnswer{true, chosen, nullptr});
  script.QueueFilePanelAnswer(FilePanelAnswer{true, chosen, nullptr});
  // The answer cancels although it carries paths, which must then not reach the panel.
  script.QueueFilePanelAnswer(FilePanelAnswer{false, chosen, nullptr});
  OpenPanel panel;
  EXPECT_EQ(panel.RunModal(), kModalResponseOK);
  // Two paths were answered, but multiple selection is off for this run, so the first alone is
  // kept.
  EXPECT_EQ(panel.Paths(), std::vector<std::string>{"/a/one.wav"});
  panel.SetAllowsMultipleSelection(true);
  panel.SetCanChooseDirectories(true);
  panel.SetCanChooseFiles(false);
  EXPECT_EQ(panel.RunModal(), kModalResponseOK);
  EXPECT_EQ(panel.Paths(), chosen);
  EXPECT_EQ(panel.RunModal(), kModalResponseCancel);
  EXPECT_TRUE(panel.Paths().empty());
  ASSERT_EQ(script.FilePanels().size(), 3u);
  // Record 1 belongs to the second run, the first one made after the settings were changed.
  EXPECT_TRUE(script.FilePanels()[1].isOpenPanel);
  EXPECT_TRUE(script.FilePanels()[1].canChooseDirectories);
  EXPECT_FALSE(script.FilePanels()[1].canChooseFiles);
  EXPECT_TRUE(script.FilePanels()[1].allowsMultipleSelection);
}

}  // namespace
}  // namespace appkit
