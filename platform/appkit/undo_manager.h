#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace appkit {

// Records how to take changes back: each registered closure undoes one change, and the closures
// registered between BeginUndoGrouping and EndUndoGrouping (groups may nest; only the outermost
// counts) are undone together as one step. While Undo runs, what the closures register becomes
// the redo step; while Redo runs, it becomes an undo step again. A new change after an undo clears
// the redo steps. A window owns one (Window::GetUndoManager); a view may have its own. Main
// thread.
class UndoManager {
 public:
  using Action = std::function<void()>;

  UndoManager() = default;
  UndoManager(const UndoManager&) = delete;
  UndoManager& operator=(const UndoManager&) = delete;

  // Registers the closure that undoes a change. Outside a group it is a step of its own.
  void RegisterUndo(Action undo);
  void BeginUndoGrouping();
  void EndUndoGrouping();
  int GroupingLevel() const { return groupingLevel_; }

  bool CanUndo() const { return !undoStack_.empty(); }
  bool CanRedo() const { return !redoStack_.empty(); }
  // Undoes (redoes) the last step, newest closure first; false when there is none.
  bool Undo();
  bool Redo();
  // Grows with every step recorded, undone or redone and with RemoveAllActions: a caller that
  // extends its own last step checks that nothing came after it.
  uint64_t ChangeCount() const { return changeCount_; }
  bool IsUndoing() const { return mode_ == Mode::kUndoing; }
  bool IsRedoing() const { return mode_ == Mode::kRedoing; }
  void RemoveAllActions();

 private:
  enum class Mode { kNormal, kUndoing, kRedoing };
  using Step = std::vector<Action>;

  bool Run(std::vector<Step>& from, Mode mode);
  void PushStep(Step step);

  std::vector<Step> undoStack_;
  std::vector<Step> redoStack_;
  Step open_;  // the group being recorded
  int groupingLevel_ = 0;
  uint64_t changeCount_ = 0;
  Mode mode_ = Mode::kNormal;
};

}  // namespace appkit
