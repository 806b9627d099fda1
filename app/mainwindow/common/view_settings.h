#pragma once

// The main window's view settings (section "Settings"), read afresh on every call. Main thread.

// A flag that is on unless its value is empty or begins with '0'.
bool ViewSettingFlag(const char* name);
// "showtypepad": the notes pane is shown unless the value begins with '0'.
bool NotesPaneSetting();
// "showvideo": 0 always show the video panel, 1 never, 2 (the default, and every other value)
// only for a loaded video dictation.
int ShowVideoSetting();
