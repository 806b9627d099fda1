#include "app/mainwindow/chrome/main_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/mainwindow/chrome/main_window_shell.h"
#include "app/mainwindow/seams/default_key_table.h"
#include "core/settings/settings_registry.h"
#include "gui/byid/control_access.h"
#include "gui/clipboard/cocoa_pasteboard.h"
#include "gui/commands/command_delivery.h"
#include "gui/help/help_topics.h"
#include "gui/messages/message_box.h"
#include "gui/modal/progress_task_host.h"
#include "gui/notifications/user_notification_manager.h"
#include "gui/placement/window_placement.h"
#include "gui/text_editing/text_input_field_editor.h"
#include "gui/tooltip/tooltip_bubble_tips.h"
#include "gui/window/window_content_view.h"
#include "gui/window/window_manager.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/toolbar.h"
#include "platform/appkit/window.h"

namespace {

LMainWindow* g_mainWindow = nullptr;

// Titled, closable, miniaturisable, resizable.
constexpr uint64_t kMainWindowStyle = 15;
// Collection behaviour bits the main window adds.
constexpr uint64_t kMainWindowCollectionBits = 2 | 4;
// Key-down and key-up events.
constexpr appkit::EventMask kKeyEventsMask = 3072;
static_assert(kKeyEventsMask == (appkit::kKeyDownMask | appkit::kKeyUpMask));
// Sizes in dialog units: the minimum and the default of a first start.
constexpr double kMinimumWidthUnits = 90, kMinimumHeightUnits = 22;
constexpr double kDefaultWidthUnits = 131, kDefaultHeightUnits = 26;
// A first start takes at least this share of the screen's width and height (the sizes above
// give a handful of list rows on a large screen), never more than the screen.
constexpr double kFirstStartScreenShare = 0.6;
// The notice bar's strip, in line heights.
constexpr double kInfoBarStripLines = 2.375;

constexpr char kHomePage[] = "https://tarvel.example.org/";
constexpr char kProductName[] = "Tarvel";

// The toolkit's services that windows call; installed before the main window is made.
void InstallToolkitServices() {
  InstallPlacementStore();
  InstallProgressTaskHost();
  InstallTextInputFieldEditorMaker();
  InstallTooltipBubbleTips();
  InstallHelpTopicOpener();
}

bool SettingIsZero(const char* key, const char* name) {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(key, name, "", value);
  return value[0] == '0';
}

bool SettingIsEmptyOrZero(const char* key, const char* name) {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(key, name, "", value);
  return value[0] == '\0' || value[0] == '0';
}

}  // namespace

LMainWindow::LMainWindow() {
  APPKIT_CHECK_MAIN_THREAD();
  web.startMs = runloop::Main().NowMs();
  web.startTimeSet = true;
  if (LMainWindowShell* shell = LMainWindowShell::Installed())
    shell->LoadUsageCounts();
  std::snprintf(web.homePage, sizeof web.homePage, "%s", kHomePage);
  PercentEncode(web.homePage, web.encodedHomePage);
  images[0].LoadResource("305");
  images[1].LoadResource("306");
  g_mainWindow = this;
  std::snprintf(largeToolbar.settingsName, sizeof largeToolbar.settingsName, "%s",
                kMainToolbarName);
  LUniqueIdRecord id;
  MakeUniqueId(id, kMainToolbarName);
  std::snprintf(largeToolbar.toolbarId, sizeof largeToolbar.toolbarId, "%s", id.uniqueId);
}

LMainWindow::~LMainWindow() {
  if (g_mainWindow == this)
    g_mainWindow = nullptr;
  if (keyMonitor != 0)
    appkit::Application::Shared().RemoveMonitor(keyMonitor);
  keyMonitor = 0;
  images[0].Release();
  images[1].Release();
  thirtyMinuteTimer.Remove();
  pasteboardWatch.reset();
  notificationManager.reset();
  infoBar.Detach();
  keyHandler.Detach();
  // A window object deleted while its native window is shown takes it down first.
  if (GetView())
    Destroy();
}

LMainWindow* LMainWindow::Get() {
  return g_mainWindow;
}

void LMainWindow::CreateNativeWindow() {
  APPKIT_CHECK_MAIN_THREAD();
  InstallToolkitServices();
  // 1. The native window as large as the main screen.
  appkit::Screen* screen = appkit::Screen::Main();
  const gfx::Rect frame = screen ? screen->Frame() : gfx::Rect(0, 0, 1280, 800);
  const double scale = screen ? screen->BackingScaleFactor() : 1;
  LMacWindow::CreateNativeWindow(static_cast<int>(frame.Width() * scale),
                                 static_cast<int>(frame.Height() * scale), kMainWindowStyle, false,
                                 nullptr);
  appkit::Window* native = window.get();
  native->SetLevel(appkit::kNormalWindowLevel);
  native->SetCollectionBehavior(native->CollectionBehavior() | kMainWindowCollectionBits);
  // 2. The title.
  SetTitle(kProductName);
  // 3. Menus, status bar, the hidden notice bar, push notifications; the start-up arguments.
  // The menu strip of a desktop without a menu bar belongs to this window alone.
  CreateMainMenu();
  appkit::Application::Shared().SetMenuBarWindow(native);
  statusBar.Create(GetView());
  infoBar.AttachDefault(this, kInfoBarControlId);
  ShowControl(this, kInfoBarControlId, false);
  if (LMainWindowShell* shell = LMainWindowShell::Installed())
    shell->StartPushNotifications(*this);
  PostCommandToWindowView(this, kCommandStartupArguments, 0);
  // 4. The resize handler with the minimum size.
  const int minWidth = DialogUnitsToPixelsX(kMinimumWidthUnits);
  const int minHeight = DialogUnitsToPixelsY(kMinimumHeightUnits);
  resizeHandler = std::make_unique<LResizable>(this, minWidth, minHeight);
  SetResizableHandler(resizeHandler.get());
  // 5. The saved placement, or the first start's size.
  int defaultWidth = DialogUnitsToPixelsX(kDefaultWidthUnits);
  int defaultHeight = DialogUnitsToPixelsY(kDefaultHeightUnits);
  if (screen) {
    const gfx::Rect visible = screen->VisibleFrame();
    defaultWidth =
        std::min(std::max(defaultWidth,
                          static_cast<int>(std::ceil(visible.Width() * kFirstStartScreenShare))),
                 static_cast<int>(visible.Width()));
    defaultHeight =
        std::min(std::max(defaultHeight,
                          static_cast<int>(std::ceil(visible.Height() * kFirstStartScreenShare))),
                 static_cast<int>(visible.Height()));
  }
  RestorePlacement(kMainWindowSection, defaultWidth, defaultHeight, minWidth, minHeight, false);
  // 6. The set-up of the window's controls.
  OnInit();
  SettingsRegistry::SetUserString(kMainSettingsKey, "FirstRun", "1");
  // 7. Panes, keys.
  UpdateUI();
  keyHandler.Attach(GetView());
  keyMonitor = appkit::Application::Shared().AddLocalMonitor(
      kKeyEventsMask, [this](appkit::Event& event) { return FilterKeyEvent(event); });
  // 8. Enabled, shown, on its screen; the toolbar command's title.
  GetView()->SetEnabled(true);
  shown = true;
  if (appkit::Screen* on = native->GetScreen())
    native->SetFrame(native->ConstrainFrameRect(native->Frame(), on));
  TitleToolbarCommand();
  // 9. On the screen unless the user chose otherwise.
  if (!SettingIsZero(kMainSettingsKey, "MainWindowShownAtStartup")) {
    ShowWindow(true);
    RelayoutControls();
  }
  // 10. Desktop notifications and the clipboard watch.
  notificationManager = std::make_unique<LUserNotificationManager>(this);
  pasteboardWatch = std::make_unique<LCocoaPasteBoard>(this);
  pasteboardWatch->scheduleEventMonitorHandle();
  // 11. First start.
  if (SettingIsEmptyOrZero(kMainSettingsKey, "Thanks"))
    if (LMainWindowShell* shell = LMainWindowShell::Installed())
      shell->RunFirstRunServices();
  // 12. Start-up arguments that came too early.
  if (startupArgumentsDeferred) {
    startupArgumentsDeferred = false;
    PostCommandToWindowView(this, kCommandStartupArguments, 0);
  }
}

appkit::View* LMainWindow::GetNotificationView() {
  return GetView();
}

void LMainWindow::OnActivate() {
  if (timerStarted)
    return;
  timerStarted = true;
  thirtyMinuteTimer.Arm(LThanksForTheWeekTimerHelper::kDelayMs);
}

void LMainWindow::SavePlacement(const char* section) {
  // The status strip stays out of the height, as the restore adds it.
  SaveMainPlacement(*this, section);
}

void LMainWindow::ArrangeControls(int x, int y, int width, int height) {
  LWindow::ArrangeControls(x, y, width, height);
}

void LMainWindow::RelayoutControls() {
  if (!GetView())
    return;
  int x = 0, y = 0, width = 0, height = 0;
  GetClientArea(&x, &y, &width, &height);
  if (infoBar.shown) {
    const int strip = static_cast<int>(kInfoBarStripLines * charHeightPixels + 0.5);
    MoveControl(this, kInfoBarControlId, x, y + height - strip, width, strip);
    height -= strip;
  }
  ArrangeControls(x, y, width, height);
}

bool LMainWindow::OnKeyDown(const LKey& /*key*/) {
  return false;
}

bool LMainWindow::OnKeyUp(const LKey& /*key*/) {
  return false;
}

bool LMainWindow::OnContextMenuKey() {
  return false;
}

int LMainWindow::OpenPreferences(int /*page*/, int /*option*/) {
  return 0;
}

void LMainWindow::CreateLargeToolBar(const LToolBar::ToolBarItem* items,
                                     int count,
                                     const LKeyToCommandMap* keys,
                                     int keyCount) {
  largeToolbar.CreateMain(this, items, count, keys, keyCount);
}

const LKeyToCommandMap* LMainWindow::KeyMap(size_t* count) const {
  return DefaultKeyTable::Get(count);
}

bool LMainWindow::ToolbarVisible() const {
  const appkit::Window* native = window.get();
  return native && native->GetToolbar() && native->GetToolbar()->IsVisible();
}

void LMainWindow::ToggleLargeToolbar() {
  largeToolbar.Show(!ToolbarVisible());
  // The toolbar's strip is part of the window's content here: the window keeps its frame and the
  // client area grows or shrinks, so the strips and controls are laid out again.
  RelayoutControls();
  TitleToolbarCommand();
}

void LMainWindow::HandStartupArgumentsOn() {
  LMainWindowShell* shell = LMainWindowShell::Installed();
  if (!shell)
    return;
  const int count = shell->ProcessArgumentCount();
  const char* const* arguments = shell->ProcessArguments();
  const char* kept[kMaxStartupArguments];
  int keptCount = 0;
  // Each is handed on whole: a path too long to be used is refused with a message where it is
  // read, never cut.
  for (int i = 0; i < count && keptCount < kMaxStartupArguments; ++i)
    kept[keptCount++] = arguments[i];
  (void)shell->OnInstanceArguments(keptCount, kept);
}

void LMainWindow::ShowUnaskedMessage(const char* text, const char* caption) {
  ShowMessage(this, text, caption);
}
