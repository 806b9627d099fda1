#include "platform/appkit/window.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/appkit/main_thread.h"
#include "platform/appkit/view.h"

// The window's key-view loop: which view Tab and Shift-Tab give the focus to.

namespace appkit {
namespace {

struct Placed {
  View* view;
  gfx::Rect inWindow;  // frame in window base coordinates (y up)
};

void CollectKeyViews(View* view, std::vector<Placed>* out) {
  for (const auto& subview : view->Subviews()) {
    if (subview->IsHidden())
      continue;
    if (subview->AcceptsFirstResponder())
      out->push_back({subview.get(), subview->ConvertRectToView(subview->Bounds(), nullptr)});
    CollectKeyViews(subview.get(), out);
  }
}

// The views that take first responder, in reading order: higher tops first (y counts upwards),
// then further left; ties keep tree order.
std::vector<View*> KeyViewsInReadingOrder(View* contentView) {
  std::vector<Placed> placed;
  CollectKeyViews(contentView, &placed);
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    if (a.inWindow.MaxY() != b.inWindow.MaxY())
      return a.inWindow.MaxY() > b.inWindow.MaxY();
    return a.inWindow.X() < b.inWindow.X();
  });
  std::vector<View*> views;
  for (const Placed& p : placed)
    views.push_back(p.view);
  return views;
}

}  // namespace

void Window::RecalculateKeyViewLoop() {
  APPKIT_CHECK_MAIN_THREAD();
  keyViewLoopMade_ = true;
  if (!contentView_)
    return;
  std::vector<View*> views = KeyViewsInReadingOrder(contentView_.get());
  for (size_t i = 0; i < views.size(); ++i)
    views[i]->SetNextKeyView(views[(i + 1) % views.size()]);
}

bool Window::SelectKeyView(bool forward) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!contentView_)
    return false;
  if (!keyViewLoopMade_)
    RecalculateKeyViewLoop();
  // Start from the first responder when it is a view of this window, else from the ends of the
  // reading order.
  View* current = nullptr;
  if (firstResponder_ && firstResponder_ != this) {
    for (Responder* r = firstResponder_; r; r = r->NextResponder()) {
      if (r == contentView_.get()) {
        current = static_cast<View*>(firstResponder_);
        break;
      }
    }
  }
  std::vector<View*> views = KeyViewsInReadingOrder(contentView_.get());
  if (views.empty())
    return false;
  if (!current) {
    for (size_t i = 0; i < views.size(); ++i) {
      View* candidate = forward ? views[i] : views[views.size() - 1 - i];
      if (candidate->CanBecomeKeyView() && MakeFirstResponder(candidate))
        return true;
    }
    return false;
  }
  // Follow the links, skipping views that cannot take the focus now; a loop of n views is walked
  // at most once.
  View* next = current;
  for (size_t steps = 0; steps <= views.size(); ++steps) {
    next = forward ? next->NextKeyView() : next->PreviousKeyView();
    if (!next || next == current)
      return false;
    if (next->CanBecomeKeyView())
      return MakeFirstResponder(next);
  }
  return false;
}

bool Window::SelectNextKeyView() {
  return SelectKeyView(/*forward=*/true);
}

bool Window::SelectPreviousKeyView() {
  return SelectKeyView(/*forward=*/false);
}

}  // namespace appkit
