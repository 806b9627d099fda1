#pragma once

#include "dictation/record/dictation_window_owner.h"
#include "gui/messages/message_box.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"

// A window as the dictation store's window owner where the store only asks questions (an
// attachment's overwrite question): they are message boxes over the window; it opens no player
// windows. Main thread only.
class MessageBoxWindowOwner : public DictationWindowOwner {
 public:
  explicit MessageBoxWindowOwner(LWindow* window) : window_(window) {}
  int AskMessageBox(const char* caption,
                    const char* text,
                    const char* button1,
                    const char* button2,
                    const char* button3) override {
    return ShowThreeButtonsMessage(window_ ? window_->GetView() : nullptr, text, caption, button1,
                                   button3 ? button3 : "", button2 ? button2 : "");
  }
  void OpenVideoPlayerWindow(const char*, const char*) override {}
  bool PlayerWindowHasWaveDisplay() override { return false; }
  void RunAudioPlayerDialog(const char*, const char*, const PlayerDialogLayout&) override {}

 private:
  LWindow* window_;
};
