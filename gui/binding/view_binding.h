#pragma once

#include <cstdint>

namespace appkit {
class View;
}
class LMacWindow;

// How window objects and views find each other. Main thread only.

// The window object bound to the view itself (not its ancestors); null when none.
LMacWindow* WindowOfView(const appkit::View* view);
// Binds (or, with null, unbinds) the view to a window object.
void BindViewToWindow(appkit::View& view, LMacWindow* window);
// Any thread: whether the view is bound to a window object now (a view that has since been
// destroyed is not). For workers, which may not read the binding itself.
bool IsViewBoundToWindow(const appkit::View* view);
// The window object of the nearest ancestor (not the view itself) that is bound to one.
LMacWindow* FindWindowForView(const appkit::View* view);

// The view that receives this view's commands when one was stored; it is not kept alive by it.
appkit::View* RouteTargetOf(const appkit::View* view);
void SetRouteTarget(appkit::View& view, appkit::View* target);

// Whether the view sits in a window's view tree: it has a superview, or it is the content view
// of a native window that is not closed.
bool IsViewAttached(const appkit::View* view);

// The control with this id among the view's direct subviews (only the low 32 bits of a tag
// count), looking one level into edit fields with arrows and radio groups but into no other
// view; the first match in subview order wins. Null for a null view or no match.
appkit::View* FindSubviewWithTag(appkit::View* view, int32_t id);

// The view whose window object receives this view's commands: its stored route target, else the
// first ancestor (starting at the superview) that is bound to a window object or routes commands
// for its subviews; null at the top.
appkit::View* FindCommandTarget(appkit::View* view);
