/*
 * Checks that setting a cursor undoes the program's own hide, once, and leaves a hide made
 * elsewhere in force.
 */
#include "gui/cursors/program_cursor.h"

#include <gtest/gtest.h>

#include "platform/appkit/cursor.h"

namespace {

TEST(ProgramCursorTest, RestoringShowsACursorTheProgramHidOnlyOnce) {
  appkit::Cursor::Hide();  // someone else's hide stays in force
  HideCursorForProgram();
  HideCursorForProgram();  // hidden already: not counted twice
  EXPECT_TRUE(IsCursorHiddenByProgram());
  RestoreArrowCursor();
  EXPECT_FALSE(IsCursorHiddenByProgram());
  // Two hides were in force, this test's own and the program's single one; the restore took off
  // the second, so one is left.
  EXPECT_TRUE(appkit::Cursor::IsHidden()) << "the other hide still counts";
  RestoreArrowCursor();  // harmless
  appkit::Cursor::Unhide();
  EXPECT_FALSE(appkit::Cursor::IsHidden());
  EXPECT_EQ(appkit::Cursor::Kind::kArrow, appkit::Cursor::Current()->GetKind());

  struct Case {
    void (*set)();
    appkit::Cursor::Kind kind;
  };
  for (const Case& c : {Case{SetPointingHandCursor, appkit::Cursor::Kind::kPointingHand},
                        Case{SetOpenHandCursor, appkit::Cursor::Kind::kOpenHand}}) {
    // Hidden anew in each round, so the setter has something to undo.
    HideCursorForProgram();
    c.set();
    EXPECT_FALSE(appkit::Cursor::IsHidden());
    EXPECT_EQ(c.kind, appkit::Cursor::Current()->GetKind());
  }
}

}  // namespace
