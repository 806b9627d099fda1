#pragma once

// The one modal counter of the program: how many modal runs (dialogs, sessions, alerts, file
// panels) are active. While it is above 0 every item of the application's main menu is disabled;
// the first step up disables them and the last step down enables them again. A process-wide
// count on the main thread only. (appkit::Application::ModalDepth is the platform's stack of
// modal runs, not a second count of this.)
int ModalDepth();
// Raises the count when the application has a main menu; true when it was raised (the caller
// then lowers it with DecreaseModalDepth).
bool IncreaseModalDepth();
void DecreaseModalDepth();
