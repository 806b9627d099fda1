#pragma once

#include <cstddef>
#include <cstdint>

#include "gui/commands/command_ids.h"

class LWindow;
struct LKeyToCommandMap;

// Commands of the application and Window menus beside those of gui/commands/command_ids.h.
constexpr uint32_t kCommandAbout = FourCharCode("abou");
// The toolbar's "Orvanto Suite".
constexpr uint32_t kCommandSuite = 98;
constexpr uint32_t kCommandMaximize = FourCharCode("maxi");
constexpr uint32_t kCommandBringAllToFront = FourCharCode("bfrt");
constexpr uint32_t kCommandArrangeInFront = FourCharCode("frnt");
// The Help menu's first item: the program's help.
constexpr uint32_t kCommandHelpContents = 9020;

// The application's menu bar, which belongs to the main window: every item sends its command to
// that window. It is the process-wide main menu (appkit::Application::MainMenu); under X11 it
// shows as the strip at the top of the main window, outside its content view. Main thread only.
class MainMenuBar {
 public:
  // Makes the menu bar "MainMenu" owned by `window` with the application menu (about, settings,
  // hide, quit) and makes it the process-wide main menu. A bar made before is replaced.
  static void Create(LWindow* window);

  // Adds the main window's own menus (File, Control, View, Notes, Bookmark, Settings, Tools) from
  // their table, then the Window menu (its last item titled by `toolbarVisible`), the Help menu
  // and the File menu's "Close Window" and "Quit"; run after the window's set-up and again after
  // the settings changed. Each run replaces the menus of the run before. Item shortcuts: the user's
  // hot key when "Hotkey"/"Enabled" is not "0" and `window`'s TranslateHotKey answers a key for
  // the command, else the command's key in `keys` (the window's key map), else none. Nothing
  // without a main menu.
  static void Rebuild(LWindow* window,
                      const LKeyToCommandMap* keys,
                      size_t keyCount,
                      bool toolbarVisible);

  // The title of the toolbar item (9500) of the Window menu: "Hide Toolbar" while the toolbar is
  // visible, else "Show Toolbar".
  static const char* ToolbarItemTitle(bool toolbarVisible);
};
