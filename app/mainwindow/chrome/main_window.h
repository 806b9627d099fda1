#pragma once

#include <cstdint>
#include <memory>

#include "app/mainwindow/chrome/main_info_bar.h"
#include "app/mainwindow/chrome/main_menu.h"
#include "app/mainwindow/chrome/percent_encoding.h"
#include "app/mainwindow/chrome/thanks_for_the_week_timer.h"
#include "gui/clipboard/main_window_clipboard_side.h"
#include "gui/images/gui_image.h"
#include "gui/keys/key_handler.h"
#include "gui/notifications/notification_main_window.h"
#include "gui/placement/client_area.h"
#include "gui/status/status_bar.h"
#include "gui/toolbar/tool_bar.h"
#include "platform/appkit/application.h"

namespace appkit {
class Event;
}
class LCocoaPasteBoard;
class LResizable;
class LUserNotificationManager;
struct LKeyToCommandMap;

// Commands the main window's platform side handles (besides the generic four-character ones).
inline constexpr uint32_t kCommandQuitAfterClose = FourCharCode("QtNc");
inline constexpr uint32_t kCommandStartupArguments = 3332;
inline constexpr uint32_t kCommandSuggestion = 9007;
inline constexpr uint32_t kCommandBugReport = 9008;
inline constexpr uint32_t kCommandNewsletter = 9010;
inline constexpr uint32_t kCommandShareMenu = 9303;
inline constexpr uint32_t kCommandCheckVersion = 9405;
inline constexpr uint32_t kCommandRelatedPrograms = 9406;
inline constexpr uint32_t kFirstPushNotificationCommand = 810;
inline constexpr uint32_t kLastPushNotificationCommand = 813;

// Settings of the main window's platform side.
inline constexpr char kMainWindowSection[] = "MainWindow";
inline constexpr char kMainSettingsKey[] = "Settings";
inline constexpr char kMainToolbarName[] = "Main";

// Start-up arguments: at most this many are handed on.
inline constexpr int kMaxStartupArguments = 128;

// The platform side of the application's one main window, and the base of MainDialog: the native
// window with its menu strip, large toolbar, status bar and notice bar, the key filter that feeds
// the window's keys, placement under "MainWindow", closing, quitting and hiding, the platform
// commands (window management, help and web pages, sharing) and the run counters. The objects of
// the application shell that live as long as the window are reached through LMainWindowShell.
// A process-wide pointer names the one object while it exists. Main thread only.
class LMainWindow : public LClientAreaWindow,
                    public LMainWindowClipboardSide,
                    public LNotificationMainWindow {
 public:
  LMainWindow();
  ~LMainWindow() override;

  // The one main window; null when there is none.
  static LMainWindow* Get();

  // Makes, fills and shows the native window; run once by the application's start-up.
  void CreateNativeWindow();
  // The menu bar with the application menu.
  void CreateMainMenu();
  // Adds the window's own menus, Window and Help to the menu bar, replacing those of a rebuild
  // before; shortcuts from the window's key map.
  void RebuildMainMenu();

  // --- The window contract.
  // Writes the toolbar's state; unless a quit runs, shuts the window down when no other modal
  // window is open, else closes that one first and posts 'QtNc' to close again.
  void Close() override;
  // The platform commands; other ones go to the window's help links.
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  // The first time: arms the 30-minute timer.
  void OnActivate() override;
  // Writes "Maximized", "X", "Y", "Width" and "Height" under `section`.
  void SavePlacement(const char* section) override;
  // Lays out the window's layout table, when it has one.
  void ArrangeControls(int x, int y, int width, int height) override;
  // The resize: the toolbar, status and notice-bar strips are taken from the client area and the
  // rest goes to ArrangeControls.
  void RelayoutControls() override;

  // --- Operations of the main window that later parts define.
  // A key for the window (its key map first); true when taken.
  virtual bool OnKeyDown(const LKey& key);
  // A key released in the window; true when taken.
  virtual bool OnKeyUp(const LKey& key);
  // The context-menu key (Shift+F10, the Menu key) was pressed, also in a text control: true when
  // the window opened a menu for it.
  virtual bool OnContextMenuKey();
  // Opens the preferences at a page; 1 when they were accepted, else 0.
  virtual int OpenPreferences(int page, int option);
  // Makes the large toolbar from a table of items and the window's key map.
  virtual void CreateLargeToolBar(const LToolBar::ToolBarItem* items,
                                  int count,
                                  const LKeyToCommandMap* keys,
                                  int keyCount);
  // The window's key map (32 entries) and its size: the installed default key table.
  virtual const LKeyToCommandMap* KeyMap(size_t* count) const;

  // --- Menu commands of the main menu, by command id.
  // Sets the item's title and its shortcut from the window's key map.
  virtual void SetMenuCommandTitleAndShortcut(int command, const char* title);
  // A message box that the program shows by itself, not at a command of the user's (a request of
  // another start): here at once; the main dialog keeps it from taking the typist's keys.
  virtual void ShowUnaskedMessage(const char* text, const char* caption);
  // Marks, for its life, that the program acts by itself: a worker's message, a window timer or
  // a request of another start is being handled, not a command of the user's.
  class ActingByItself {
   public:
    explicit ActingByItself(LMainWindow& window) : window_(window) { ++window_.actingByItself_; }
    ~ActingByItself() { --window_.actingByItself_; }
    ActingByItself(const ActingByItself&) = delete;
    ActingByItself& operator=(const ActingByItself&) = delete;

   private:
    LMainWindow& window_;
  };
  // Whether an ActingByItself stands now.
  bool IsActingByItself() const { return actingByItself_ > 0; }

  // Quitting ('quit'): nothing while a quit runs, another modal window is open or the window
  // refuses to be cancelled; else the window closes (shown first when miniaturised or hidden).
  void RestoreAndActivate();
  // The modal window other than this one that runs now (a dialog or box); null when none.
  appkit::Window* OtherModalWindow() const;
  // The process's own arguments as a second instance would send them: each of more than 259
  // bytes is skipped (a cut path would name another file), at most 128.
  void HandStartupArgumentsOn();

  // LMainWindowClipboardSide: nothing here.
  void OnClipboardChanged() override {}
  // LNotificationMainWindow.
  void OnNotificationClicked() override {}
  void OnNotificationDismissed() override {}
  appkit::View* GetNotificationView() override;
  bool IsClosing() override { return closing; }

  // --- Members.
  // The key handler on the window's view: keys go to OnKeyDown.
  class KeyHandler : public LKeyHandler {
   public:
    explicit KeyHandler(LMainWindow* owner) : owner_(owner) {}
    bool OnKeyDown(const LKey& key) override { return owner_->OnKeyDown(key); }
    bool OnKeyRepeat(const LKey& key) override { return owner_->OnKeyDown(key); }
    bool OnKeyUp(const LKey& key) override { return owner_->OnKeyUp(key); }

   private:
    LMainWindow* owner_;
  };
  // The home page's address, its percent-encoded form and when the window object was made.
  struct WebRecord {
    bool startTimeSet = false;
    char homePage[260] = {};
    char encodedHomePage[kPercentEncodedSize] = {};
    int64_t startMs = 0;  // run-loop clock
  };

  KeyHandler keyHandler{this};
  LToolBar largeToolbar;
  LStatusBar statusBar;
  std::unique_ptr<LResizable> resizeHandler;
  WebRecord web;
  LMainWindowInfoBar infoBar;
  LThanksForTheWeekTimerHelper thirtyMinuteTimer{this};
  bool timerStarted = false;
  LGuiImage images[2];
  appkit::MonitorId keyMonitor = 0;
  std::unique_ptr<LUserNotificationManager> notificationManager;
  std::unique_ptr<LCocoaPasteBoard> pasteboardWatch;
  bool quitInProgress = false;
  bool startupArgumentsDeferred = false;  // 3332 came before the window was shown
  uint8_t holdPushNotification = 0;       // while set, no push notification is shown

 protected:
  // The key filter of every key-down and key-up of the application: true passes the event on.
  bool FilterKeyEvent(appkit::Event& event);
  // The key that the filter hands to the window's keys, while they handle it: the application's
  // current event is not yet that key then.
  const appkit::Event* filteredKey = nullptr;
  // Hides and takes the window down, saves its placement and records the run counters.
  void Shutdown();
  // Writes the run's duration and minutes to the settings and saves the usage counters.
  void RecordRunCounters();
  void OpenWebPage(uint32_t command, const char* text);
  void ToggleLargeToolbar();
  // Titles 9500 by the toolbar's visibility.
  void TitleToolbarCommand();
  bool ToolbarVisible() const;

 private:
  int actingByItself_ = 0;  // how many ActingByItself stand now
};
