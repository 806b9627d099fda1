#include "platform/x11/x11_menu_bar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/appkit/application.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/window.h"
#include "platform/appkit/window_constants.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"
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

// A title's marked letter is its mnemonic; an unmarked title takes its first letter that no other
// title has, marked ones first; the strip underlines each, and Left and Right go round it past a
// disabled title.
TEST(X11MenuBarTest, EveryTitleHasItsOwnMnemonicAndTheStripGoesRound) {
  Application& app = Application::Shared();
  auto bar = Menu::Create();
  struct Title {
    const char* text;
    int marked;  // the byte index of the marked letter; -1 for none
  };
  const Title titles[] = {
      {"Tarvel", -1}, {"File", -1}, {"Tools", -1}, {"Control", 0}, {"Help", -1}};
  for (const Title& title : titles) {
    auto item = MenuItem::Create(title.text);
    item->SetMnemonicIndex(title.marked);
    item->SetSubmenu(Menu::Create(title.text));
    bar->AddItem(item);
  }
  app.SetMainMenu(bar);
  auto main = std::make_shared<Window>(gfx::Rect(0, 0, 600, 400), kWindowStyleTitled);
  app.SetMenuBarWindow(main.get());
  main->MakeKeyAndOrderFront();

  const struct {
    char32_t letter;
    int item;
  } letters[] = {{'t', 0}, {'F', 1}, {'o', 2}, {'c', 3}, {'C', 3}, {'h', 4}, {'x', -1}, {0xE9, -1}};
  for (const auto& c : letters)
    EXPECT_EQ(c.item, X11MenuBar::ItemOfMnemonic(*main, c.letter)) << static_cast<int>(c.letter);
  EXPECT_EQ(0, X11MenuBar::FirstItem(*main));

  // The underline of "F" lies under the File title, in the title's colour.
  const gfx::Image strip = X11MenuBar::Draw(*main, 1);
  const double fileLeft = X11MenuBar::ItemLeft(*main, 1);
  int underlined = 0;
  for (int y = 14; y < static_cast<int>(X11MenuBar::kHeightPt) - 1; ++y) {
    int run = 0;
    // The F (its title starts 9 points into its cell) stands on a stem: a line runs wider.
    for (int x = static_cast<int>(fileLeft) + 9; x < static_cast<int>(fileLeft) + 17; ++x) {
      run = strip.PixelAt(x, y).r < 100 ? run + 1 : 0;
      underlined = std::max(underlined, run);
    }
  }
  EXPECT_GE(underlined, 4) << "no line under the F of File";

  bar->ItemAtIndex(1)->SetEnabled(false);
  EXPECT_EQ(2, X11MenuBar::NeighbourItem(*main, 0, 1));
  EXPECT_EQ(0, X11MenuBar::NeighbourItem(*main, 2, -1));
  EXPECT_EQ(0, X11MenuBar::NeighbourItem(*main, 4, 1));
  EXPECT_EQ(4, X11MenuBar::NeighbourItem(*main, 0, -1));

  main->Close();
  main.reset();
  runloop::Main().RunUntilIdle();
  app.SetMainMenu(nullptr);
}

}  // namespace
}  // namespace appkit
