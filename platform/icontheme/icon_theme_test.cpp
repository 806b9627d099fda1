#include "platform/icontheme/icon_theme.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/graphics/canvas.h"
#include "platform/icontheme/svg_image.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::RunTool;
using tarvel::test::TempPath;

constexpr char kRedSquare[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\">"
    "<rect width=\"16\" height=\"16\" fill=\"#ff0000\"/></svg>\n";

// Icon themes written into the test's home: "Mine" inherits "Parent"; "hicolor" and a folder of
// loose icons come last.
class IconThemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = TempPath("icons");
    extra_ = TempPath("own");
    Write(base_ + "/Mine/index.theme",
          "[Icon Theme]\nName=Mine\nInherits=Parent\nDirectories=16x16/actions,48x48/actions\n"
          "[16x16/actions]\nSize=16\nType=Fixed\n[48x48/actions]\nSize=48\nType=Fixed\n");
    Write(base_ + "/Parent/index.theme",
          "[Icon Theme]\nName=Parent\nDirectories=scalable/actions\n"
          "[scalable/actions]\nSize=16\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    Write(base_ + "/hicolor/index.theme",
          "[Icon Theme]\nName=Hicolor\nDirectories=32x32/apps\n[32x32/apps]\nSize=32\n");
  }
  static void Write(const std::string& path, const std::string& text) {
    ASSERT_EQ(0, RunTool({"mkdir", "-p", path.substr(0, path.rfind('/'))}));
    std::ofstream(path) << text;
  }
  icontheme::IconTheme Theme() { return icontheme::IconTheme({"Mine"}, {base_}, {extra_}); }

  std::string base_;
  std::string extra_;
};

TEST_F(IconThemeTest, LooksThroughSizesParentsHicolorAndLooseIcons) {
  Write(base_ + "/Mine/16x16/actions/go.svg", kRedSquare);
  Write(base_ + "/Mine/48x48/actions/go.svg", kRedSquare);
  Write(base_ + "/Parent/scalable/actions/go.svg", kRedSquare);
  Write(base_ + "/Parent/scalable/actions/only-parent.svg", kRedSquare);
  Write(base_ + "/hicolor/32x32/apps/only-hicolor.png", "");
  Write(base_ + "/Parent/scalable/actions/thing-symbolic.svg", kRedSquare);
  Write(extra_ + "/loose.svg", kRedSquare);
  // A folder named like an icon is passed over; a link to an icon file is an icon.
  ASSERT_EQ(0, RunTool({"mkdir", "-p", base_ + "/Mine/16x16/actions/folder.svg"}));
  Write(base_ + "/Parent/scalable/actions/folder.svg", kRedSquare);
  ASSERT_EQ(0, RunTool({"ln", "-s", base_ + "/Parent/scalable/actions/go.svg",
                        base_ + "/Mine/16x16/actions/linked.svg"}));
  icontheme::IconTheme theme = Theme();
  // A directory of the exact size wins; without one the closest size of the theme does, before a
  // parent's scalable one.
  EXPECT_EQ(base_ + "/Mine/16x16/actions/go.svg", theme.FindIconFile("go", 16));
  EXPECT_EQ(base_ + "/Mine/48x48/actions/go.svg", theme.FindIconFile("go", 48));
  EXPECT_EQ(base_ + "/Mine/48x48/actions/go.svg", theme.FindIconFile("go", 40));
  EXPECT_EQ(base_ + "/Parent/scalable/actions/only-parent.svg",
            theme.FindIconFile("only-parent", 22));
  EXPECT_EQ(base_ + "/hicolor/32x32/apps/only-hicolor.png", theme.FindIconFile("only-hicolor", 16));
  EXPECT_EQ(base_ + "/Parent/scalable/actions/thing-symbolic.svg", theme.FindIconFile("thing", 16));
  EXPECT_EQ(extra_ + "/loose.svg", theme.FindIconFile("loose", 16));
  EXPECT_EQ(base_ + "/Parent/scalable/actions/folder.svg", theme.FindIconFile("folder", 16));
  EXPECT_EQ(base_ + "/Mine/16x16/actions/linked.svg", theme.FindIconFile("linked", 16));
  EXPECT_EQ("", theme.FindIconFile("missing", 16));
  EXPECT_EQ("", theme.FindIconFile("../Mine/16x16/actions/go", 16));
  EXPECT_EQ("", theme.FindIconFile("go", 0));
}

TEST_F(IconThemeTest, ATimelyIconCacheTellsWhereIconsAre) {
  const std::string mine = base_ + "/Mine";
  Write(mine + "/16x16/actions/go.svg", kRedSquare);
  Write(mine + "/16x16/actions/go.png", "");
  Write(mine + "/48x48/actions/go.svg", kRedSquare);
  Write(base_ + "/Parent/scalable/actions/go.svg", kRedSquare);
  ASSERT_EQ(0, RunTool({"gtk-update-icon-cache", "--quiet", mine}));
  // An icon added after the cache, which its tool would be run again for.
  Write(mine + "/16x16/actions/added.svg", kRedSquare);
  const std::string cache = mine + "/icon-theme.cache";
  auto cacheTimes = [&](const char* folderTime) {
    ASSERT_EQ(0, RunTool({"touch", "-d", "2024-06-01 12:00", cache}));
    ASSERT_EQ(0, RunTool({"touch", "-d", folderTime, mine}));
  };

  // Not older than its folder: the cache is taken as it is, PNG before SVG, and what it does not
  // list is not in the theme.
  cacheTimes("2024-06-01 12:00");
  {
    icontheme::IconTheme theme = Theme();
    EXPECT_EQ(mine + "/16x16/actions/go.png", theme.FindIconFile("go", 16));
    EXPECT_EQ(mine + "/48x48/actions/go.svg", theme.FindIconFile("go", 40));
    EXPECT_EQ("", theme.FindIconFile("added", 16));
  }
  // Older than its folder: the folders are listed.
  cacheTimes("2024-06-01 12:01");
  EXPECT_EQ(mine + "/16x16/actions/added.svg", Theme().FindIconFile("added", 16));

  // A cache cut inside its hash table finds nothing in its folder, and the search goes on to the
  // parent.
  std::string bytes;
  {
    std::ifstream in(cache, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  for (size_t cut : {size_t{12}, size_t{40}}) {
    SCOPED_TRACE(cut);
    std::ofstream(cache, std::ios::binary | std::ios::trunc) << bytes.substr(0, cut);
    cacheTimes("2024-06-01 12:00");
    EXPECT_EQ(base_ + "/Parent/scalable/actions/go.svg", Theme().FindIconFile("go", 16));
  }
}

// An index read as desktops read it: comments, spaces around "=", Windows line ends, a key given
// twice (the last counts), a section given in two parts, a directory's section before the header,
// a section no directory list names, a directory without a size (passed over), and the first
// index of the theme's folders that says anything.
TEST_F(IconThemeTest, TheThemeIndexIsReadAsDesktopsWriteIt) {
  const std::string first = TempPath("first");
  Write(first + "/Odd/index.theme", "# nothing yet\n");
  Write(base_ + "/Odd/index.theme",
        "[24x24/apps]\r\nSize = 24\r\nType=Fixed\r\n"
        "# a comment\r\n[Icon Theme]\r\nName=Odd\r\nDirectories=16x16/apps\r\n"
        "[16x16/apps]\r\nSize=16\r\nType=Fixed\r\n[unsized]\r\nType=Fixed\r\n"
        "[Icon Theme]\r\nDirectories=unsized, 24x24/apps,16x16/apps\r\n"
        "[32x32/apps]\r\nSize=32\r\n");
  for (const char* dir : {"16x16/apps", "24x24/apps", "unsized", "32x32/apps"})
    Write(base_ + "/Odd/" + dir + "/app.svg", kRedSquare);
  icontheme::IconTheme theme({"Odd"}, {first, base_}, {});
  EXPECT_EQ(base_ + "/Odd/24x24/apps/app.svg", theme.FindIconFile("app", 24));
  EXPECT_EQ(base_ + "/Odd/16x16/apps/app.svg", theme.FindIconFile("app", 16));
  // Only the listed directories count: 32 px comes from the closest listed one.
  EXPECT_EQ(base_ + "/Odd/24x24/apps/app.svg", theme.FindIconFile("app", 32));
}

TEST_F(IconThemeTest, ThemesThatInheritEachOtherEndTheSearch) {
  Write(base_ + "/Parent/index.theme", "[Icon Theme]\nName=Parent\nInherits=Mine\nDirectories=\n");
  icontheme::IconTheme theme = Theme();
  EXPECT_EQ("", theme.FindIconFile("nowhere", 16));
}

TEST_F(IconThemeTest, DrawsSvgAndScalesPngToTheAskedSize) {
  Write(base_ + "/Mine/16x16/actions/red.svg", kRedSquare);
  Write(base_ + "/Mine/16x16/actions/broken.svg", "<svg");
  Write(base_ + "/Mine/48x48/actions/blue.png", "");
  ASSERT_EQ(0, RunTool({"convert", "-size", "48x48", "xc:rgb(0,0,255)",
                        base_ + "/Mine/48x48/actions/blue.png"}));
  // Four times the size of its use: each pixel drawn is the mean of its 4 x 4 block, the halves'
  // edge kept sharp and the translucent half as translucent.
  ASSERT_EQ(0,
            RunTool({"convert", "-size", "64x64", "xc:rgba(0,0,255,0.5)", "-fill", "rgb(255,0,0)",
                     "-draw", "rectangle 0,0 31,63", base_ + "/Mine/48x48/actions/halves.png"}));
  icontheme::IconTheme theme = Theme();
  gfx::Image red = theme.LoadIcon("red", 32);
  ASSERT_FALSE(red.IsEmpty());
  EXPECT_EQ(32, red.Width());
  EXPECT_EQ((gfx::Rgba8{255, 0, 0, 255}), red.PixelAt(31, 31));
  gfx::Image blue = theme.LoadIcon("blue", 24);
  ASSERT_EQ(24, blue.Width());
  EXPECT_EQ((gfx::Rgba8{0, 0, 255, 255}), blue.PixelAt(12, 12));
  gfx::Image notHalved = theme.LoadIcon("blue", 32);
  ASSERT_EQ(32, notHalved.Width());
  EXPECT_EQ((gfx::Rgba8{0, 0, 255, 255}), notHalved.PixelAt(16, 16));
  gfx::Image halves = theme.LoadIcon("halves", 16);
  ASSERT_EQ(16, halves.Width());
  ASSERT_EQ(16, halves.Height());
  EXPECT_EQ((gfx::Rgba8{255, 0, 0, 255}), halves.PixelAt(7, 15));
  const gfx::Rgba8 translucent = halves.PixelAt(8, 0);
  EXPECT_NEAR(translucent.a, 128, 1);
  EXPECT_EQ(translucent.r, 0);
  EXPECT_NEAR(translucent.b, 255, 2);
  ASSERT_FALSE(theme.FindIconFile("broken", 16).empty());
  EXPECT_TRUE(theme.LoadIcon("broken", 16).IsEmpty());
  EXPECT_TRUE(icontheme::RenderSvgFile(base_ + "/Mine/16x16/actions/red.svg", 0, 4).IsEmpty());
}

TEST_F(IconThemeTest, FoldersAndTheUsersThemeComeFromTheXdgVariables) {
  setenv("XDG_DATA_DIRS", "/a:/b", 1);
  setenv("XDG_DATA_HOME", "/home/data", 1);
  const std::vector<std::string> folders = icontheme::StandardBaseFolders();
  const std::vector<std::string> expected = {std::string(getenv("HOME")) + "/.icons",
                                             "/home/data/icons", "/a/icons", "/b/icons",
                                             "/usr/share/pixmaps"};
  EXPECT_EQ(expected, folders);
  EXPECT_EQ("", icontheme::UserThemeName());
  Write(std::string(getenv("XDG_CONFIG_HOME")) + "/gtk-3.0/settings.ini",
        "[Settings]\ngtk-theme-name=X\ngtk-icon-theme-name = Papirus\n");
  EXPECT_EQ("Papirus", icontheme::UserThemeName());
}

}  // namespace
