/*
 * Turns a filled LMessageBox into an appkit::Alert, runs it and translates the alert's response
 * into a button number from 1 to 3. The helpers for two and three buttons fill a record, call Run
 * and differ in which text goes on which button and how the number is read. While it runs, a box
 * is attached above the window it blocks and counts in the modal depth, and a box with a single
 * button is also listed in TellingBoxes, where OnlyTells looks it up. Run undoes these steps after
 * the alert has ended.
 */
#include "gui/messages/message_box.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/log/log.h"
#include "core/system/open_url.h"
#include "gui/binding/view_binding.h"
#include "gui/modal/modal_depth.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/alert.h"
#include "platform/appkit/application.h"
#include "platform/appkit/button.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/panel.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/graphics/font.h"

namespace {

// The window object of the owner view's top-level window, or null.
LMacWindow* OwnerWindowOf(appkit::View* owner) {
  // A null view and a view that is in no window both give null, and Run then has no owner's window
  // to attach to.
  appkit::Window* native = owner ? owner->GetWindow() : nullptr;
  if (!native)
    return nullptr;
  LMacWindow* window = WindowOfView(owner);
  if (!window || !window->window)  // embedded: its top-level window
    window = WindowOfView(native->ContentView());
  return window;
}

// The windows of the boxes standing now that only tell.
std::vector<const appkit::Window*>& TellingBoxes() {
  // A list rather than one pointer, because a box can open while another is still standing. It has
  // no lock and relies on use from the main thread.
  static std::vector<const appkit::Window*> boxes;
  return boxes;
}

// Runs a message box with the two buttons, the first the default.
int RunTwoButtons(appkit::View* owner,
                  const char* body,
                  const char* heading,
                  const char* first,
                  const char* second) {
  // button3 stays empty, so Run answers 1 or 2 here.
  LMessageBox box(owner, body, heading);
  CopyMessageBoxText(box.button1, first);
  CopyMessageBoxText(box.button2, second);
  return box.Run();
}

}  // namespace

void CopyMessageBoxText(char (&field)[LMessageBox::kTextSize], const char* text) {
  size_t length = text ? std::strlen(text) : 0;
  if (length >= LMessageBox::kTextSize) {
    length = LMessageBox::kTextSize - 1;
    // Bytes of the form 10xxxxxx continue a character. With 258 plain bytes and then two-byte
    // characters, the cut at 259 falls on such a byte; one step back reaches the lead byte at 258,
    // and the character is left out whole.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
      --length;  // not inside a UTF-8 sequence
  }
  // At length 0 the text may be null, which memcpy must not be given.
  if (length)
    std::memcpy(field, text, length);
  field[length] = 0;
}

LMessageBox::LMessageBox(appkit::View* ownerView, const char* bodyText, const char* headingText) {
  Init(ownerView, bodyText, headingText);
}

LMessageBox::~LMessageBox() = default;

void LMessageBox::Init(appkit::View* ownerView, const char* bodyText, const char* headingText) {
  owner = ownerView;
  style = 1;
  showSuppression = false;
  suppressionText[0] = 0;
  suppressed = false;
  body.reset();
  if (bodyText) {
    // The body is copied whole with its terminator, so the limit of the fixed fields does not
    // apply to it, and the caller's text need not outlive this call.
    const size_t size = std::strlen(bodyText) + 1;
    body = std::make_unique<char[]>(size);
    std::memcpy(body.get(), bodyText, size);
  }
  CopyMessageBoxText(heading, headingText);
  CopyMessageBoxText(button1, "OK");
  button2[0] = button3[0] = 0;
}

int LMessageBox::Run() {
  APPKIT_CHECK_MAIN_THREAD();
  appkit::Alert alert;
  alert.SetMessageText(heading);
  alert.SetInformativeText(body ? body.get() : "");
  const gfx::Font font = gfx::Font::LabelFont(gfx::kSystemFontSize);
  const char* titles[] = {button1, button2, button3};
  for (int number = 1; number <= 3; ++number) {
    const char* title = titles[number - 1];
    // The first button is added even with an empty title, so the alert has a default; an empty
    // second or third title means no such button.
    if (number > 1 && !title[0])
      continue;
    appkit::Button* button = alert.AddButton(title);
    button->SetFont(font);
    // With escapeButton at 0 no number matches, and the choice of the Escape button is left to the
    // alert.
    if (number == escapeButton)
      alert.SetEscapeButton(button);
  }
  if (showSuppression) {
    alert.SetShowsSuppressionButton(true);
    alert.SetSuppressionButtonTitle(suppressionText);
    alert.SetSuppressionState(suppressed);
    alert.SuppressionButton()->SetFont(font);
  }
  alert.SetAlertStyle(style);

  // The box's caption names it in its title bar too.
  alert.GetWindow()->SetTitle(heading);

  appkit::Window* ownerWindow = nullptr;
  if (LMacWindow* window = OwnerWindowOf(owner)) {
    // An owner that is disabled or out of sight is shown first, so that the box does not stand
    // above a window the user cannot see.
    if (!LMacWindow::IsViewEnabled(window->GetView()) || !window->IsWindowVisible())
      window->ShowWindow(true);
    ownerWindow = window->window.get();
  }
  // The box stands above the window it blocks: the window of a modal run already under way (which
  // may lie above the owner's), else the owner's.
  appkit::Window* modal = appkit::Application::Shared().ModalWindow();
  // The modal run handles events, and one of them may destroy the parent window. The weak pointer
  // then locks to null and the detaching below is skipped, where a plain pointer would dangle.
  std::weak_ptr<appkit::Window> parent;
  if (appkit::Window* above = modal ? modal : ownerWindow) {
    parent = above->weak_from_this();
    above->AddChildWindow(alert.GetWindow());
  }
  const bool onlyTells = !button2[0] && !button3[0];
  if (onlyTells)
    TellingBoxes().push_back(alert.GetWindow());
  // The depth is lowered again only if this call raised it, which keeps the count balanced.
  const bool raised = IncreaseModalDepth();
  const int response = alert.RunModal();
  if (raised)
    DecreaseModalDepth();
  if (onlyTells)
    std::erase(TellingBoxes(), alert.GetWindow());
  if (std::shared_ptr<appkit::Window> above = parent.lock())
    above->RemoveChildWindow(alert.GetWindow());

  suppressed = alert.SuppressionState();
  // A code that is neither the first nor the third button's comes out as 2.
  if (response == appkit::kAlertFirstButtonReturn)
    return 1;
  if (response == appkit::kAlertThirdButtonReturn)
    return 3;
  return 2;
}

bool LMessageBox::OnlyTells(const appkit::Window* window) {
  return window &&
         std::find(TellingBoxes().begin(), TellingBoxes().end(), window) != TellingBoxes().end();
}

bool LMessageBox::ShowYesNo(appkit::View* owner,
                            const char* body,
                            const char* heading,
                            const char* textA,
                            const char* textB) {
  // The texts change places, so textB is button 1 and the default. With "Delete" and "Cancel" as
  // textA and textB the buttons read Cancel, Delete; pressing Delete makes Run return 2, which
  // gives true.
  return RunTwoButtons(owner, body, heading, textB, textA) != 1;
}

bool LMessageBox::ShowWithButtons(appkit::View* owner,
                                  const char* body,
                                  const char* heading,
                                  const char* textA,
                                  const char* textB) {
  return RunTwoButtons(owner, body, heading, textA, textB) == 1;
}

bool LMessageBox::ConfirmIrreversible(appkit::View* owner,
                                      const char* body,
                                      const char* heading,
                                      const char* action,
                                      const char* cancel) {
  LMessageBox box(owner, body, heading);
  CopyMessageBoxText(box.button1, cancel);
  CopyMessageBoxText(box.button2, action);
  // Set explicitly because the safe answer may have a title other than "Cancel", such as "Continue
  // Install", by which the alert would not know it.
  box.escapeButton = 1;  // Escape too leaves things as they are
  return box.Run() != 1;
}

int ShowThreeButtonsMessage(appkit::View* owner,
                            const char* body,
                            const char* heading,
                            const char* textA,
                            const char* textB,
                            const char* textC) {
  LMessageBox box(owner, body, heading);
  CopyMessageBoxText(box.button1, textA);
  // textC comes before textB, so results do not follow the parameters: with "Replace", "Cancel",
  // "Keep Both" the buttons read Replace, Keep Both, Cancel, and Cancel returns 3.
  CopyMessageBoxText(box.button2, textC);
  CopyMessageBoxText(box.button3, textB);
  return box.Run();
}

void ShowMessage(LMacWindow* window, const char* text, const char* caption) {
  // Without a window the box has no owner, though Run still puts it above a modal window if there
  // is one.
  LMessageBox box(window ? window->GetView() : nullptr, text, caption);
  (void)box.Run();
}

void OpenOrTellWhereItIs(const std::string& text, const std::string& what) {
  // The strings are captured by value because the callback can run after this function has
  // returned.
  OpenUrlOrPathOrTell(text.c_str(), [text, what] {
    // Short, so that the path or address fits the box whole.
    const std::string told =
        "No program on this desktop opens " + what + ". Open it by hand:\n\n" + text;
    // The text goes in as an argument, not as the format, since a path or address may contain
    // percent signs such as %20.
    Log::Printf("%s", told.c_str());
    ShowMessage(nullptr, told.c_str(), "Tarvel");
  });
}
