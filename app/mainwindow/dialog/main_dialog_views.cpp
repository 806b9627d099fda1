// The main window's two views, the standard window and the mini control window, the change
// between them and the view settings that choose what is shown.

#include <cstdio>
#include <cstring>

#include "app/mainwindow/chrome/main_menu_operations.h"
#include "app/mainwindow/chrome/main_toolbar_tables.h"
#include "app/mainwindow/common/view_settings.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/dialog/main_dialog_controls.h"
#include "core/settings/ini_file.h"
#include "core/settings/settings_registry.h"
#include "dictation/record/dictation.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/commands/command_ids.h"
#include "gui/modal/modal_depth.h"
#include "gui/placement/screen_queries.h"
#include "platform/appkit/application.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/screen_coordinates.h"
#include "platform/appkit/toolbar.h"
#include "platform/appkit/window.h"

namespace {

using namespace main_controls;

constexpr char kViewsSettings[] = "Settings";
constexpr char kStandardPlacement[] = "WindowStandard";
constexpr char kStandardTitle[] = "Tarvel Transcription";
constexpr char kMiniPositionX[] = "MiniWindowPositionX";
constexpr char kMiniPositionY[] = "MiniWindowPositionY";
constexpr int kMiniPositionDefault = 200;
// The standard window's default size in dialog units.
constexpr double kStandardWidthUnits = 131, kStandardHeightUnits = 26;
constexpr int kVolumeLimit = 127;

void EnableMainMenuItems() {
  if (appkit::Menu* menu = appkit::Application::Shared().MainMenu())
    for (const auto& item : menu->Items())
      item->SetEnabled(true);
}

// The window's style with or without the resize box; a window at the modal-panel level keeps its
// style.
void SetWindowResizable(appkit::Window* native, bool resizable) {
  if (!native || native->Level() == appkit::kModalPanelWindowLevel)
    return;
  const uint64_t style = native->StyleMask();
  native->SetStyleMask(resizable ? style | appkit::kWindowStyleResizable
                                 : style & ~appkit::kWindowStyleResizable);
}

void ShowNativeToolbar(appkit::Window* native, bool show) {
  if (native && native->GetToolbar())
    native->GetToolbar()->SetVisible(show);
}

// The small toolbar above the list: its strip and its buttons, which are the strip's siblings and
// would otherwise stay over the mini view's controls.
void ShowSmallToolbar(MainDialog* dialog, bool show) {
  ShowControl(dialog, kSmallToolbarStrip, show);
  const LToolBar::ToolBarItem* items = SmallToolbarTable();
  for (int i = 0; i < kSmallToolbarItemCount; ++i) {
    if (items[i].command != 0)
      ShowControl(dialog, items[i].command, show);
  }
}

}  // namespace

void MainDialog::ShowPanel(const LPanel& panel, bool show) {
  for (int id : panel.controls)
    ShowControl(this, id, show);
}

bool MainDialog::IsVideoShown() {
  switch (ShowVideoSetting()) {
    case 0:
      return true;
    case 1:
      return false;
    default:
      return selectedDictation && selectedDictation->path[0] &&
             IniFile::GetBool(selectedDictation->path, Dictation::kFileSection, "loadcomplete",
                              false) &&
             selectedDictation->GetInt(Dictation::kFileSection, "mediatype", 0) == 1;
  }
}

bool MainDialog::IsStartMaximized() {
  if (startMaximized_ < 0)
    startMaximized_ = SettingsRegistry::GetUserInt(kMainWindowSection, "Maximized", 0) != 0;
  return startMaximized_ == 1;
}

void MainDialog::ShowMiniView(bool keepPlacement) {
  miniView = true;
  changingView = true;
  if (!keepPlacement)
    SavePlacement(kStandardPlacement);
  EnableMainMenuItems();
  appkit::Window* native = window.get();
  ShowNativeToolbar(native, false);
  ShowSmallToolbar(this, false);
  MainMenuOperations::SetTitle(kCommandToggleToolbar, "Show Toolbar");
  if (native) {
    // The mini window is smaller than the standard window may be made.
    const gfx::Size minimum = native->MinSize();
    standardMinSize_[0] = minimum.width;
    standardMinSize_[1] = minimum.height;
    native->SetMinSize(gfx::Size{0, 0});
  }
  SizeWindowToMiniLayout();
  SetWindowResizable(native, false);
  ShowControl(this, kStatusBar, false);
  ShowPanel(standardPanel, false);
  ShowPanel(miniPanel, true);
  UpdatePlayerControls();
  changingView = false;
}

void MainDialog::ShowStandardView() {
  miniView = false;
  changingView = true;
  ShowPanel(miniPanel, false);
  ShowPanel(standardPanel, true);
  // The mini view never takes the modal counter, so it is not counted down here: the menus come
  // back unless a modal run holds them.
  if (ModalDepth() == 0)
    EnableMainMenuItems();
  appkit::Window* native = window.get();
  ShowSmallToolbar(this, true);
  ShowControl(this, kStatusBar, true);
  SetWindowResizable(native, true);
  SetTitle(kStandardTitle);
  if (native && (standardMinSize_[0] > 0 || standardMinSize_[1] > 0))
    native->SetMinSize(gfx::Size{standardMinSize_[0], standardMinSize_[1]});
  // The saved frame holds the toolbar's strip, which lies inside the content here: the placement
  // is restored before the toolbar shows, and showing it keeps the frame.
  int minWidth = 0, minHeight = 0;
  GetMinSize(&minWidth, &minHeight);
  RestorePlacement(kStandardPlacement, DialogUnitsToPixelsX(kStandardWidthUnits),
                   DialogUnitsToPixelsY(kStandardHeightUnits), minWidth, minHeight, false);
  ShowNativeToolbar(native, true);
  MainMenuOperations::SetTitle(kCommandToggleToolbar, "Hide Toolbar");
  changingView = false;
}

void MainDialog::ApplyViewSettings(bool saveMiniPosition) {
  appkit::Window* native = window.get();
  const bool wasMini = miniView;
  // 1. Above other windows or not.
  const bool topmost = ViewSettingFlag("topmost");
  if (native) {
    native->SetLevel(topmost ? appkit::kFloatingWindowLevel : appkit::kNormalWindowLevel);
    if (topmost) {
      ShowWindow(true);
      native->MakeKeyAndOrderFront();
    }
  }
  if (ViewSettingFlag("control")) {
    // 2. The mini view.
    if (!miniView) {
      if (native && native->IsZoomed())
        native->Zoom();
      ShowMiniView(false);
    }
    if (saveMiniPosition) {
      int x = 0, y = 0;
      GetWindowPosition(*this, &x, &y);
      SettingsRegistry::SetUserInt(kMainWindowSection, kMiniPositionX, x);
      SettingsRegistry::SetUserInt(kMainWindowSection, kMiniPositionY, y);
    } else if (native) {
      const int x =
          SettingsRegistry::GetUserInt(kMainWindowSection, kMiniPositionX, kMiniPositionDefault);
      const int y =
          SettingsRegistry::GetUserInt(kMainWindowSection, kMiniPositionY, kMiniPositionDefault);
      int w = 0, h = 0;
      GetWindowPixelSize(*this, &w, &h);
      appkit::Screen* screen = nullptr;
      const gfx::Rect frame = appkit::DesktopPixelsToScreenRect(gfx::Rect(x, y, w, h), &screen);
      native->SetFrameOrigin(frame.origin);
    }
    SettingsRegistry::SetUserInt(kViewsSettings, "soundoutvolume", GetDBEditLevel(this, kVolume));
    int stored = SettingsRegistry::GetUserInt(kViewsSettings, "soundoutvolume", 0);
    stored = stored < -kVolumeLimit ? -kVolumeLimit : stored > kVolumeLimit ? kVolumeLimit : stored;
    if (stored != volume) {
      volume = static_cast<signed char>(stored);
      SetDBEditLevel(this, kVolume, stored);
    }
    if (shownSpeed != speed) {
      shownSpeed = speed;
      SetTrackBarValue(this, kSpeedSlider, speed);
    }
    multiChannel.Close();
  } else {
    // 3. The standard view; the mini window's position is kept when leaving it.
    const bool zoomed = native && native->IsZoomed();
    if (miniView) {
      int x = 0, y = 0;
      GetWindowPosition(*this, &x, &y);
      SettingsRegistry::SetUserInt(kMainWindowSection, kMiniPositionX, x);
      SettingsRegistry::SetUserInt(kMainWindowSection, kMiniPositionY, y);
      ShowStandardView();
      if (zoomed && native && !native->IsZoomed())
        native->Zoom();
    }
    ShowWindow(true);
  }
  // 4. The position, the multi-channel display.
  UpdatePositionDisplay();
  if (ViewSettingFlag("showmc") && !miniView)
    (void)BuildPlaybackChain(false);
  else
    multiChannel.Close();
  // 5. The list's columns.
  SetTagColumnTitles();
  ShowColumnsBySettings();
  // 6. The window on its screen, or the mini view's layout.
  if (!miniView) {
    if (wasMini)
      UpdatePlayerControls();
    RefitWindow();
  } else {
    LayoutMini();
  }
}

void MainDialog::SizeWindowToMiniLayout() {
  MiniLayout m;
  MeasureMiniLayout(&m);
  if (appkit::Window* native = window.get()) {
    const double s = BackingScale();
    native->SetContentSize(gfx::Size{m.width / s, m.height / s});
  }
}

void MainDialog::FitWindowOnScreen() {
  appkit::Window* native = window.get();
  if (!native)
    return;
  const gfx::Rect fitted = appkit::FitRectOnScreens(native->Frame());
  if (!(fitted == native->Frame()))
    native->SetFrame(fitted);
}

void MainDialog::RefitWindow() {
  FitWindowOnScreen();
  RelayoutControls();
}
