#include "platform/appkit/window.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/appkit/button.h"
#include "platform/appkit/control.h"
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

// Whether two views stand on one line: side by side, neither more than twice as tall as the
// other, and each one's vertical centre within the other's height. A button a little taller than
// the field beside it shares its line; a list as tall as several rows of fields, a group round
// them, or a tab view round its page shares none.
bool OnOneLine(const gfx::Rect& a, const gfx::Rect& b) {
  if (a.X() < b.MaxX() && b.X() < a.MaxX())
    return false;
  if (a.Height() > 2 * b.Height() || b.Height() > 2 * a.Height())
    return false;
  const double centreA = (a.MinY() + a.MaxY()) / 2;
  const double centreB = (b.MinY() + b.MaxY()) / 2;
  return centreA >= b.MinY() && centreA <= b.MaxY() && centreB >= a.MinY() && centreB <= a.MaxY();
}

// The views that take first responder, in reading order: line by line from the top (y counts
// upwards), each line from left to right; ties keep tree order. A view joins the first line whose
// highest view it stands on one line with, so that a field and the button beside it, whose tops
// differ by a point or two, are read left to right.
std::vector<View*> KeyViewsInReadingOrder(View* contentView) {
  std::vector<Placed> placed;
  CollectKeyViews(contentView, &placed);
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    if (a.inWindow.MaxY() != b.inWindow.MaxY())
      return a.inWindow.MaxY() > b.inWindow.MaxY();
    return a.inWindow.X() < b.inWindow.X();
  });
  std::vector<std::vector<Placed>> lines;
  for (const Placed& p : placed) {
    const auto line = std::find_if(lines.begin(), lines.end(), [&p](const std::vector<Placed>& l) {
      return OnOneLine(l.front().inWindow, p.inWindow);
    });
    if (line == lines.end())
      lines.push_back({p});
    else
      line->push_back(p);
  }
  std::vector<View*> views;
  for (std::vector<Placed>& line : lines) {
    std::stable_sort(line.begin(), line.end(), [](const Placed& a, const Placed& b) {
      return a.inWindow.X() < b.inWindow.X();
    });
    for (const Placed& p : line)
      views.push_back(p.view);
  }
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

bool Window::SelectKeyView(bool forward) {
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
    if (candidate->CanBecomeKeyView())
      return MakeFirstResponderFromKeyboard(candidate);
  }
  return false;
}

bool Window::SelectNextKeyView() {
  return SelectKeyView(/*forward=*/true);
}

bool Window::SelectPreviousKeyView() {
  return SelectKeyView(/*forward=*/false);
}

Button* Window::DefaultButton() const {
  std::vector<View*> views;
  CollectWindowViews(&views);
  for (View* view : views) {
    Control* control = view->AsControl();
    Button* button = control ? control->AsButton() : nullptr;
    if (button && button->KeyEquivalent() == "\r" && button->KeyEquivalentModifierMask() == 0 &&
        button->IsEnabled() && !button->IsHiddenOrHasHiddenAncestor())
      return button;
  }
  return nullptr;
}

bool Window::SelectInitialKeyView() {
  APPKIT_CHECK_MAIN_THREAD();
  if (!contentView_)
    return false;
  const std::vector<View*> views = KeyViewsInReadingOrder(contentView_.get());
  LinkInALoop(views);
  // The window's opening code gave the focus to a view of its choice: it keeps it, shown.
  if (firstResponder_ && firstResponder_ != this) {
    const auto chosen = std::find(views.begin(), views.end(), firstResponder_);
    return chosen == views.end() || MakeFirstResponderFromKeyboard(*chosen);
  }
  auto first = [&views](auto&& fits) -> View* {
    for (View* view : views) {
      if (view->CanBecomeKeyView() && fits(view))
        return view;
    }
    return nullptr;
  };
  // Ready for typing, or on the list to choose from.
  View* pick = first([](View* view) { return view->SuitsOpeningFocus(); });
  // Else, in a dialog or box (a window closed by its default button), the first control it asks
  // about (a button that starts the choice, a pop-up) rather than one of its closing buttons; else
  // that button. A window without one (a player, a preview) keeps its keys for its own key table.
  if (!pick) {
    if (Button* button = DefaultButton()) {
      const double rowTop = button->ConvertRectToView(button->Bounds(), nullptr).MaxY();
      pick = first([rowTop](View* view) {
        const gfx::Rect frame = view->ConvertRectToView(view->Bounds(), nullptr);
        return (frame.MinY() + frame.MaxY()) / 2 > rowTop;
      });
      if (!pick && button->CanBecomeKeyView())
        pick = button;
    }
  }
  return pick && MakeFirstResponderFromKeyboard(pick);
}

}  // namespace appkit
