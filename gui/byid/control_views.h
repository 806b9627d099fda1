#pragma once

namespace appkit {
class View;
}

// Showing and enabling a control's view, for every kind of control. Main thread only.

// Enables or disables the view and redraws it.
void EnableControlView(appkit::View* view, bool enable);
// Shows or hides the view and redraws it with its subviews; showing a radio button also shows
// its radio group.
void ShowControlView(appkit::View* view, bool show);
