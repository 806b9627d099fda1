/*
 * Delivers commands to window objects in two ways: a send runs OnCommand on the spot, while a post
 * queues a closure on the main run loop. The closure holds the view, not the window, and
 * HandlePostCommand looks the window up again when it runs. Both ways check for life before
 * OnCommand and again after it, because the command may have ended the window. Command ids and the
 * window-view mark are stored on the views themselves, so bubbling from a control needs only the
 * view tree and the handler list.
 */
#include "gui/commands/command_delivery.h"

#include <memory>

#include "gui/binding/association_keys.h"
#include "gui/binding/view_binding.h"
#include "gui/commands/command_ids.h"
#include "gui/commands/message_handlers.h"
#include "gui/window/mac_window.h"
#include "gui/window/toolkit_services.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/appkit/window_delegate.h"
#include "platform/runloop/run_loop.h"

namespace {

// A command id stored under a key of a view.
struct LCommandAssoc {
  uint32_t commandId = kNoCommand;
};

// OnCommand may end the window object; UpdateUI only when it is still alive and visible.
void UpdateIfAliveAndVisible(LMacWindow* window) {
  if (window->IsAlive() && window->IsWindowVisible())
    window->UpdateUI();
}

// On the main thread: the posted command reaches what stands behind the view now.
void HandlePostCommand(const std::shared_ptr<appkit::View>& view,
                       uint32_t command,
                       uint32_t extraDetail) {
  // The window is resolved here and not at posting time: a window pointer kept in the queue could
  // dangle by now, while the view is held by the closure.
  if (LMacWindow* window = WindowOfView(view.get())) {
    DeliverCommand(window, command, extraDetail);  // dropped when not alive
    return;
  }
  // A content view without a window belongs to a window that is gone, so its command ends here and
  // is not offered to the paint controls.
  if (std::string_view(view->ClassName()) == "LCocoaWindowContentView")
    return;
  if (LPaintControlCommands* paint = LPaintControlCommands::Installed())
    paint->DeliverCommand(view.get(), command, extraDetail);
}

}  // namespace

void DeliverCommand(LMacWindow* window, uint32_t command, uint32_t extraDetail) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!window || !window->IsAlive())
    return;
  window->OnCommand(command, extraDetail);
  UpdateIfAliveAndVisible(window);
}

bool SendCommand(appkit::View& view, uint32_t command, uint32_t extraDetail, LMacWindow* window) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!view.GetWindow() || !window || !window->IsAlive())
    return false;
  // This branch answers false even though UpdateUI may have run, so false does not mean that
  // nothing happened. kNoCommand, 0xFFFFFFFF, is -1 as a signed value and ends here.
  if (IsRefreshOnlyCommand(command)) {
    if (window->IsWindowVisible())
      window->UpdateUI();
    return false;
  }
  window->OnCommand(command, extraDetail);
  UpdateIfAliveAndVisible(window);
  // True reports that OnCommand ran, even if the command has closed the window.
  return true;
}

bool SendCommandWithKey(appkit::View& view, const void* key, LMacWindow* window) {
  return SendCommand(view, GetCommandId(view, key), 0, window);
}

void SetCommandId(appkit::View& view, uint32_t command, const void* key) {
  auto assoc = std::make_shared<LCommandAssoc>();
  assoc->commandId = command;
  view.SetAssociatedObject(key, assoc);
}

uint32_t GetCommandId(const appkit::View& view, const void* key) {
  auto assoc = view.AssociatedObjectAs<LCommandAssoc>(key);
  return assoc ? assoc->commandId : kNoCommand;
}

void PostCommandToView(appkit::View* view, uint32_t command, uint32_t extraDetail) {
  if (!view)
    return;
  // The reference is taken on the calling thread, before the post, so the caller may drop its own
  // at once. The view must already be owned by a shared_ptr.
  std::shared_ptr<appkit::View> keep = view->shared_from_this();
  runloop::Main().Post([keep = std::move(keep), command, extraDetail] {
    HandlePostCommand(keep, command, extraDetail);
  });
}

void PostCommandToWindowView(LMacWindow* window, uint32_t command, uint32_t extraDetail) {
  if (!window)
    return;
  std::shared_ptr<LCocoaWindowContentView> view = window->ViewForPosting();
  if (!view)
    return;
  runloop::Main().Post([view = std::move(view), command, extraDetail] {
    HandlePostCommand(view, command, extraDetail);
  });
}

bool PostCommand(LMacWindow* window, uint32_t command) {
  APPKIT_CHECK_MAIN_THREAD();
  // Life is tested now for the answer and again at delivery, so true means posted, not delivered.
  if (!window || !window->IsAlive() || IsRefreshOnlyCommand(command))
    return false;
  PostCommandToWindow(window, command);
  return true;
}

void PostCommandFromControl(appkit::View& view, uint32_t wID, uint32_t notifyCode) {
  APPKIT_CHECK_MAIN_THREAD();
  if (wID == 0)
    return;
  // HasRecordForView matches only a registered window's own view, so a button with wID 31 inside a
  // group passes both and posts 31 at the content view. The record is checked before the
  // window-view mark, so a marked view with a record still takes the command.
  for (appkit::View* v = &view; v; v = v->Superview()) {
    if (LMacWindow* window = WindowOfView(v);
        window && LCommandHandlerList::Shared().HasRecordForView(v)) {
      PostCommandToWindowView(window, wID, notifyCode);
      return;
    }
    if (IsWindowView(*v))
      return;
  }
}

void PostCommandFromSender(appkit::View& sender) {
  PostCommandFromControl(sender, static_cast<uint32_t>(sender.Tag()), 0);
}

bool IsWindowView(const appkit::View& view) {
  return view.AssociatedPointer(&kIsWindowViewKey) != nullptr;
}

void SetIsWindowView(appkit::View& view, bool isWindowView) {
  // The view's own address is just a handy non-null value; IsWindowView compares it with null and
  // does not follow it.
  view.SetAssociatedPointer(&kIsWindowViewKey, isWindowView ? &view : nullptr);
}

void SendCommandToWindow(LMacWindow* window, uint32_t command) {
  if (!window || !window->GetView())
    return;
  DeliverCommand(WindowOfView(window->GetView()), command, 0);
}

void PostCommandToWindow(LMacWindow* window, uint32_t command) {
  PostCommandToWindowView(window, command, 0);
}

void PostCommandToCommandTarget(LMacWindow* window, uint32_t command) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!window)
    return;
  appkit::View* target = FindCommandTarget(window->GetView());
  // The target is fixed at posting time; whether it is still alive is decided at delivery.
  if (LMacWindow* targetWindow = WindowOfView(target))
    PostCommandToWindowView(targetWindow, command, 0);
}

bool CloseTheWindowTypedIn(const LMacWindow& own, const appkit::Event* key) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!key || key->Type() != appkit::EventType::kKeyDown)
    return false;
  // The window the event carries goes first; the key window stands in only when it carries none.
  appkit::Window* typedIn =
      key->GetWindow() ? key->GetWindow() : appkit::Application::Shared().KeyWindow();
  if (!typedIn || typedIn == own.window.get())
    return false;
  if (appkit::WindowDelegate* delegate = typedIn->Delegate())
    delegate->Cancel(*typedIn);
  // True even without a delegate to cancel: the key was typed elsewhere, so the caller must leave
  // its own window open.
  return true;
}
