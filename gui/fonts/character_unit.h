#pragma once

namespace appkit {
class View;
}

// The dialog unit: the average width of the 62 letters and digits in the system font (DejaVu Sans
// 13 pt, so the unit is the same on every machine) and the height of that text. Main thread.

// The size of "A..Za..z0..9" in the system font: its width divided by 62, its height as measured.
void MeasureSystemCharacter(double* width, double* height);

// The system font's line height over its nominal size, computed once and kept. Only when the
// measurement fails does it answer 1.3076923 (17 / 13), which is not kept, so that a later call
// measures again.
float GetFontScaleFactor();

// The backing scale factor of the view's window (its screen's, or the main screen's when it is on
// none); never below 1.
double GetBackingScaleFactor(const appkit::View& view);
