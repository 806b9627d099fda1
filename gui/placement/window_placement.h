#pragma once

#include <array>
#include <string>

namespace appkit {
class View;
}
class LKeyHandler;
class LMacWindow;
class LWindow;

// Saving where a window is (under a settings section of the current user), the windows' unique
// identifiers, and two small window look-ups. Main thread only.

// One placement key and its decimal text.
struct LPlacementValue {
  const char* name;
  std::string text;
};
// The five placement keys in the order they are written: "Maximized" ("1" for a zoomed window
// with a resize box, else "0"), "X", "Y" (GetWindowPosition), "Width", "Height"
// (GetWindowPixelSize). The main windows' variant (`withoutStatusStrip`) leaves the status strip
// out of the height.
std::array<LPlacementValue, 5> PlacementValues(const LMacWindow& window, bool withoutStatusStrip);
// Writes PlacementValues under `section` in that order; the section name is not checked.
void SavePlacement(const LMacWindow& window, const char* section);
void SaveMainPlacement(const LMacWindow& window, const char* section);

// A window's unique identifier: the name it was made for and "com.Orvanto.tarvel.<name>_<the
// process's unique string>", which names its placement and state records.
struct LUniqueIdRecord {
  std::string name;
  char uniqueId[260] = {};
};
void MakeUniqueId(LUniqueIdRecord& record, const char* name);
// The record that the installed placement store keeps for the window; null before MakeUniqueId.
const LUniqueIdRecord* UniqueIdOf(const LMacWindow& window);
// Installs the placement store that LMacWindow::SavePlacement and CreateModal use: the first
// variant of SavePlacement, and MakeUniqueId into a record kept with the native window.
void InstallPlacementStore();

// The window object bound to the view; null for a null or unbound view.
LWindow* GetFromView(appkit::View* view);
// Binds the handler to the window and makes it the key handler of the window's view.
void SetKeyHandler(LKeyHandler* handler, LWindow* window);
