#include "app/mainwindow/chrome/main_menu.h"

#include "app/mainwindow/chrome/main_menu_table.h"
#include "app/mainwindow/chrome/main_window.h"
#include "gui/images/resource_image.h"
#include "gui/keys/key.h"
#include "gui/menus/cocoa_menu_impl.h"
#include "gui/menus/menu_holder.h"
#include "platform/appkit/application.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"

namespace {

// Shortcuts of the fixed menus as key codes.
constexpr uint32_t kMenuCommandKey = kKeyCommandBit;
constexpr uint32_t kCommandOptionKey = kKeyCommandBit | kKeyOptionBit;
constexpr uint32_t kCommandShiftKey = kKeyCommandBit | kKeyShiftBit;

int Command(uint32_t command) {
  return static_cast<int>(command);
}

// An item with a shortcut (0: none).
void Add(LMenu& menu, uint32_t command, const char* title, uint32_t key = 0) {
  menu.AddItemWithShortcut(Command(command), title, key);
}

// An item showing the image resource named by the decimal id.
void AddWithImage(LMenu& menu, uint32_t command, const char* title, int imageId) {
  if (appkit::MenuItem* item = LCocoaMenuImpl::addItem(menu.menu.get(), Command(command), title))
    LCocoaMenuImpl::setItemImage(item, LoadResourceImageId(imageId));
}

void AddWindowMenu(LMenu& bar, bool toolbarVisible) {
  LCocoaMenuImpl::removeSubmenuWithTitle(bar.menu.get(), "Window");
  LMenu menu;
  menu.Create(bar.window, "Window");
  Add(menu, kCommandMaximize, "Maximize");
  Add(menu, kCommandMinimize, "Minimize", kMenuCommandKey | 'M');
  Add(menu, kCommandMinimizeAll, "Minimize All", kCommandOptionKey | 'M');
  menu.AddSeparator();
  Add(menu, kCommandBringAllToFront, "Bring All to Front");
  Add(menu, kCommandArrangeInFront, "Arrange in Front");
  menu.AddSeparator();
  Add(menu, kCommandToggleToolbar, MainMenuBar::ToolbarItemTitle(toolbarVisible));
  bar.AddSubmenu(menu, "Window");
}

// The social-page items show the images named by their commands.
constexpr int kLikePageImageId = 9030;
constexpr int kFollowPageImageId = 9031;

void AddHelpMenu(LMenu& bar) {
  appkit::Application& app = appkit::Application::Shared();
  LCocoaMenuImpl::removeSubmenuWithTitle(bar.menu.get(), "Help");
  app.SetHelpMenu(nullptr);

  LMenu menu;
  menu.Create(bar.window, "Help");
  Add(menu, kCommandHelpContents, "Tarvel Transcription Help", kCommandShiftKey | '/');
  menu.AddSeparator();
  Add(menu, 9005, "Tarvel Home Page");
  Add(menu, 9006, "Technical Support Page");
  Add(menu, 9007, "Send Improvement Suggestion or Feedback");
  Add(menu, 9008, "Send Bug Report");
  Add(menu, 9010, "Sign up to Newsletter");
  AddWithImage(menu, 9030, "Like Orvanto on Facebook", kLikePageImageId);
  AddWithImage(menu, 9031, "Follow Orvanto on Twitter", kFollowPageImageId);
  LMenu phone;
  phone.Create(bar.window, "Get Tarvel on Phone/Tablet");
  Add(phone, 9033, "Get on Android device");
  menu.AddSubmenu(phone, "Get Tarvel on Phone/Tablet");
  menu.AddSeparator();
  Add(menu, 9009, "Orvanto Home Page");
  Add(menu, 9015, "Orvanto Privacy Policy");
  menu.AddSeparator();
  Add(menu, 9405, "Check for New Version");
  Add(menu, kCommandRelatedPrograms, "Optional Programs and Extras...");
  bar.AddSubmenu(menu, "Help");
  app.SetHelpMenu(menu.menu);
}

// The File menu made from the table ends with the window's close item and Quit, where a Linux
// user looks for it; its shortcut shows there only (the application menu keeps the item).
void AddCloseAndQuitItems(LMenu& bar) {
  appkit::Menu* file = LCocoaMenuImpl::getSubmenuWithTitle(bar.menu.get(), "File");
  if (!file)
    return;
  LCocoaMenuImpl::addSeparator(file);
  LKey close;
  close.Set(kMenuCommandKey | 'W', false);
  LCocoaMenuImpl::addItem(file, Command(kCommandClose), "Close Window", close);
  LCocoaMenuImpl::addSeparator(file);
  LKey quit;
  quit.Set(kMenuCommandKey | 'Q', false);
  LCocoaMenuImpl::addItem(file, Command(kCommandQuit), "Quit", quit);
}

}  // namespace

void MainMenuBar::Create(LWindow* window) {
  APPKIT_CHECK_MAIN_THREAD();
  LMenu bar;
  bar.Create(window, "MainMenu");
  LMenu app;
  app.Create(window, "Apple");
  Add(app, kCommandAbout, "About Tarvel");
  app.AddSeparator();
  Add(app, kCommandSettings, "Settings...", kMenuCommandKey | ',');
  app.AddSeparator();
  // No services menu: the desktop offers none to a program. Hiding iconifies the main window;
  // one program cannot hide the others' windows.
  Add(app, kCommandHide, "Hide Tarvel", kMenuCommandKey | 'H');
  app.AddSeparator();
  // Ctrl+Q shows at the File menu's Quit.
  Add(app, kCommandQuit, "Quit Tarvel");
  bar.AddSubmenu(app, "Apple");
  // The menu bar strip shows the application menu under the program's name.
  bar.menu->ItemAtIndex(0)->SetTitle("Tarvel");
  appkit::Application& application = appkit::Application::Shared();
  application.SetHelpMenu(nullptr);  // the help menu of a bar made before
  application.SetMainMenu(bar.menu);
}

void MainMenuBar::Rebuild(LWindow* window,
                          const LKeyToCommandMap* keys,
                          size_t keyCount,
                          bool toolbarVisible) {
  APPKIT_CHECK_MAIN_THREAD();
  appkit::Menu* main = appkit::Application::Shared().MainMenu();
  if (!main)
    return;
  LMenu bar{main->shared_from_this(), window};
  bar.BuildFromTable(window, kMainMenuTable, kMainMenuTableRows, keys, keyCount);
  AddWindowMenu(bar, toolbarVisible);
  AddHelpMenu(bar);
  AddCloseAndQuitItems(bar);
}

const char* MainMenuBar::ToolbarItemTitle(bool toolbarVisible) {
  return toolbarVisible ? "Hide Toolbar" : "Show Toolbar";
}
