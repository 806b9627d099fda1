/*
 * Keeps queued answers for modal questions and hands them out in the order they were queued, one
 * queue for each kind. A menu answer is a function that runs later against the menu actually
 * shown, so an item is looked up only then. An empty queue gives nullopt, which leaves the
 * fallback to the caller.
 */
#include "platform/appkit/scripted_answers.h"

#include "platform/appkit/main_thread.h"
#include "platform/appkit/menu.h"

namespace appkit {
namespace {

MenuItem* FindItem(Menu& menu, const std::function<bool(const MenuItem&)>& match) {
  for (const auto& item : menu.Items()) {
    // An item is tested before its submenu, so a parent wins over a child that also matches.
    if (match(*item))
      return item.get();
    if (Menu* sub = item->GetSubmenu())
      if (MenuItem* found = FindItem(*sub, match))
        return found;
  }
  return nullptr;
}

template <typename T>
std::optional<T> TakeFront(std::deque<T>& queue) {
  if (queue.empty())
    return std::nullopt;
  T front = std::move(queue.front());
  queue.pop_front();
  return front;
}

}  // namespace

MenuAnswer MenuAnswer::Title(std::string title) {
  return MenuAnswer{[title](Menu& menu) {
    return FindItem(menu, [&title](const MenuItem& i) { return i.Title() == title; });
  }};
}

MenuAnswer MenuAnswer::Tag(int64_t tag) {
  return MenuAnswer{[tag](Menu& menu) {
    return FindItem(menu,
                    [tag](const MenuItem& i) { return !i.IsSeparatorItem() && i.Tag() == tag; });
  }};
}

MenuAnswer MenuAnswer::Dismiss() {
  return MenuAnswer{[](Menu&) -> MenuItem* { return nullptr; }};
}

MenuAnswer MenuAnswer::Track() {
  // `choose` stays empty here and calling it would throw, so `track` has to be tested first;
  // Dismiss sets a function that returns null.
  return MenuAnswer{nullptr, true};
}

ScriptedAnswers& ScriptedAnswers::Get() {
  APPKIT_CHECK_MAIN_THREAD();
  // Never deleted, so the object stays usable while other statics are destroyed at exit.
  static ScriptedAnswers* const answers = new ScriptedAnswers();
  return *answers;
}

std::optional<AlertAnswer> ScriptedAnswers::TakeAlertAnswer() {
  return TakeFront(alertAnswers_);
}

std::optional<FilePanelAnswer> ScriptedAnswers::TakeFilePanelAnswer() {
  return TakeFront(panelAnswers_);
}

std::optional<MenuAnswer> ScriptedAnswers::TakeMenuAnswer() {
  return TakeFront(menuAnswers_);
}

std::optional<ColorAnswer> ScriptedAnswers::TakeColorAnswer() {
  return TakeFront(colorAnswers_);
}

void ScriptedAnswers::Clear() {
  alertAnswers_.clear();
  panelAnswers_.clear();
  menuAnswers_.clear();
  colorAnswers_.clear();
  alerts_.clear();
  panels_.clear();
  menus_.clear();
  colors_.clear();
}

}  // namespace appkit
