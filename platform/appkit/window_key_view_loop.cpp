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
    if (subview->HasKeyViewsInside())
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

void LinkInALoop(const std::vector<View*>& views) {
  for (size_t i = 0; i < views.size(); ++i)
    views[i]->SetNextKeyView(views[(i + 1) % views.size()]);
}

}  // namespace

void Window::RecalculateKeyViewLoop() {
  APPKIT_CHECK_MAIN_THREAD();
  if (contentView_)
    LinkInALoop(KeyViewsInReadingOrder(contentView_.get()));
}

bool Window::FocusKeyView(View* view, FocusCause cause) {
  return cause == FocusCause::kKeyboard ? MakeFirstResponderFromKeyboard(view)
                                        : MakeFirstResponder(view);
}

bool Window::SelectKeyView(bool forward, FocusCause cause) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!contentView_)
    return false;
  // Made afresh at each step: a page of a tab view shown since, a view added or moved since, takes
  // its place in the reading order of what shows now.
  const std::vector<View*> views = KeyViewsInReadingOrder(contentView_.get());
  LinkInALoop(views);
  // The views in the order Tab visits them: from the one after the first responder round to the
  // one before it, or all from the first when the first responder is none of them. Shift-Tab
  // visits them the other way round.
  std::vector<View*> order;
  const auto at = std::find(views.begin(), views.end(), firstResponder_);
  if (at == views.end()) {
    order = views;
  } else {
    order.insert(order.end(), at + 1, views.end());
    order.insert(order.end(), views.begin(), at);
  }
  if (!forward)
    std::reverse(order.begin(), order.end());
  for (View* candidate : order) {
    // A window picking its first key view passes over those a click does not focus either: it
    // opens ready for typing (or on its tabs), not on a button.
    if (cause == FocusCause::kProgram && !candidate->TakesFocusOnClick())
      continue;
    if (candidate->CanBecomeKeyView())
      return FocusKeyView(candidate, cause);
  }
  return false;
}

bool Window::SelectNextKeyView(FocusCause cause) {
  return SelectKeyView(/*forward=*/true, cause);
}

bool Window::SelectPreviousKeyView(FocusCause cause) {
  return SelectKeyView(/*forward=*/false, cause);
}

}  // namespace appkit
