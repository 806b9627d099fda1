#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/player/playback_chain.h"
#include "platform/appkit/window.h"

namespace {

// The main window as the chain builder sees it.
class MainDialogChainWindow : public PlaybackChainWindow {
 public:
  explicit MainDialogChainWindow(MainDialog& dialog) : dialog_(dialog) {}
  bool IsPlaybackWindowShown() override { return dialog_.IsWindowVisible(); }
  LWindow* ChannelDisplayOwner() override { return &dialog_; }
  // The channel display floats; the main window's own level is set once more after it.
  void ReapplyWindowLevel() override {
    if (appkit::Window* native = dialog_.window.get())
      native->SetLevel(native->Level());
  }

 private:
  MainDialog& dialog_;
};

}  // namespace

bool MainDialog::BuildPlaybackChain(bool winding) {
  MainDialogChainWindow chainWindow(*this);
  return ::BuildPlaybackChain(playerGlue, multiChannel, chainWindow, winding);
}
