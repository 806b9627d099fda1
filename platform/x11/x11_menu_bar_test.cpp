#include "platform/x11/x11_menu_bar.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/appkit/application.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/window.h"
#include "platform/appkit/window_constants.h"
#include "platform/graphics/geometry.h"
#include "platform/runloop/run_loop.h"

namespace appkit {
namespace {

// The strip stays with the program's main window while a dialog over it is main, and no window
// has one once that window is gone.
TEST(X11MenuBarTest, OnlyTheMenuBarWindowShowsTheStrip) {
  Application& app = Application::Shared();
  auto bar = Menu::Create();
  auto file = MenuItem::Create("File");
  file->SetSubmenu(Menu::Create("File"));
  bar->AddItem(file);
  app.SetMainMenu(bar);
  auto main = std::make_shared<Window>(gfx::Rect(0, 0, 600, 400), kWindowStyleTitled);
  app.SetMenuBarWindow(main.get());
  main->MakeKeyAndOrderFront();
  EXPECT_EQ(X11MenuBar::kHeightPt, X11MenuBar::HeightPt(*main));

  auto dialog = std::make_shared<Window>(gfx::Rect(50, 50, 300, 200), kWindowStyleTitled);
  dialog->MakeKeyAndOrderFront();
  ASSERT_EQ(dialog.get(), app.MainWindow());
  EXPECT_EQ(0, X11MenuBar::HeightPt(*dialog));
  EXPECT_EQ(X11MenuBar::kHeightPt, X11MenuBar::HeightPt(*main));
  EXPECT_EQ(-1, X11MenuBar::HitTest(*dialog, gfx::Point{12, 8}));

  dialog->Close();
  main->Close();
  main.reset();
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(nullptr, app.MenuBarWindow());
  app.SetMainMenu(nullptr);
}

}  // namespace
}  // namespace appkit
