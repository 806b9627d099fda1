/*
 * Drives message boxes, choice dialogs, Return in text fields, bubble tips and the opening of
 * files through real window objects, without a user. Answers to alerts are queued in
 * ScriptedAnswers before the box runs, and a callback in the answer looks at the box or presses a
 * key while it is up. Choice dialogs are driven by a task posted to the run loop before Run, which
 * the modal loop then executes. Bubble tips are checked through fakes that write their calls to a
 * log string. The scripted answers and the tip services are shared by the whole process, so they
 * are cleared or uninstalled after use.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/log/log.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/commandlink/command_link_button.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/control_stubs/text_controls.h"
#include "gui/messages/bubble_tips.h"
#include "gui/messages/choice_dialog.h"
#include "gui/messages/message_box.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/alert.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/panel.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/file_contents.h"
#include "tests/support/recording_program_for_testing.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

namespace {

using tarvel::test::RecordingWindow;

class MessagesTest : public ::testing::Test {
 protected:
  // Starts with no leftover answers and with the owner as key window. The loop is drained before
  // the recorded commands are cleared, so that what showing the window caused does not count in a
  // test.
  void SetUp() override {
    appkit::ScriptedAnswers::Get().Clear();
    owner_.CreateNativeWindow(500, 400, appkit::kWindowStyleTitled, false, nullptr);
    owner_.onCommand = [](RecordingWindow&, uint32_t) { return true; };  // recorded only
    owner_.Show(0, true);
    owner_.window->MakeKeyAndOrderFront();
    runloop::Main().RunUntilIdle();
    owner_.commands.clear();
  }
  // The window is destroyed before the run loop is reset, and answers that were not used up are
  // dropped so that they cannot reach the next test.
  void TearDown() override {
    owner_.Destroy();
    runloop::Main().ResetForTesting();
    appkit::ScriptedAnswers::Get().Clear();
  }
  // The next alert is answered by pressing a key (sent while it shows), else by the button index.
  static void AnswerNextAlert(int index, std::function<void()> whileShown = nullptr) {
    // The middle field of the answer is the state for the suppression check box, left unset here;
    // a test that needs it queues its own answer.
    appkit::ScriptedAnswers::Get().QueueAlertAnswer(
        appkit::AlertAnswer{index, std::nullopt, std::move(whileShown)});
  }
  // Has to be called while a modal run is under way, since the key goes to whatever window is
  // modal at that moment.
  static void PressKeyInModalWindow(uint16_t key) {
    appkit::Window* modal = appkit::Application::Shared().ModalWindow();
    appkit::Application::Shared().SendEvent(
        appkit::MakeKeyEvent(appkit::EventType::kKeyDown, modal, key, 0));
  }
  // Needs at least one alert to have been recorded: back() of an empty list is undefined.
  static const appkit::AlertRecord& LastAlert() {
    return appkit::ScriptedAnswers::Get().Alerts().back();
  }

  RecordingWindow owner_;
};

// Checks two things for each form: which result a press gives, and in which order the buttons were
// added, as the first one is the default.
TEST_F(MessagesTest, TheTwoAndThreeButtonFormsMapTheirButtonsAndDefaults) {
  using Strings = std::vector<std::string>;
  // The forms that return a bool are turned into 1 or 0, so that they share the table with the
  // three-button form and its results 1 to 3.
  struct Case {
    const char* name;
    std::function<int()> show;
    int answer;  // button index pressed; -1: Escape, -2: Return, -3: Space
    Strings buttons;
    int expected;
  };
  appkit::View* view = owner_.GetView();
  auto yesNo = [view] {
    return LMessageBox::ShowYesNo(view, "Delete it?", "Confirm Delete", "Delete", "Cancel") ? 1 : 0;
  };
  auto withButtons = [view] {
    return LMessageBox::ShowWithButtons(view, "Delete it?", "Confirm Delete", "Delete", "Cancel")
               ? 1
               : 0;
  };
  // Leaves out the last argument, so the safe button has its default title "Cancel".
  auto irreversible = [view] {
    return LMessageBox::ConfirmIrreversible(view, "Delete it?", "Confirm Delete", "Delete") ? 1 : 0;
  };
  // Neither title is "Cancel" here, so Escape can give the safe answer only through escapeButton.
  auto leaveSetup = [view] {
    return LMessageBox::ConfirmIrreversible(view, "This will cancel the installation.",
                                            "Exit Setup", "Don't Install", "Continue Install")
               ? 1
               : 0;
  };
  // textB is "Cancel" and textC "Keep Both"; the expected order of the buttons has them the other
  // way round.
  auto three = [view] {
    return ShowThreeButtonsMessage(view, "Replace?", "Save", "Replace", "Cancel", "Keep Both");
  };
  // Indexes count from 0 and Run's results from 1. In "yes/no: Delete" index 1 presses the second
  // button, Run returns 2, ShowYesNo finds that it is not 1, and the case expects 1 for true.
  const Case cases[] = {
      {"yes/no: Cancel is the default", yesNo, 0, {"Cancel", "Delete"}, 0},
      {"yes/no: Delete", yesNo, 1, {"Cancel", "Delete"}, 1},
      {"yes/no: Escape presses Cancel", yesNo, -1, {"Cancel", "Delete"}, 0},
      {"with buttons: Delete is the default", withButtons, 0, {"Delete", "Cancel"}, 1},
      {"with buttons: Escape presses Cancel", withButtons, -1, {"Delete", "Cancel"}, 0},
      {"irreversible: Return presses Cancel", irreversible, -2, {"Cancel", "Delete"}, 0},
      {"irreversible: Escape presses Cancel", irreversible, -1, {"Cancel", "Delete"}, 0},
      {"irreversible: Delete", irreversible, 1, {"Cancel", "Delete"}, 1},
      {"irreversible: Space presses the focused Cancel", irreversible, -3, {"Cancel", "Delete"}, 0},
      {"irreversible: Escape gives the safe answer",
       leaveSetup,
       -1,
       {"Continue Install", "Don't Install"},
       0},
      {"irreversible: Return gives the safe answer",
       leaveSetup,
       -2,
       {"Continue Install", "Don't Install"},
       0},
      {"irreversible: the other answer", leaveSetup, 1, {"Continue Install", "Don't Install"}, 1},
      {"three: textA", three, 0, {"Replace", "Keep Both", "Cancel"}, 1},
      {"three: textC", three, 1, {"Replace", "Keep Both", "Cancel"}, 2},
      {"three: textB", three, 2, {"Replace", "Keep Both", "Cancel"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Escape or Return is pressed while the alert shows; the scripted index then names a button
    // that is not the one the key must press, so a wrong key shows.
    if (c.answer < 0)
      AnswerNextAlert(1, [&c] {
        // In the yes/no Escape case, a key that had no effect would leave index 1 to press Delete,
        // and the result would be 1 instead of the expected 0.
        PressKeyInModalWindow(c.answer == -1   ? appkit::kKeyEscape
                              : c.answer == -2 ? appkit::kKeyReturn
                                               : appkit::kKeySpace);
      });
    else
      AnswerNextAlert(c.answer);
    EXPECT_EQ(c.expected, c.show());
    // The record is read after show() has returned, so the last alert is the one of this case.
    EXPECT_EQ(c.buttons, LastAlert().buttons);
  }
}

// Follows one record through a run: defaults from the constructor, texts and check box handed to
// the alert, the answer read back, and the box attached to its owner for just as long as it
// stands.
TEST_F(MessagesTest, RunShowsTheRecordOverItsOwnerAndReadsTheCheckBoxBack) {
  LMessageBox box(owner_.GetView(), "The file has changed on disk.", "Reload?");
  EXPECT_EQ(1u, box.style);
  EXPECT_STREQ("OK", box.button1);
  box.showSuppression = true;
  CopyMessageBoxText(box.suppressionText, "Do not ask again");
  appkit::Window* parentDuringRun = nullptr;
  // The parent can be seen only while the box is up, so the callback stores it for the checks
  // after Run. The true ticks the suppression box.
  appkit::ScriptedAnswers::Get().QueueAlertAnswer(appkit::AlertAnswer{
      0, true,
      [&] { parentDuringRun = appkit::Application::Shared().ModalWindow()->ParentWindow(); }});
  EXPECT_EQ(1, box.Run());
  EXPECT_TRUE(box.suppressed);
  EXPECT_EQ(owner_.window.get(), parentDuringRun);
  // Run must also detach the box, or the owner would keep a child window that is gone.
  EXPECT_TRUE(owner_.window->ChildWindows().empty());
  EXPECT_EQ("Reload?", LastAlert().messageText);
  EXPECT_EQ("The file has changed on disk.", LastAlert().informativeText);
  EXPECT_EQ(1u, LastAlert().style);
  EXPECT_EQ("Do not ask again", LastAlert().suppressionTitle);
  // The alert received the initial false, while box.suppressed above is already the true that was
  // read back.
  EXPECT_FALSE(LastAlert().suppressionIn);

  // Escape without a "Cancel" button does nothing: the scripted first button answers.
  LMessageBox two(nullptr, nullptr, "Keep the recording?");
  // This box has neither owner nor body: the null body must reach the alert as an empty string.
  CopyMessageBoxText(two.button2, "Discard");
  // Index 1 is the second button, so Run returns 2. Had Escape pressed the first one, the result
  // would be 1.
  AnswerNextAlert(1, [] { PressKeyInModalWindow(appkit::kKeyEscape); });
  EXPECT_EQ(2, two.Run());
  EXPECT_EQ("", LastAlert().informativeText);
  EXPECT_FALSE(two.suppressed);

  ShowMessage(&owner_, "The export is done.", "Export");
  EXPECT_EQ(std::vector<std::string>{"OK"}, LastAlert().buttons);
  EXPECT_EQ("Export", LastAlert().messageText);
  EXPECT_EQ("The export is done.", LastAlert().informativeText);
}

// A box blocks the window of the modal run under way (a settings window over its owner, say): it
// stands above that window, not only above its owner; its caption is its title.
TEST_F(MessagesTest, ABoxStandsAboveTheModalWindowItBlocksWithItsCaptionAsTitle) {
  // The panel is held by a shared_ptr because Run keeps a weak pointer to the parent; without
  // shared ownership that pointer would be empty and the box would not be detached.
  auto settings =
      std::make_shared<appkit::Panel>(gfx::Rect(0, 0, 300, 200), appkit::kWindowStyleTitled);
  appkit::Window* parentDuringRun = nullptr;
  std::string titleDuringRun;
  appkit::ScriptedAnswers::Get().QueueAlertAnswer(
      appkit::AlertAnswer{0, std::nullopt, [&] {
                            // While the box runs, it is itself the modal window, in place of the
                            // settings panel.
                            appkit::Window* box = appkit::Application::Shared().ModalWindow();
                            parentDuringRun = box->ParentWindow();
                            titleDuringRun = box->Title();
                          }});
  // Posted before the panel's modal run starts, so it executes inside that run and the box is
  // nested in it. Stopping with code 1 afterwards ends the panel's run, which returns that code
  // below.
  runloop::Main().Post([&] {
    ShowMessage(&owner_, "The file could not be read.", "Tarvel encountered a problem");
    appkit::Application::Shared().StopModalWithCode(1);
  });
  EXPECT_EQ(1, appkit::Application::Shared().RunModalForWindow(settings.get()));
  // ShowMessage was given owner_, yet the parent is the panel: a modal window takes precedence
  // over the owner's.
  EXPECT_EQ(settings.get(), parentDuringRun);
  EXPECT_TRUE(settings->ChildWindows().empty());
  EXPECT_EQ("Tarvel encountered a problem", titleDuringRun);
  EXPECT_EQ("Tarvel encountered a problem", LastAlert().title);
}

TEST_F(MessagesTest, LongTextsAreCutAt259BytesOnACharacterBoundary) {
  char field[LMessageBox::kTextSize];
  // 300 one-byte characters are cut at exactly 259, as there is no sequence to step back from.
  const std::string ascii(300, 'a');
  CopyMessageBoxText(field, ascii.c_str());
  EXPECT_EQ(259u, std::strlen(field));
  // 258 bytes and two characters of two bytes make 262, which is over the limit; the expected 258
  // is one less than the plain cut would leave.
  std::string accents(258, 'b');
  accents += "\xC3\xA9\xC3\xA9";  // a two-byte character would straddle byte 259
  CopyMessageBoxText(field, accents.c_str());
  EXPECT_EQ(258u, std::strlen(field));
  // The field still holds the previous text, so this also shows that null empties it.
  CopyMessageBoxText(field, nullptr);
  EXPECT_STREQ("", field);
}

// The two choices become the controls 200 and 201, and the record with id 0 ends the list. The
// second choice has no note, which exercises the null case in OnInit.
const LChoiceRecord kChoices[] = {
    {7, "Sign up for news", "A letter every month"},
    {9, "Visit the web site", nullptr},
    {0, nullptr, nullptr},
};

// Runs the dialog; `during` runs inside its modal run with the dialog.
int RunChoice(LChoiceDialog& dialog, const std::function<void(LChoiceDialog&)>& during) {
  // The task is queued before Run blocks and is executed by its modal loop, when the controls
  // exist. Capturing by reference works because Run returns only after the dialog has ended, and
  // `during` has to bring that about.
  runloop::Main().Post([&] { during(dialog); });
  return dialog.Run();
}

// Ends the dialog in different ways and checks that the check box is read on each of them: through
// OnCommand for a choice, through CanCancel for a cancel.
TEST_F(MessagesTest, ChoiceDialogReturnsTheChosenIdAndReadsTheCheckBoxWhenItEnds) {
  struct Case {
    const char* name;
    bool closable;
    bool cancelAllowed;
    uint32_t command;  // sent while it runs
    int expected;
    bool showAgainAfter;       // the box is unticked before the command
    std::string dismissTitle;  // "" : no dismiss button
    bool closeBox;
  };
  // Command 201 is the button at index 1 and returns its id 9, and 200 returns 7. A cancel leaves
  // the dialog's result untouched at -1.
  const Case cases[] = {
      {"the second choice", false, true, 201, 9, false, "Cancel", false},
      {"the first choice, closable", true, true, 200, 7, false, "Close", true},
      {"cancelled", false, true, kCommandCancel, -1, false, "Cancel", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LChoiceDialog dialog(&owner_, "Version Current", "You have the latest version.", "What next?",
                         kChoices, 9, c.closable);
    // The options are set before Run, as OnInit reads them when it creates the controls.
    dialog.showAgainBox = true;
    dialog.cancelAllowed = c.cancelAllowed;
    // The dash is no title the table expects, so the case fails if the callback does not run.
    std::string dismiss = "-";
    bool closeBox = false;
    bool defaultIsSecond = false;
    const int result = RunChoice(dialog, [&](LChoiceDialog& d) {
      // The dismiss button is looked up by the cancel command, which is its control id.
      appkit::View* button = d.GetControlView(static_cast<int>(kCommandCancel));
      dismiss = button ? button->InspectionText() : "";
      closeBox = (d.window->StyleMask() & appkit::kWindowStyleClosable) != 0;
      // The default id 9 belongs to the second record, hence control 201.
      defaultIsSecond = static_cast<LCocoaCommandLinkButton*>(d.GetControlView(201))->isDefault;
      EXPECT_STREQ(
          "A letter every month",
          static_cast<LCocoaCommandLinkButton*>(d.GetControlView(200))->cmdLinkBtn()->note);
      // showAgain starts as true, so the false expected afterwards can only come from reading the
      // box that is unticked here.
      SetButtonCheck(&d, kChoiceShowAgainId, false);
      // Comes last because the command ends the dialog, and the checks above need its controls.
      SendCommandToWindow(&d, c.command);
    });
    EXPECT_EQ(c.expected, result);
    EXPECT_EQ(c.dismissTitle, dismiss);
    EXPECT_EQ(c.closeBox, closeBox);
    EXPECT_TRUE(defaultIsSecond);
    EXPECT_EQ(c.showAgainAfter, dialog.showAgain);
  }
}

TEST_F(MessagesTest, AChoiceDialogThatMayNotBeCancelledHasNoDismissButtonAndRefusesCancel) {
  // The null note must leave out the note's control, and the default id 0 matches no record.
  LChoiceDialog dialog(&owner_, "Choose", "Pick one", nullptr, kChoices, 0, false);
  dialog.cancelAllowed = false;
  // Both flags start with the opposite of what is expected, so they also show that the callback
  // ran.
  bool hasDismiss = true, stillOpenAfterCancel = false;
  const int result = RunChoice(dialog, [&](LChoiceDialog& d) {
    hasDismiss = d.GetControlView(static_cast<int>(kCommandCancel)) != nullptr;
    EXPECT_EQ(nullptr, d.GetControlView(kChoiceNoteId));
    // Without a matching default id the first choice is the default.
    EXPECT_TRUE(static_cast<LCocoaCommandLinkButton*>(d.GetControlView(200))->isDefault);
    // CanCancel answers false, so the dialog has to survive this command and still take the Return
    // that follows.
    SendCommandToWindow(&d, kCommandCancel);
    stillOpenAfterCancel = d.IsAlive();
    // Return presses the default choice.
    PressKeyInModalWindow(appkit::kKeyReturn);
  });
  EXPECT_FALSE(hasDismiss);
  EXPECT_TRUE(stillOpenAfterCancel);
  // Return pressed control 200, the default for want of a match, whose record has the id 7.
  EXPECT_EQ(7, result);
  EXPECT_TRUE(dialog.showAgain);  // the box was never shown
}

TEST_F(MessagesTest, ReturnInASingleLineFieldCommitsTheEditAndPressesTheDefaultButton) {
  // Control 1 is the single-line field and control 2 the multi-line edit, and the ids appear as
  // such in the event list.
  CreateTextInput(&owner_, 1, LEditFlags{}, 10, 10, 200);
  CreateEditViewDefault(&owner_, 2);
  std::vector<std::string> events;
  appkit::NotificationCenter& centre = appkit::NotificationCenter::Default();
  const appkit::ObserverId observer =
      centre.AddObserver(appkit::kControlTextDidEndEditingNotification, owner_.GetControlView(1),
                         [&](const appkit::Notification&) { events.push_back("end edit"); });
  // Writes commands into the same list as the notification, so that the comparisons check their
  // order as well as their presence.
  owner_.onCommand = [&](RecordingWindow&, uint32_t command) {
    events.push_back(command == kCommandOk ? "ok" : std::to_string(command));
    return true;
  };
  // The list is cleared after the focus has moved, so that events from the move do not count. The
  // key is posted, not sent, so the loop has to run before the list is compared.
  auto returnIn = [&](int id) {
    ASSERT_TRUE(owner_.window->MakeFirstResponder(owner_.GetControlView(id)));
    events.clear();
    appkit::PostKeyDown(owner_.window.get(), appkit::kKeyReturn);
    runloop::Main().RunUntilIdle();
  };
  // Without a default button Return only ends the edit (the input reports its end with its id).
  returnIn(1);
  EXPECT_EQ((std::vector<std::string>{"1", "end edit"}), events);

  CreateOkButtonDefault(&owner_, 300, 300, 80);
  returnIn(1);
  // The default button comes last: the edit is committed before the OK command goes out, so a
  // handler of that command finds the new text.
  EXPECT_EQ((std::vector<std::string>{"1", "end edit", "ok"}), events);
  EXPECT_EQ(owner_.GetControlView(1),
            owner_.window->FirstResponder());  // the field keeps the focus

  // A multi-line edit keeps Return for itself: a new line, reported as its change (the control
  // id, no main command being set), and no default button.
  returnIn(2);
  EXPECT_EQ(std::vector<std::string>{"2"}, events);
  // The observer writes to the local list and so has to go before the list does.
  centre.RemoveObserver(observer);
}

// Stand-ins for the tooltip panel and the screen conversion: they log what they are asked.
class FakeTipPanel : public LBubbleTipPanel {
 public:
  explicit FakeTipPanel(std::string* log)
      : log_(log), panel_(std::make_shared<appkit::Panel>(gfx::Rect(0, 0, 80, 30), 0)) {}
  // Writes to the log on destruction, so the string must outlive the panel.
  ~FakeTipPanel() override { *log_ += "deleted;"; }
  appkit::Window* NativeWindow() override { return panel_.get(); }
  void SetText(const char* text) override { *log_ += std::string("text:") + text + ";"; }
  // Coordinates are logged as whole numbers, the fraction cut off.
  void MoveToScreenPixel(gfx::Point at) override {
    *log_ += "at:" + std::to_string(static_cast<int>(at.x)) + "," +
             std::to_string(static_cast<int>(at.y)) + ";";
  }
  void Show() override { *log_ += "show;"; }
  void Hide() override { *log_ += "hide;"; }

 private:
  std::string* log_;
  std::shared_ptr<appkit::Panel> panel_;
};

class FakeTipServices : public LBubbleTipServices {
 public:
  // The caller takes ownership of the new panel. `panel` is a plain pointer for the tests to look
  // at and is no longer valid once the window has let the panel go.
  LBubbleTipPanel* CreatePanel(const char* text, int shape) override {
    log += "create:'" + std::string(text) + "'," + std::to_string(shape) + ";";
    panel = new FakeTipPanel(&log);
    return panel;
  }
  std::string log;
  FakeTipPanel* panel = nullptr;
};

// Takes one tip through its life: created at the first use, reused, suppressed while the window is
// hidden or closing, and deleted with the window.
TEST_F(MessagesTest, BubbleTipsShowAtScreenPixelsAndGoWithTheWindow) {
  FakeTipServices services;
  // The services are installed for the whole process, which is why the test ends by installing
  // null.
  LBubbleTipServices::Install(&services);
  BubbleTip& tip = owner_.bubbleTip;

  LWindow::ShowBubbleTip(&owner_, &tip, "Starts recording", 300, 200);
  // The panel is created with an empty text, then gets its text and place before it is shown, so
  // it does not appear with old content.
  EXPECT_EQ("create:'',0;text:Starts recording;at:300,200;show;", services.log);
  EXPECT_EQ(owner_.window.get(), services.panel->NativeWindow()->ParentWindow());

  services.log.clear();
  LWindow::HideBubbleTip(&owner_, &tip);
  LWindow::ShowBubbleTipAt(&owner_, &tip, 5, 6);
  // There is no second create and no text: the panel is reused and keeps what it said.
  EXPECT_EQ("hide;at:5,6;show;", services.log);

  // The tip of a hidden window is hidden, not shown.
  services.log.clear();
  owner_.ShowWindow(false);
  LWindow::ShowBubbleTip(&owner_, &tip, "hidden", 1, 2);
  // The text is still updated while the window is hidden, but the tip is neither moved nor shown.
  EXPECT_EQ("text:hidden;hide;", services.log);
  owner_.ShowWindow(true);

  services.log.clear();
  // With the window closing, both calls must return without touching the panel, so the log stays
  // empty.
  owner_.closing = true;
  LWindow::ShowBubbleTip(&owner_, &tip, "closing", 1, 2);
  LWindow::HideBubbleTip(&owner_, &tip);
  EXPECT_EQ("", services.log);
  owner_.closing = false;

  owner_.Destroy();  // the window's helpers go, the panel with them
  EXPECT_EQ("deleted;", services.log);
  // The tip's pointer must be cleared along with the panel, or a later use would reach a deleted
  // object.
  EXPECT_EQ(nullptr, tip.tooltip);
  LBubbleTipServices::Install(nullptr);
}

TEST_F(MessagesTest, AControlsBubbleTipPointsBelowItsMiddleAndIsBoundToIt) {
  FakeTipServices services;
  LBubbleTipServices::Install(&services);
  BubbleTip& tip = owner_.bubbleTip;
  // The middle of the lower edge is x = 40 + 100 / 2 = 90 and y = 50 + 22 = 72, the point the tip
  // should aim at.
  auto field = std::make_shared<appkit::View>(gfx::Rect(40, 50, 100, 22));
  // The tag is the control id by which ShowBubbleTip finds the view.
  field->SetTag(42);
  owner_.GetView()->AddSubview(field);

  ShowBubbleTip(&owner_, &tip, 42, "You can only type a number here.");
  // The field's bottom middle, (90, 72) of the window's view, on screen.
  const double scale = owner_.BackingScale();
  // The conversion expects pixels, so the point is scaled first: at a backing scale of 2 it is
  // (180, 144).
  const gfx::Point at =
      LWindow::GetControlScreenRect(&owner_, owner_.GetView(), gfx::Point(90 * scale, 72 * scale));
  EXPECT_EQ("create:'',0;text:You can only type a number here.;at:" +
                std::to_string(static_cast<int>(at.x)) + "," +
                std::to_string(static_cast<int>(at.y)) + ";show;",
            services.log);
  EXPECT_EQ(field.get(), tip.ownerView);

  // No control with the id: the tip is hidden and stays bound where it was.
  services.log.clear();
  // No control has the id 99, so not even the text is passed on.
  ShowBubbleTip(&owner_, &tip, 99, "nobody");
  EXPECT_EQ("hide;", services.log);
  EXPECT_EQ(field.get(), tip.ownerView);
  owner_.Destroy();  // the panel goes while its log is still here
  LBubbleTipServices::Install(nullptr);
}

// Where the desktop has no program for a file or an address, the opener's complaints go to the
// daily log (not the terminal) and the user is told what could not be opened and where it is.
TEST_F(MessagesTest, WhatTheDesktopCannotOpenIsToldWithWhereToOpenItByHand) {
  const std::string logs = tarvel::test::TempPath("open-logs");
  Log::Get().SetFolderForTesting(logs.c_str());
  // The program complains once on the error stream and once on standard output, as both have to
  // reach the log. Its exit code 3 reports that nothing could open the document.
  tarvel::test::RecordingProgram opener(
      "xdg-open", true, false,
      "echo 'x-www-browser: not found' >&2\necho 'firefox: not found'\nexit 3");
  // The blank in the name shows the two spellings: the opener gets it as %20 in a file address,
  // while the message to the user keeps the plain path.
  const std::string document = tarvel::test::TempPath("blank letter.doc");
  OpenOrTellWhereItIs(document, "the word-processor document");
  // A reference to the live list, not a copy, so the wait below sees the alert arrive.
  const auto& alerts = appkit::ScriptedAnswers::Get().Alerts();
  ASSERT_TRUE(tarvel::test::WaitUntil(
      [&] {
        // The answer comes once the opener has ended, so the loop is turned in short steps between
        // looks at the list.
        runloop::Main().RunFor(20, /*returnAfterSource=*/false);
        return !alerts.empty();
      },
      60000))
      << "no message came";
  EXPECT_EQ(opener.WaitForArguments(),
            "file://" + tarvel::test::TempPath("blank%20letter.doc") + "\n");
  // Stops the test unless there is exactly one alert, since the next check reads the first.
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].informativeText,
            "No program on this desktop opens the word-processor document. Open it by hand:\n\n" +
                document);
  // The files in the folder are joined and searched together, so the test does not depend on the
  // log file's name.
  std::string logged;
  for (const auto& entry : std::filesystem::directory_iterator(logs))
    logged += tarvel::test::ReadFileText(entry.path().string());
  for (const char* line : {"xdg-open: x-www-browser: not found", "xdg-open: firefox: not found",
                           "No program on this desktop opens the word-processor document."})
    EXPECT_NE(logged.find(line), std::string::npos) << line << " in " << logged;
}

}  // namespace
