#pragma once

class LMacWindow;

// The progress bar of the id in the window, by id: nothing for a missing id or another kind of
// control. Main thread only.

// Shows the fraction (0..1) as fraction x 100 on the bar's 0..100 range.
void ProgressSetValue(LMacWindow* window, int id, double fraction);
// Indeterminate with its stripe animated, and back to its value standing still.
void ProgressSetIndeterminate(LMacWindow* window, int id);
void ProgressClearIndeterminate(LMacWindow* window, int id);
