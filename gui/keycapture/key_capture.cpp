#include "gui/keycapture/key_capture.h"

#include "gui/byid/control_creation.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/placement/window_placement.h"
#include "gui/views/view_base.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/event.h"
#include "platform/appkit/main_thread.h"
#include "platform/system/workspace.h"

namespace {

// Keys the capture leaves to the dialog: Shift, Option or Control alone, and Escape.
constexpr uint32_t kPassedOn[] = {kKeyShiftBit, kKeyOptionBit, kKeyControlBit, kKeyEscape};
// Return and keypad Enter: ignored, as the user may press them to try the dialog.
constexpr uint32_t kIgnored[] = {0x24000000, 0x4C000000};
// The height of the dialog's push button, in points.
constexpr int kButtonHeight = 21;
// The key without its modifier bits: character and virtual key.
constexpr uint32_t kKeyWithoutModifiers = 0xFF00FFFF;

}  // namespace

void KeyCapture::Create(LWindow* dialog, int x, int y, bool withHelp) {
  APPKIT_CHECK_MAIN_THREAD();
  CreateStaticText(dialog, kKeyCapturePromptId, kKeyCapturePrompt, LStaticTextFormat{}, x + 18,
                   y + 14, 444, 21);
  CreateSeparator(dialog, kKeyCaptureSeparatorId, x + 18, y + 40, 444);
  if (withHelp)
    CreateHelpButton(dialog, x + 18, y + 56);
  // The 'ok  ' button labelled "Cancel", without the default button's Return key equivalent:
  // key equivalents come before the key handler, and Return must not end the capture.
  CreatePushButton(dialog, static_cast<int>(kCommandOk), "Cancel", x + 362, y + 56, 100,
                   kButtonHeight);
}

void KeyCapture::AttachKeyHandler() {
  SetKeyHandler(this, window());
}

bool KeyCapture::OnKeyDown(const LKey& key) {
  APPKIT_CHECK_MAIN_THREAD();
  LKey normalized = key;
  const bool hasKey = (key.code & kKeyWithoutModifiers) != 0;
  if (hasKey)
    normalized.Set(key.code, key.capsLock);
  for (uint32_t passed : kPassedOn) {
    if (normalized.code == passed)
      return false;
  }
  for (uint32_t ignored : kIgnored) {
    if (normalized.code == ignored)
      return true;
  }
  if (!hasKey)
    return true;
  if (result_)
    *result_ = normalized;
  PostCommandToWindow(window(), kCommandOk);
  return true;
}

KeyedDialogWindow::~KeyedDialogWindow() {
  StopTakingKeys();
}

void KeyedDialogWindow::OnInit() {
  KeyCapture::Create(this, 0, 0, withHelp_);
  capture_.AttachKeyHandler();
  keyMonitor_ = appkit::Application::Shared().AddLocalMonitor(
      appkit::kKeyDownMask,
      [this](appkit::Event& event) {
        LCocoaViewBase* content = ViewBaseOf(GetView());
        const bool ours = content && event.GetWindow() == content->GetWindow();
        return !(ours && content->HandleKeyDown(event));
      },
      appkit::MonitorPlace::kBeforeOthers);
}

void KeyedDialogWindow::OnDestroy() {
  StopTakingKeys();
  LDialogWindow::OnDestroy();
}

void KeyedDialogWindow::StopTakingKeys() {
  if (keyMonitor_ != 0)
    appkit::Application::Shared().RemoveMonitor(keyMonitor_);
  keyMonitor_ = 0;
}

void KeyedDialogWindow::OnHelp(uint32_t /*command*/) {
  (void)sys::OpenUrl(kKeyCaptureHelpUrl);
}
