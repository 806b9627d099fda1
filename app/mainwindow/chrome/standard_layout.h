#pragma once

#include <vector>

// Where the main window's standard view puts its controls, worked out from the client area, the
// dialog unit and the panes' state alone, so that the window only applies it.

struct StandardLayoutInput {
  int top = 0;                        // below the toolbar and notice-bar strips
  int width = 0;                      // the client width
  int height = 0;                     // where the usable client area ends (above the status strip)
  double uw = 8, uh = 17, scale = 1;  // dialog unit in pixels, backing scale
  int largeToolbarHeight = 0;
  int smallToolbarHeight = 0;
  bool videoShown = false;
  bool notesWanted = false;  // "showtypepad"
  int dividerPosition = 0;   // the notes divider's stored position
  int dividerThickness = 0;
};

struct StandardLayoutFrame {
  int id = 0;
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const StandardLayoutFrame&) const = default;
};

struct StandardLayout {
  // Every placed control: the small toolbar, the player rows, the panes that are shown and the
  // list, in that order.
  std::vector<StandardLayoutFrame> frames;
  int statusEdges[5] = {0, 0, 0, 0, -1};  // the status bar parts' right edges
  int columnWidth = 0;                    // of the player rows
  bool dividerUsed = false;               // the panes below the list are laid out
  int dividerPosition = 0;
  int notesWidth = 0;
  bool notesShown = false;   // the divider is told the notes are shown
  bool notesPlaced = false;  // the notes pane is placed and visible
};

StandardLayout ComputeStandardLayout(const StandardLayoutInput& in);
