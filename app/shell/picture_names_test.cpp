#include "app/shell/picture_names.h"

#include <gtest/gtest.h>

#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "app/mainwindow/chrome/main_toolbar_tables.h"
#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog_controls.h"
#include "app/recover/recover_window.h"
#include "app/transfer/ftp_explorer_window.h"
#include "controllers/manager/inp_dev_manager_impl.h"
#include "gui/images/gui_image.h"
#include "gui/images/resource_image.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::RunTool;
using tarvel::test::TempPath;

// Every picture id that the program's toolbars (the main window's, the Recover window's and the
// FTP explorer's), the player row and the list show. A toolbar button without a picture id shows
// none: every button has one.
std::vector<int> PicturesOfTheProgramsWindows() {
  std::vector<int> ids;
  LToolBar::ToolBarItem large[kLargeToolbarItemCount];
  FillLargeToolbarTable(large, LargeToolbarVariants{});
  const std::span<const LToolBar::ToolBarItem> toolbars[] = {
      large, std::span(SmallToolbarTable(), kSmallToolbarItemCount), RecoverWindow::ToolbarItems(),
      FtpExplorerWindow::ToolbarItems()};
  for (const std::span<const LToolBar::ToolBarItem>& toolbar : toolbars) {
    for (const LToolBar::ToolBarItem& item : toolbar) {
      if (item.command == 0)
        continue;  // a space or a separator
      EXPECT_GT(item.icon, 0) << "the button of command " << item.command << " has no picture";
      ids.push_back(item.icon);
    }
  }
  for (int id : main_controls::kStandardButtonImages)
    ids.push_back(id);
  for (int id : main_controls::kMiniButtonImages)
    ids.push_back(id);
  ids.push_back(main_controls::kMiniControlImage);
  for (int id : kDictationRowImages)
    ids.push_back(id);
  ids.push_back(kEmptyListImage);
  for (int id : {LInpDevManagerImpl::kIconDisabled, LInpDevManagerImpl::kIconOk,
                 LInpDevManagerImpl::kIconNotDetected, LInpDevManagerImpl::kIconOther})
    ids.push_back(id);
  return ids;
}

bool HasInk(const gfx::Image& image) {
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x)
      if (image.PixelAt(x, y).a > 0)
        return true;
  return false;
}

TEST(PictureNamesTest, EveryPictureOfTheProgramsWindowsIsDrawnFromTheIconTheme) {
  // Before the source is installed no picture exists (no resource files ship).
  EXPECT_EQ(nullptr, LoadResourceImageId(407));
  InstallIconThemePictures();
  for (int id : PicturesOfTheProgramsWindows()) {
    SCOPED_TRACE(id);
    const PictureName* entry = FindPictureName(std::to_string(id).c_str());
    ASSERT_NE(nullptr, entry) << "the table names no icon";
    const std::shared_ptr<const gfx::Image> picture = LoadResourceImageId(id);
    ASSERT_NE(nullptr, picture) << "no theme has " << entry->icon;
    EXPECT_EQ(entry->sizePx, picture->Width());
    EXPECT_TRUE(HasInk(*picture));
    // Drawn once: the same picture is handed out again.
    EXPECT_EQ(picture, LoadResourceImageId(id));
  }
  LGuiImage caution;
  EXPECT_TRUE(caution.LoadResource("caution"));
  EXPECT_EQ(nullptr, LoadResourceImageId(99999));
  EXPECT_EQ(nullptr, FindPictureName("99999"));
}

// Resources that show the same icon at the same size share one drawing; another size is drawn
// on its own. Pairs from the table: the player window's and the video player's buttons, the small
// toolbar's attachment and the list's row picture, two document-open sizes.
TEST(PictureNamesTest, TheSameIconAtTheSameSizeIsDrawnOnce) {
  InstallIconThemePictures();
  struct Pair {
    int first, second;
    bool shared;
  };
  const Pair pairs[] = {{352, 373, true}, {356, 378, true},  {420, 429, true},
                        {430, 431, true}, {416, 441, false}, {391, 300, false}};
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(std::to_string(pair.first) + " and " + std::to_string(pair.second));
    const PictureName* first = FindPictureName(std::to_string(pair.first).c_str());
    const PictureName* second = FindPictureName(std::to_string(pair.second).c_str());
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    ASSERT_STREQ(first->icon, second->icon);
    ASSERT_EQ(pair.shared, first->sizePx == second->sizePx);
    const std::shared_ptr<const gfx::Image> a = LoadResourceImageId(pair.first);
    const std::shared_ptr<const gfx::Image> b = LoadResourceImageId(pair.second);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(pair.shared, a == b);
    EXPECT_EQ(first->sizePx, a->Width());
    EXPECT_EQ(second->sizePx, b->Width());
  }
}

// The player row's glyphs stand out on the light window as enabled buttons do: their ink is dark.
TEST(PictureNamesTest, ThePlayerRowsGlyphsAreDark) {
  InstallIconThemePictures();
  std::vector<int> ids(std::begin(main_controls::kStandardButtonImages),
                       std::end(main_controls::kStandardButtonImages));
  ids.insert(ids.end(), std::begin(main_controls::kMiniButtonImages),
             std::end(main_controls::kMiniButtonImages));
  for (int id : ids) {
    const std::shared_ptr<const gfx::Image> picture = LoadResourceImageId(id);
    ASSERT_NE(nullptr, picture) << id;
    // The mean lightness of the ink, weighted by its cover, from 0 (black) to 255.
    double lightness = 0, cover = 0;
    for (int y = 0; y < picture->Height(); ++y) {
      for (int x = 0; x < picture->Width(); ++x) {
        const gfx::Rgba8 pixel = picture->PixelAt(x, y);
        lightness += pixel.a * (pixel.r + pixel.g + pixel.b) / 3.0;
        cover += pixel.a;
      }
    }
    ASSERT_GT(cover, 0) << id;
    EXPECT_LT(lightness / cover, 100) << id;
  }
}

TEST(PictureNamesTest, TheUsersIconThemeComesFirst) {
  const std::string theme = std::string(getenv("XDG_DATA_HOME")) + "/icons/Mine";
  ASSERT_EQ(0, RunTool({"mkdir", "-p", theme + "/16x16/actions",
                        std::string(getenv("XDG_CONFIG_HOME")) + "/gtk-3.0"}));
  std::ofstream(theme + "/index.theme")
      << "[Icon Theme]\nName=Mine\nDirectories=16x16/actions\n[16x16/actions]\nSize=16\n";
  std::ofstream(std::string(getenv("XDG_CONFIG_HOME")) + "/gtk-3.0/settings.ini")
      << "[Settings]\ngtk-icon-theme-name=Mine\n";
  ASSERT_EQ(0, RunTool({"convert", "-size", "16x16", "xc:rgb(255,0,0)",
                        theme + "/16x16/actions/media-playback-start.png"}));
  InstallIconThemePictures();
  const std::shared_ptr<const gfx::Image> play = LoadResourceImageId(356);  // the player window's
  ASSERT_NE(nullptr, play);
  EXPECT_EQ((gfx::Rgba8{255, 0, 0, 255}), play->PixelAt(8, 8));
  // What the user's theme lacks comes from the fallback.
  EXPECT_NE(nullptr, LoadResourceImageId(358));
}

// The rows of a picture that hold ink: the glyph's height in pixels.
int InkHeight(const gfx::Image& image) {
  int top = -1, bottom = -1;
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) {
      if (image.PixelAt(x, y).a > 127) {
        if (top < 0)
          top = y;
        bottom = y;
        break;
      }
    }
  }
  return top < 0 ? 0 : bottom - top + 1;
}

// The six glyphs of each player row stand one height: the winding glyphs are no smaller than play.
TEST(PictureNamesTest, ThePlayerRowsGlyphsAreOfOneHeight) {
  InstallIconThemePictures();
  const struct {
    const int* ids;
    int expectedPx;  // three quarters of the picture
  } rows[] = {{main_controls::kStandardButtonImages, 18}, {main_controls::kMiniButtonImages, 12}};
  for (const auto& row : rows) {
    for (int i = 0; i < 6; ++i) {
      const std::shared_ptr<const gfx::Image> picture = LoadResourceImageId(row.ids[i]);
      ASSERT_NE(nullptr, picture) << row.ids[i];
      EXPECT_EQ(row.expectedPx, InkHeight(*picture)) << row.ids[i];
    }
  }
}

}  // namespace
