#pragma once

// The keys under which the toolkit attaches its values to views, windows and the application
// (appkit::AssociatedObjects). Each key is the address of its own static; two keys are equal only
// when they are the same object.
struct LAssociationKey {
  const char* name;  // for debugging only
};

// On a window's content view (and views made to stand for one): its LMacWindow (a plain pointer).
extern const LAssociationKey kViewToWindowKey;
// On a window's view: the view that receives this view's commands (view_binding.h).
extern const LAssociationKey kRouteTargetKey;
// On a window's view: the owner (parent) window object of pop-ups, sheets and modal children.
extern const LAssociationKey kOwnerWindowKey;
// On a view: the cursor to show over it.
extern const LAssociationKey kDefaultCursorKey;
// On a view: the view that contains its controls.
extern const LAssociationKey kControlContainerKey;
// On a view that stands for a tab page: its LTabPageState.
extern const LAssociationKey kTabStateKey;
// On a native window: whether the edit focus was given up in this pass of the run loop.
extern const LAssociationKey kFirstResponderResignKey;
// On a view: marked as a window view, where posted control commands stop bubbling up.
extern const LAssociationKey kIsWindowViewKey;
// On a native window: the parent it had when it was hidden, to be restored when shown.
extern const LAssociationKey kSavedParentKey;
// On a content view: the occlusion state was once seen visible.
extern const LAssociationKey kWasVisibleKey;
// On every LCocoaViewBase: the view base itself, so that plain appkit::View pointers reach the
// toolkit's virtual operations without run-time type information.
extern const LAssociationKey kViewBaseKey;
// On the native window of a modal window made by CreateModal.
extern const LAssociationKey kModalWindowMarkKey;
// On a control: the command it sends (SetControlCommand; a button's up command).
extern const LAssociationKey kCommandKey;
// On a button: the commands sent on a press, on a right-button press and release.
extern const LAssociationKey kCommandDownKey;
extern const LAssociationKey kCommandRightDownKey;
extern const LAssociationKey kCommandRightUpKey;
// On a text input: the command its field editor sends to the window instead of pasting.
extern const LAssociationKey kPasteCommandKey;
// On a view: the field editor its window gave it (owned), given again each time it asks.
extern const LAssociationKey kFieldEditorKey;
// On a window's view: its window's mouse handler is fed by a local event monitor instead of being
// set on the view (LMouseHandler::InstallMonitor), so that it sees events over every control.
extern const LAssociationKey kMouseMonitorKey;

// The state of a tab page as the window's visibility test reads it.
class LTabPageState {
 public:
  virtual ~LTabPageState() = default;
  // Whether the page is the selected page of its tab view.
  virtual bool IsPageSelected() const = 0;
};
// On a window's view: its embedded windows draw transparently (their views are not opaque).
extern const LAssociationKey kTransparentParentKey;
