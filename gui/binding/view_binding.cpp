/*
 * Links views to window objects and works out where a view's commands go. The links are kept on
 * the views as associated values, and a map behind a mutex mirrors the window bindings for other
 * threads. Lookups by tag go down through the subviews, while the searches for a window or a
 * command target climb the superview chain and take the nearest match.
 */
#include "gui/binding/view_binding.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "gui/binding/association_keys.h"
#include "gui/views/view_base.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"

namespace {

// The route target is held weakly: a closed parent window's view is not kept alive by it.
struct RouteTarget {
  std::weak_ptr<appkit::View> view;
};

bool IsOfClass(const appkit::View& view, const char* className) {
  return std::strcmp(view.ClassName(), className) == 0;
}

// Only the low 32 bits of a tag name a control.
bool TagMatches(const appkit::View& view, int32_t id) {
  // Going through uint32_t drops the upper half, so a tag of (1 << 40) + 6 matches id 6.
  return static_cast<int32_t>(static_cast<uint32_t>(view.Tag())) == id;
}

// The bound views, for the questions of other threads; a destroyed view's entry has expired.
struct BoundViews {
  // Guards views, which the main thread changes while workers read it.
  std::mutex lock;
  std::map<const appkit::View*, std::weak_ptr<appkit::View>> views;
};

BoundViews& Bound() {
  static BoundViews* bound = new BoundViews;  // never destroyed: workers may ask during exit
  return *bound;
}

}  // namespace

LMacWindow* WindowOfView(const appkit::View* view) {
  return view ? static_cast<LMacWindow*>(view->AssociatedPointer(&kViewToWindowKey)) : nullptr;
}

void BindViewToWindow(appkit::View& view, LMacWindow* window) {
  // This is written outside the lock because only the main thread reads it; other threads see just
  // the map.
  view.SetAssociatedPointer(&kViewToWindowKey, window);
  BoundViews& bound = Bound();
  std::lock_guard<std::mutex> hold(bound.lock);
  // Assigning replaces an expired entry when a new view reuses an old address. A view that no
  // shared_ptr owns yields an empty weak pointer and so counts as not bound.
  if (window)
    bound.views[&view] = view.weak_from_this();
  else
    bound.views.erase(&view);
}

bool IsViewBoundToWindow(const appkit::View* view) {
  BoundViews& bound = Bound();
  std::lock_guard<std::mutex> hold(bound.lock);
  auto found = bound.views.find(view);
  // The pointer serves only as a map key and is not dereferenced, so a worker may ask about a view
  // that is already destroyed.
  return found != bound.views.end() && !found->second.expired();
}

LMacWindow* FindWindowForView(const appkit::View* view) {
  for (const appkit::View* v = view ? view->Superview() : nullptr; v; v = v->Superview()) {
    if (LMacWindow* window = WindowOfView(v))
      return window;
  }
  return nullptr;
}

appkit::View* RouteTargetOf(const appkit::View* view) {
  if (!view)
    return nullptr;
  auto target = view->AssociatedObjectAs<RouteTarget>(&kRouteTargetKey);
  // An expired target reads as null, just as if none had been stored.
  return target ? target->view.lock().get() : nullptr;
}

void SetRouteTarget(appkit::View& view, appkit::View* target) {
  if (!target) {
    view.SetAssociatedObject(&kRouteTargetKey, nullptr);
    return;
  }
  auto holder = std::make_shared<RouteTarget>();
  holder->view = target->weak_from_this();
  view.SetAssociatedObject(&kRouteTargetKey, holder);
}

bool IsViewAttached(const appkit::View* view) {
  if (!view)
    return false;
  if (view->Superview())
    return true;
  // The root of a window's tree has no superview, so it is recognised by asking its window.
  appkit::Window* window = view->GetWindow();
  return window && window->ContentView() == view && !window->IsClosed();
}

appkit::View* FindSubviewWithTag(appkit::View* view, int32_t id) {
  if (!view)
    return nullptr;
  for (const auto& subview : view->Subviews()) {
    // A container is tested before its parts, and its parts before the next sibling.
    if (TagMatches(*subview, id))
      return subview.get();
    // Edit fields with arrows and radio groups hold their parts one level down.
    if (IsOfClass(*subview, "LCocoaInputUpDownImpl") ||
        IsOfClass(*subview, "LCocoaRadioButtonGroupImpl")) {
      for (const auto& part : subview->Subviews())
        if (TagMatches(*part, id))
          return part.get();
    }
  }
  return nullptr;
}

appkit::View* FindCommandTarget(appkit::View* view) {
  if (!view)
    return nullptr;
  // When the stored view has been destroyed this is null, and the search goes on through the
  // ancestors.
  if (appkit::View* target = RouteTargetOf(view))
    return target;
  for (appkit::View* v = view->Superview(); v; v = v->Superview()) {
    if (WindowOfView(v))
      return v;
    if (LCocoaViewBase* base = ViewBaseOf(v); base && base->CanRouteCommands())
      return v;
  }
  return nullptr;
}
