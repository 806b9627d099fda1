#pragma once

// Cursors of the program's resources: "<resources>/<type>/<id>.<type>" pictures made into
// cursors, cached by id for the life of the process. Main thread only.

// The cursor id of the wait cursor.
constexpr int kWaitCursorId = 388;

// The hot spot stored in a cursor file (type 2, at least one picture): the first picture's x and
// y. False for a missing or unreadable file, one whose shared lock cannot be had, an icon file
// (type 1) or a file without pictures.
[[nodiscard]] bool ReadCursorHotSpot(const char* path, int* x, int* y);

// Sets the cursor of the id: the cached one, else one made of the resource picture with the hot
// spot (x, y); a negative coordinate takes the hot spot from "<resources>/cur/<id>.cur", and
// without one the picture's centre less one pixel. Nothing when there is no picture. A cursor the
// toolkit hid is shown again first.
void LoadCursorResource(int id, int x, int y);
// The wait cursor with its default hot spot.
void LoadWaitCursor();

// Whether the toolkit hid the cursor (its cursor functions hide it while typing, for example);
// LoadCursorResource shows it again and clears the flag.
bool IsCursorHiddenByToolkit();
void SetCursorHiddenByToolkit(bool hidden);

// Forgets every cached cursor (tests).
void ClearCursorCacheForTesting();
