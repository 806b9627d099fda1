#pragma once

// The program-wide cursor functions. Where the program hides the cursor (a player window while
// the pointer rests over its picture, say) it uses HideCursorForProgram; every function that sets
// a cursor first shows such a hidden cursor again, once. Main thread.

// Hides the cursor and remembers that the program did so; nothing when it is hidden already.
void HideCursorForProgram();
// Whether the program's hide is in force.
bool IsCursorHiddenByProgram();
// Shows the cursor again when the program hid it, then sets the arrow.
void RestoreArrowCursor();
// The same with the pointing hand.
void SetPointingHandCursor();
// The same with the open hand.
void SetOpenHandCursor();
