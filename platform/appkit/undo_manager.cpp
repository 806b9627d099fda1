#include "platform/appkit/undo_manager.h"

#include <utility>

#include "platform/appkit/main_thread.h"

namespace appkit {

void UndoManager::RegisterUndo(Action undo) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!undo)
    return;
  if (groupingLevel_ > 0) {
    open_.push_back(std::move(undo));
    return;
  }
  // Outside a group the closure is a step of its own.
  PushStep(Step{std::move(undo)});
}

void UndoManager::PushStep(Step step) {
  ++changeCount_;
  // While undoing, the registered closures are what redoes the change; otherwise they undo it,
  // and a new change (not a redo) makes the redo steps meaningless.
  if (mode_ == Mode::kUndoing) {
    redoStack_.push_back(std::move(step));
    return;
  }
  if (mode_ == Mode::kNormal)
    redoStack_.clear();
  undoStack_.push_back(std::move(step));
}

void UndoManager::BeginUndoGrouping() {
  APPKIT_CHECK_MAIN_THREAD();
  ++groupingLevel_;
}

void UndoManager::EndUndoGrouping() {
  APPKIT_CHECK_MAIN_THREAD();
  if (groupingLevel_ == 0)
    return;
  if (--groupingLevel_ > 0 || open_.empty())
    return;
  Step step = std::move(open_);
  open_.clear();
  PushStep(std::move(step));
}

bool UndoManager::Run(std::vector<Step>& from, Mode mode) {
  APPKIT_CHECK_MAIN_THREAD();
  if (from.empty() || mode_ != Mode::kNormal || groupingLevel_ > 0)
    return false;
  Step step = std::move(from.back());
  from.pop_back();
  ++changeCount_;
  mode_ = mode;
  // What the closures register while they run is the opposite step, kept as one group.
  BeginUndoGrouping();
  for (auto it = step.rbegin(); it != step.rend(); ++it)
    (*it)();
  EndUndoGrouping();
  mode_ = Mode::kNormal;
  return true;
}

bool UndoManager::Undo() {
  return Run(undoStack_, Mode::kUndoing);
}

bool UndoManager::Redo() {
  return Run(redoStack_, Mode::kRedoing);
}

void UndoManager::RemoveAllActions() {
  ++changeCount_;
  undoStack_.clear();
  redoStack_.clear();
  open_.clear();
  groupingLevel_ = 0;
}

}  // namespace appkit
