#pragma once

// Where controls of the program's windows lie, measured on windows of the test's own process laid
// out by the same code at the same sizes. Include before Xlib's headers: the main window's
// headers name members that Xlib defines as macros.

#include "app/mainwindow/dialog/main_dialog.h"
#include "gui/byid/control_access.h"
#include "gui/dialogs/template_dialog_window.h"
#include "gui/toolbar/cocoa_toolbar_impl.h"
#include "gui/window/dialog_gen_data.h"
#include "platform/appkit/window.h"
#include "platform/x11/x11_menu_bar.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/dictation_list_window_for_testing.h"
#include "tests/support/measuring_home_for_testing.h"
#include "tests/x11/x11_test_support.h"

namespace tarvel::test {

// The centre of the main window's toolbar button `buttonId` from the top-left corner of the
// program's X window (which holds the menu strip above the window's frame), for a program window
// `programFrameWidth` pixels wide.
inline gfx::Point ToolbarButtonOffset(int programFrameWidth, int buttonId) {
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();
  const MeasuringHome measuringHome;
  DictationListWindow w;
  MainDialog& dialog = *w.dialog;
  appkit::Window& native = *dialog.window;
  const gfx::Rect frame = presenter.Screens().RootPixelsFromScreenRect(native.Frame());
  const gfx::Rect content = presenter.Screens().RootPixelsFromScreenRect(native.ContentRect());
  LWindow::SetFrameFullScreenAware(&dialog, programFrameWidth - (frame.Width() - content.Width()),
                                   content.Height(), false);
  EXPECT_TRUE(RunLoopUntil([&] { return !native.DisplayedContent().IsEmpty(); }))
      << "the measuring main window drawn";
  const gfx::Rect frameNow = presenter.Screens().RootPixelsFromScreenRect(native.Frame());
  const gfx::Rect contentNow = presenter.Screens().RootPixelsFromScreenRect(native.ContentRect());
  const gfx::Rect button = dialog.largeToolbar.impl->getDropDownItemBounds(buttonId);
  const double strip = appkit::X11MenuBar::kHeightPt * s;
  return {contentNow.X() + button.MidX() * s - frameNow.X(),
          contentNow.Y() + button.MidY() * s - frameNow.Y() + strip};
}

// The centre of the small toolbar's button `buttonId` (above the list) from the top-left corner of
// the program's X window, for a program window `programFrameWidth` pixels wide. The main window
// is made as the program makes it (set up once, shown by its own start).
inline gfx::Point SmallToolbarButtonOffset(int programFrameWidth, int buttonId) {
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();
  const MeasuringHome measuringHome;
  auto dialog = std::make_unique<MainDialog>();
  dialog->CreateNativeWindow();
  appkit::Window& native = *dialog->window;
  const gfx::Rect frame = presenter.Screens().RootPixelsFromScreenRect(native.Frame());
  const gfx::Rect content = presenter.Screens().RootPixelsFromScreenRect(native.ContentRect());
  LWindow::SetFrameFullScreenAware(
      dialog.get(), programFrameWidth - (frame.Width() - content.Width()), content.Height(), false);
  EXPECT_TRUE(RunLoopUntil([&] { return !native.DisplayedContent().IsEmpty(); }))
      << "the measuring main window drawn";
  const gfx::Rect frameNow = presenter.Screens().RootPixelsFromScreenRect(native.Frame());
  appkit::View* button = GetControlView(dialog.get(), buttonId);
  const gfx::Point centre = RootCentreOfViewRect(&native, button, button->Bounds());
  const double strip = appkit::X11MenuBar::kHeightPt * s;
  const gfx::Point offset{centre.x - frameNow.X(), centre.y - frameNow.Y() + strip};
  dialog.reset();
  runloop::Main().RunUntilIdle();
  return offset;
}

// The centre of the button `id` of a dialog laid out from its template, from its frame's corner;
// the frame's height goes to `frameHeight` (the program's X window may be taller by a menu strip).
inline gfx::Point TemplateButtonOffset(const char* title,
                                       int width,
                                       int height,
                                       LDialogGenData::InitFunction init,
                                       int id,
                                       bool panel,
                                       const char* helpTopic,
                                       int* frameHeight) {
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  LTemplateDialogWindow probe;
  probe.helpTopic = helpTopic;
  probe.isPanel = panel;
  LDialogGenData data;
  data.Set(title, width, height, init, 0);
  probe.CreateFromTemplate(nullptr, data);
  appkit::View* button = GetControlView(&probe, id);
  const gfx::Point centre = RootCentreOfViewRect(probe.window.get(), button, button->Bounds());
  const gfx::Rect frame = presenter.Screens().RootPixelsFromScreenRect(probe.window->Frame());
  *frameHeight = static_cast<int>(frame.Height());
  const gfx::Point offset{centre.x - frame.X(), centre.y - frame.Y()};
  probe.Destroy();
  return offset;
}

}  // namespace tarvel::test
