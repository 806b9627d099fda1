// Speech to text from the main window: running it on the selected dictation and its drop-down.

#include "app/mainwindow/dialog/main_dialog.h"
#include "dictation/record/dictation.h"
#include "gui/menus/menu_holder.h"
#include "gui/menus/popup_menu.h"
#include "gui/messages/message_box.h"

namespace {

constexpr int kRunSpeechToTextCommand = 1137;
constexpr int kSpeechToTextOptionsCommand = 1118;

}  // namespace

// The job is queued before the message is shown, so the work does not depend on when the user
// dismisses the box.
void MainDialog::RunSpeechToText() {
  if (!selectedDictation)
    return;
  selectedDictation->QueueSpeechToText();
  ShowMessage(this,
              "Speech to Text may take some time, so it will be performed in the background to "
              "allow you to continue working. A notification will appear when it has finished.",
              "Speech to Text");
}

// Choosing an item sends its command number to the window: 1137 leads back to running speech to
// text on the selected dictation.
void MainDialog::ShowSpeechToTextMenu() {
  LPopupMenu menu;
  menu.Create(this, "Speech to Text");
  menu.AddItem(kRunSpeechToTextCommand, "Run Speech to Text");
  menu.AddItem(kSpeechToTextOptionsCommand, "Speech to Text Options");
  PopupMenuAtMouse(&menu, false);
}
