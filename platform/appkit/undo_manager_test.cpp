/*
 * Exercises undo and redo through a small text value whose changes register their own inverse,
 * then checks how views find an undo manager and how actions find a receiver. The value's setter
 * runs both for fresh edits and from inside undo closures, so the same call fills the undo stack
 * or the redo stack depending on what the manager is doing. The view tests build real window
 * trees, because both lookups climb from a view towards its window.
 */
#include "platform/appkit/undo_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/appkit/application.h"
#include "platform/appkit/window.h"
#include "tests/support/testing_views.h"

namespace appkit {
namespace {

// A value whose every change registers its own undo, the way an editor does.
struct Document {
  UndoManager* undo;
  std::string text;
  // The closure calls Set again, so undoing registers the opposite change: undoing "a" to "ab"
  // runs Set("a"), which registers Set("ab") as the redo. It captures this, so the Document must
  // stay in place while the manager may still run its steps.
  void Set(const std::string& value) {
    std::string old = text;
    undo->RegisterUndo([this, old] { Set(old); });
    text = value;
  }
};

TEST(UndoManagerTest, UndoAndRedoWalkTheStepsAndANewChangeClearsRedo) {
  UndoManager undo;
  Document doc{&undo, ""};
  doc.Set("a");
  doc.Set("ab");
  EXPECT_TRUE(undo.Undo());
  EXPECT_EQ("a", doc.text);
  EXPECT_TRUE(undo.CanRedo());
  EXPECT_TRUE(undo.Redo());
  EXPECT_EQ("ab", doc.text);
  EXPECT_TRUE(undo.Undo());
  EXPECT_TRUE(undo.Undo());
  EXPECT_EQ("", doc.text);
  // Two changes made two steps, and both are already taken back.
  EXPECT_FALSE(undo.Undo());
  EXPECT_TRUE(undo.Redo());
  EXPECT_EQ("a", doc.text);
  // One redo step, back to "ab", is still waiting here; this ordinary change must drop it.
  doc.Set("x");
  EXPECT_FALSE(undo.CanRedo());
}

TEST(UndoManagerTest, AGroupIsUndoneAsOneStepNewestFirst) {
  UndoManager undo;
  Document doc{&undo, ""};
  undo.BeginUndoGrouping();
  doc.Set("1");
  undo.BeginUndoGrouping();  // nested groups count as the outer one
  doc.Set("12");
  undo.EndUndoGrouping();
  doc.Set("123");
  undo.EndUndoGrouping();
  // The closures run as "12", "1", "" and register their inverses in that order. Redo again runs
  // newest first, giving "1", "12", "123".
  EXPECT_TRUE(undo.Undo());
  EXPECT_EQ("", doc.text);
  EXPECT_FALSE(undo.CanUndo());
  EXPECT_TRUE(undo.Redo());
  EXPECT_EQ("123", doc.text);
}

TEST(UndoManagerTest, ViewsShareTheWindowsManagerUnlessTheyHaveTheirOwn) {
  auto window = std::make_shared<Window>(gfx::Rect(0, 0, 100, 100), kWindowStyleTitled);
  auto content = std::make_shared<RecordingView>(gfx::Rect(0, 0, 100, 100));
  auto plain = std::make_shared<RecordingView>(gfx::Rect(0, 0, 10, 10));
  auto own = std::make_shared<RecordingView>(gfx::Rect(0, 0, 10, 10));
  content->AddSubview(plain);
  content->AddSubview(own);
  window->SetContentView(content);
  auto manager = std::make_shared<UndoManager>();
  own->SetUndoManager(manager);
  ASSERT_NE(nullptr, window->GetUndoManager());
  EXPECT_EQ(window->GetUndoManager(), plain->GetUndoManager());
  EXPECT_EQ(manager.get(), own->GetUndoManager());
  // With neither superview nor window there is nothing further up to ask.
  auto detached = std::make_shared<RecordingView>(gfx::Rect());
  EXPECT_EQ(nullptr, detached->GetUndoManager());
}

// A view that answers selectAll only.
struct SelectingView : RecordingView {
  SelectingView() : RecordingView(gfx::Rect(0, 0, 10, 10)) { acceptsFirstResponder = true; }
  bool RespondsToAction(std::string_view action) const override {
    return action == kActionSelectAll;
  }
  void PerformAction(std::string_view, Responder*) override { ++selected; }
  int selected = 0;
};

TEST(ActionTest, SendActionGoesToTheTargetOrAlongTheKeyWindowsResponderChain) {
  auto window = std::make_shared<Window>(gfx::Rect(0, 0, 100, 100), kWindowStyleTitled);
  auto content = std::make_shared<SelectingView>();
  auto child = std::make_shared<RecordingView>(gfx::Rect(0, 0, 5, 5));
  child->acceptsFirstResponder = true;
  content->AddSubview(child);
  window->SetContentView(content);
  window->MakeKeyAndOrderFront();
  Application& app = Application::Shared();

  EXPECT_TRUE(app.SendAction(kActionSelectAll, content.get(), nullptr));
  EXPECT_FALSE(app.SendAction(kActionCopy, content.get(), nullptr));
  // An explicit target is the only candidate: the child refuses, and its superview is not tried
  // although it would answer.
  EXPECT_FALSE(app.SendAction(kActionSelectAll, child.get(), nullptr));
  // No target: the first responder does not answer, its superview does.
  ASSERT_TRUE(window->MakeFirstResponder(child.get()));
  EXPECT_TRUE(app.SendAction(kActionSelectAll, nullptr, nullptr));
  // One call came by explicit target and one along the chain; refused actions are not counted.
  EXPECT_EQ(2, content->selected);
  EXPECT_FALSE(app.SendAction(kActionPaste, nullptr, nullptr));
}

}  // namespace
}  // namespace appkit
