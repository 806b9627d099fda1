#pragma once

#include <cstdint>

namespace appkit {
class Event;
class View;
}  // namespace appkit
class LMacWindow;

// How commands reach window objects: synchronously from the main thread (controls, menus, keys),
// or posted from any thread to run on a later pass of the main run loop. A window object counts
// as alive for a delivery while its view exists and is attached and it is not closing; commands
// to a window that is not alive are dropped.

// The delivery itself (main thread): nothing for a null or dead window; otherwise OnCommand and,
// when the window is still alive and visible, UpdateUI. Negative commands are delivered as well.
void DeliverCommand(LMacWindow* window, uint32_t command, uint32_t extraDetail);

// A control's synchronous send (main thread). NO when `view` is in no native window or the window
// object is dead. A command of 0 or more: OnCommand, then UpdateUI when the window is still alive
// and visible; YES. A negative command (kNoCommand): only UpdateUI when visible; NO.
bool SendCommand(appkit::View& view, uint32_t command, uint32_t extraDetail, LMacWindow* window);
// SendCommand with the command stored under the view's key (kNoCommand when none).
bool SendCommandWithKey(appkit::View& view, const void* key, LMacWindow* window);
// The command stored under a key of the view, or kNoCommand; storing replaces it.
void SetCommandId(appkit::View& view, uint32_t command, const void* key);
uint32_t GetCommandId(const appkit::View& view, const void* key);

// Posts a command to a window object (any thread): it is delivered on a later pass of the main
// loop when the window is alive then, and dropped otherwise. The window's view is kept alive
// until then.
void PostCommandToWindowView(LMacWindow* window, uint32_t command, uint32_t extraDetail);
// The control form (main thread): false when the window is null or dead or the command negative.
bool PostCommand(LMacWindow* window, uint32_t command);
// Posts to whatever stands behind the view on the main thread: the window object bound to it, or
// the paint control behind a paint-control view (any thread).
void PostCommandToView(appkit::View* view, uint32_t command, uint32_t extraDetail);

// A control's action, bubbling up (main thread): nothing for wID 0; the view of a window with a
// handler record posts wID with the notify code as extra detail to that window; otherwise the
// call passes to the superview, stopping at a view marked as a window view or at the top.
void PostCommandFromControl(appkit::View& view, uint32_t wID, uint32_t notifyCode);
// The action of a sender: its tag as wID, notify code 0.
void PostCommandFromSender(appkit::View& sender);

// A view marked as a window view stops the bubbling of control commands.
bool IsWindowView(const appkit::View& view);
void SetIsWindowView(appkit::View& view, bool isWindowView);

// SendCommand (0 extra detail) to the window's own view's window object.
void SendCommandToWindow(LMacWindow* window, uint32_t command);
// The posted form (any thread).
void PostCommandToWindow(LMacWindow* window, uint32_t command);
// Posts a command to the window object that receives `window`'s commands (FindCommandTarget of
// its view); nothing when there is none. Pages pass 'ahlp' to their sheet this way.
void PostCommandToCommandTarget(LMacWindow* window, uint32_t command);

// "Close Window" (kCommandClose) given by `key`, a key typed in another window than `own`'s (a
// dialog, a player, a preview, the Channels window, a box), whichever key table or menu turned the
// key into the command: that window is cancelled as Escape cancels it (as its Cancel button or
// close box closes it), and `own` stays. True when the key was typed elsewhere; false when `key` is
// no key press (null for none) or was typed in `own`.
bool CloseTheWindowTypedIn(const LMacWindow& own, const appkit::Event* key);
