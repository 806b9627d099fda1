/*
 * Checks resource lookup, cursors and image drawing against files written by command-line tools
 * and pixels read back. The resource tests build a small installed tree in a temporary place and
 * point the executable path at it, so that lookups end there. Cursors are cached for the whole
 * process, so the fixture empties the cache around each test. The last two tests draw pictures
 * made in memory and need no files.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/files/file_lock.h"
#include "gui/images/cursor_resource.h"
#include "gui/images/draw_image_scaled.h"
#include "gui/images/gui_image.h"
#include "gui/paint/paint_context.h"
#include "platform/appkit/cursor.h"
#include "platform/graphics/canvas.h"
#include "platform/system/bundle.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::RunTool;
using tarvel::test::TempPath;

// A resource tree of a program installed under the test's home.
class ResourceImagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix_ = TempPath("prefix");
    resources_ = prefix_ + "/share/tarvel/resources";
    for (const char* folder : {"bin", "share/tarvel/resources/bmp", "share/tarvel/resources/png",
                               "share/tarvel/resources/cur", "share/tarvel/resources/tiff"})
      ASSERT_EQ(0, RunTool({"mkdir", "-p", prefix_ + "/" + folder}));
    // A cursor cached under the same id by an earlier test would otherwise be used in place of
    // this test's files.
    ClearCursorCacheForTesting();
  }
  void TearDown() override { ClearCursorCacheForTesting(); }
  // A square picture of one colour made by ImageMagick.
  void Make(const std::string& relative, int size, const char* colour) {
    // The extension in `relative` decides the format the tool writes.
    ASSERT_EQ(0, RunTool({"convert", "-size", std::to_string(size) + "x" + std::to_string(size),
                          std::string("xc:") + colour, resources_ + "/" + relative}));
  }

  std::string prefix_;
  std::string resources_;
  // Member initialisers run before SetUp, when prefix_ is still empty, so the path is built from
  // TempPath again.
  ScopedRestore executable_ =
      sys::SetExecutablePathForTesting((TempPath("prefix") + "/bin/tarvel").c_str());
};

TEST_F(ResourceImagesTest, NumberedResourceTakesTheBmpFolderFirstAndIsRedrawnToSize) {
  // The same id in two folders with different colours: red shows that bmp won, although the png
  // was written first.
  Make("png/7.png", 16, "rgb(0,0,255)");
  Make("bmp/7.bmp", 16, "rgb(255,0,0)");
  LGuiImage image;
  ASSERT_TRUE(image.LoadResource("7"));
  EXPECT_EQ((gfx::Rgba8{255, 0, 0, 255}), image.image->PixelAt(8, 8));
  ASSERT_TRUE(image.LoadResourceNumbered(7, 40, 20));
  EXPECT_EQ((gfx::Size{40, 20}), image.Size());
  // The last pixel of a 40 x 20 picture, so the redraw filled it right into the corner.
  EXPECT_EQ((gfx::Rgba8{255, 0, 0, 255}), image.image->PixelAt(39, 19));
  EXPECT_FALSE(image.LoadResourceNumbered(7, 0, 20));
  EXPECT_FALSE(image.LoadResourceNumbered(8, 16, 16));  // no such file

  // A width of 12, unlike the 16 of the other pictures, shows that GetSize follows the picture
  // loaded last.
  Make("tiff/9.tiff", 12, "rgb(0,255,0)");
  LGuiIcon icon;
  ASSERT_TRUE(icon.LoadResourceId(9));
  EXPECT_EQ(12, icon.GetSize());
  // The id lookup knows tiff, icns and png only.
  ASSERT_TRUE(icon.LoadResourceId(7));
  EXPECT_EQ((gfx::Rgba8{0, 0, 255, 255}), icon.image->PixelAt(8, 8));
  EXPECT_EQ(16, icon.GetSize());
}

TEST_F(ResourceImagesTest, CursorHotSpotsComeFromTheCursorFileOrTheCentre) {
  const std::string png = TempPath("c.png");
  ASSERT_EQ(0, RunTool({"convert", "-size", "32x32", "xc:rgb(0,0,0)", png}));
  const std::string cur = resources_ + "/cur/21.cur";
  // Different values for x and y, so that swapping the two would be noticed.
  ASSERT_EQ(0, RunTool({"icotool", "-c", "--cursor", "-X", "3", "-Y", "5", "-o", cur, png}));
  int x = -1, y = -1;
  ASSERT_TRUE(ReadCursorHotSpot(cur.c_str(), &x, &y));
  EXPECT_EQ(3, x);
  EXPECT_EQ(5, y);
  // The negative coordinates ask for the hot spot from the file.
  LoadCursorResource(21, -1, -1);
  EXPECT_EQ((gfx::Point{3, 5}), appkit::Cursor::Current()->HotSpot());
  EXPECT_EQ(32, appkit::Cursor::Current()->GetImage()->Width());

  // An icon file (type 1) has no hot spot: the picture's centre less one.
  const std::string ico = resources_ + "/cur/22.cur";
  // Without --cursor the tool writes an icon, which ReadCursorHotSpot turns down by its type.
  ASSERT_EQ(0, RunTool({"icotool", "-c", "-o", ico, png}));
  EXPECT_FALSE(ReadCursorHotSpot(ico.c_str(), &x, &y));
  LoadCursorResource(22, -1, -1);
  // 32 * 0.5 - 1 = 15 on both axes.
  EXPECT_EQ((gfx::Point{15, 15}), appkit::Cursor::Current()->HotSpot());
  // A 32 x 32 picture without any cursor file.
  Make("png/23.png", 32, "rgb(9,9,9)");
  LoadCursorResource(23, -1, -1);
  EXPECT_EQ((gfx::Point{15, 15}), appkit::Cursor::Current()->HotSpot());
  // Cached: the first cursor of an id stays, whatever the hot spot asked.
  LoadCursorResource(21, 0, 0);
  EXPECT_EQ((gfx::Point{3, 5}), appkit::Cursor::Current()->HotSpot());
  // A cursor the toolkit hid is shown again when a new cursor is made.
  Make("png/24.png", 8, "rgb(9,9,9)");
  appkit::Cursor::Hide();
  // The flag has to go with the hiding, because LoadCursorResource calls Unhide only when it is
  // set. Id 24 has not been loaded before; a cached id returns before that step.
  SetCursorHiddenByToolkit(true);
  LoadCursorResource(24, 2, 2);
  EXPECT_FALSE(appkit::Cursor::IsHidden());
  EXPECT_FALSE(IsCursorHiddenByToolkit());

  // A file another process holds exclusively gives no hot spot; a missing one neither.
  const int fd = open(cur.c_str(), O_RDONLY | O_CLOEXEC);
  // The lock belongs to this open of the file. The child opens the file anew, so its shared
  // request conflicts with the lock, even though it inherits fd.
  ASSERT_EQ(0, flock(fd, LOCK_EX));
  const pid_t child = fork();
  if (child == 0) {
    // Replaces the sleep between lock attempts, so the child does not wait in real time.
    ScopedRestore noSleep = SetFlockSleepForTesting([](int64_t) {});
    int cx = 0, cy = 0;
    // Leaves at once, without running the exit handlers copied from the parent. Status 0 means
    // that no hot spot was read.
    _exit(ReadCursorHotSpot(cur.c_str(), &cx, &cy) ? 1 : 0);
  }
  int status = 0;
  // The parent waits before closing fd, so the lock is held during the child's whole attempt.
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_EQ(0, WEXITSTATUS(status));
  close(fd);
  EXPECT_FALSE(ReadCursorHotSpot((resources_ + "/cur/99.cur").c_str(), &x, &y));
}

TEST(GuiImageTest, FileTypeIconIsTheFilesPictureOrTheExtensionsIcon) {
  const std::string png = TempPath("photo.png");
  // 10 x 6 cannot be mistaken for the 32 x 32 icon, so the size alone tells which way was taken.
  ASSERT_EQ(0, RunTool({"convert", "-size", "10x6", "xc:rgb(1,2,3)", png}));
  LGuiImage own = LGuiImage::FileTypeIcon(png.c_str());
  EXPECT_EQ((gfx::Size{10, 6}), own.Size());
  LGuiImage missing = LGuiImage::FileTypeIcon(TempPath("gone.wav").c_str());
  ASSERT_FALSE(missing.IsEmpty());
  EXPECT_EQ((gfx::Size{32, 32}), missing.Size());
  // Not a picture: the icon of its extension, the same as for a missing file.
  const std::string text = TempPath("notes.wav");
  // An empty file exists but holds no picture, so it passes the stat check and then fails to load.
  ASSERT_EQ(0, RunTool({"touch", text}));
  LGuiImage document = LGuiImage::FileTypeIcon(text.c_str());
  // Every third pixel in both directions: 11 x 11 = 121 points.
  for (int y = 0; y < 32; y += 3)
    for (int x = 0; x < 32; x += 3)
      ASSERT_EQ(missing.image->PixelAt(x, y), document.image->PixelAt(x, y));
}

TEST(GuiImageTest, TwoPicturesDrawTheHighResolutionOneWhereItFits) {
  auto standard = std::make_shared<gfx::Image>(gfx::Image::Create(4, 4));
  auto high = std::make_shared<gfx::Image>(gfx::Image::Create(8, 8));
  {
    // Red for the standard picture and blue for the larger one, so a pixel's colour tells which
    // was drawn. The canvases end with the block, before the pictures are used.
    gfx::Canvas a(*standard);
    a.SetFillColor(gfx::Color{1, 0, 0, 1});
    a.FillRect(gfx::Rect(0, 0, 4, 4));
    gfx::Canvas b(*high);
    b.SetFillColor(gfx::Color{0, 0, 1, 1});
    b.FillRect(gfx::Rect(0, 0, 8, 8));
  }
  const LGuiImage image = LGuiImage::FromCGImage(standard, high);
  gfx::Image target = gfx::Image::Create(20, 10);
  gfx::Canvas canvas(target);
  image.DrawAt(canvas, 0, 0);                // 4 device pixels: the standard one
  image.DrawStretched(canvas, 10, 0, 8, 8);  // 8: the high-resolution one
  EXPECT_EQ((gfx::Rgba8{255, 0, 0, 255}), target.PixelAt(2, 2));
  EXPECT_EQ((gfx::Rgba8{0, 0, 255, 255}), target.PixelAt(14, 4));
  // Rows 6 to 9 of this corner are still transparent, so half opacity leaves an alpha of 0.5 *
  // 255, rounded to 128.
  image.DrawInRect(canvas, gfx::Rect(0, 6, 4, 4), gfx::Rect(), 0.5);
  EXPECT_EQ(128, target.PixelAt(2, 8).a);
}

TEST(GuiImageTest, DrawImageScaledStretchesThePartOrTheWholeImage) {
  // Two pixels side by side, red on the left and blue on the right.
  auto picture = std::make_shared<gfx::Image>(gfx::Image::Create(2, 1));
  {
    gfx::Canvas paint(*picture);
    paint.SetFillColor(gfx::Color{1, 0, 0, 1});
    paint.FillRect(gfx::Rect(0, 0, 1, 1));
    paint.SetFillColor(gfx::Color{0, 0, 1, 1});
    paint.FillRect(gfx::Rect(1, 0, 1, 1));
  }
  const LGuiImage image = LGuiImage::FromCGImage(picture);
  gfx::Image target = gfx::Image::Create(20, 6);
  gfx::Canvas canvas(target);
  LPaintContext context;
  context.cg = &canvas;
  DrawImageScaled(image, context, 0, 0, 6, 6, 1, 0, 1, 1);  // the blue pixel alone
  DrawImageScaled(image, context, 10, 0, 8, 6, 0, 0, 2, 1);
  const gfx::Rgba8 red{255, 0, 0, 255};
  const gfx::Rgba8 blue{0, 0, 255, 255};
  // Opposite corners of the 6 x 6 target are both blue, so no red came in from the neighbouring
  // source pixel.
  EXPECT_EQ(blue, target.PixelAt(0, 0));
  EXPECT_EQ(blue, target.PixelAt(5, 5));
  // Each source pixel covers 4 columns of the 8. Only the outermost columns, 10 and 17, are read,
  // away from the middle where the colours could blend.
  EXPECT_EQ(red, target.PixelAt(10, 3));
  EXPECT_EQ(blue, target.PixelAt(17, 3));
}

}  // namespace
