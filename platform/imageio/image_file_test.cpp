/*
 * Tests loading of picture files end to end, using files made on the spot by ImageMagick and
 * icotool. The table from Cases drives two tests: one loads each file whole and checks size and
 * colours, the other cuts the same files short and expects no image. A third test builds icons
 * holding two sizes to check the choice of picture and its transparency. The command-line tools
 * must be installed for the tests to pass.
 */
#include "platform/imageio/image_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::ReadFileBytes;
using tarvel::test::RunTool;
using tarvel::test::TempPath;
using tarvel::test::WriteFileBytes;

// A 40 x 30 picture: a square of green in the top-left corner on a red ground.
constexpr int kWidth = 40, kHeight = 30;
constexpr gfx::Rgba8 kGround{200, 40, 90, 255};
constexpr gfx::Rgba8 kSquare{20, 200, 60, 255};

struct Case {
  const char* file;
  std::vector<std::string> options;
  int tolerance;           // colour error the format's coding allows; -1: grey
  const char* coder = "";  // ImageMagick's output coder, a prefix of the file name
};

// Draws the picture and writes it with the case's options, returning its path. The options follow
// the drawing commands so that they act on the finished picture. A coder such as "BMP3:" goes in
// front of the path to force that variant, as the .bmp extension alone would not.
std::string MakePicture(const Case& c) {
  const std::string path = TempPath(c.file);
  std::vector<std::string> argv = {"convert", "-size",          "40x30", "xc:rgb(200,40,90)",
                                   "-fill",   "rgb(20,200,60)", "-draw", "rectangle 0,0 9,9"};
  argv.insert(argv.end(), c.options.begin(), c.options.end());
  argv.push_back(c.coder + path);
  EXPECT_EQ(0, RunTool(argv)) << c.file;
  return path;
}

// Colours may differ by the tolerance, but alpha must match exactly, even for lossy formats.
void ExpectNear(gfx::Rgba8 expected, gfx::Rgba8 got, int tolerance, const std::string& what) {
  EXPECT_NEAR(expected.r, got.r, tolerance) << what;
  EXPECT_NEAR(expected.g, got.g, tolerance) << what;
  EXPECT_NEAR(expected.b, got.b, tolerance) << what;
  EXPECT_EQ(expected.a, got.a) << what;
}

// Built on first use and shared by the tests that loop over it.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"a.jpg", {"-quality", "95"}, 12},
      {"grey.jpg", {"-colorspace", "Gray"}, -1},
      {"a.tif", {}, 0},
      {"lzw.tif", {"-compress", "LZW"}, 0},
      {"b24.bmp", {"-type", "TrueColor"}, 0},
      {"b8.bmp", {"-type", "Palette"}, 0},
      {"b32.bmp", {"-type", "TrueColorAlpha"}, 0},
      {"v3.bmp", {"-type", "TrueColor"}, 0, "BMP3:"},
      {"os2.bmp", {"-type", "TrueColor"}, 0, "BMP2:"},
      {"a.ico", {}, 0},
      {"png.png", {}, 0},
  };
  return cases;
}

TEST(ImageFileTest, PicturesMadeByImageMagickLoadWithTheirSizeAndPixels) {
  for (const Case& c : Cases()) {
    const std::string path = MakePicture(c);
    const gfx::Image image = imageio::LoadImageFile(path);
    ASSERT_FALSE(image.IsEmpty()) << c.file;
    EXPECT_EQ(kWidth, image.Width()) << c.file;
    EXPECT_EQ(kHeight, image.Height()) << c.file;
    if (c.tolerance < 0) {  // grey: equal channels
      // The square covers 0 to 9 both ways, so (30, 20) is well inside the ground. Greying changes
      // the colour itself, so only the equality of the channels is checked.
      const gfx::Rgba8 p = image.PixelAt(30, 20);
      EXPECT_TRUE(p.r == p.g && p.g == p.b) << c.file;
      continue;
    }
    // Sampling inside each area, away from the edge at 9 and 10, keeps JPEG ringing out of the
    // comparison.
    ExpectNear(kSquare, image.PixelAt(2, 2), c.tolerance, std::string(c.file) + " square");
    ExpectNear(kGround, image.PixelAt(30, 20), c.tolerance, std::string(c.file) + " ground");
  }
}

TEST(ImageFileTest, TruncatedOrUnknownFilesGiveNoImage) {
  for (const Case& c : Cases()) {
    const std::string path = MakePicture(c);
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    ASSERT_GT(bytes.size(), 100u) << c.file;
    // With more than 100 bytes, at least 67 remain. The signature therefore survives, and it is
    // the decoder, not the sniffing, that has to refuse the file.
    bytes.resize(bytes.size() * 2 / 3);
    const std::string cut = TempPath(std::string("cut-") + c.file);
    ASSERT_TRUE(WriteFileBytes(cut, bytes));
    EXPECT_TRUE(imageio::LoadImageFile(cut).IsEmpty()) << c.file;
  }
  const std::string text = TempPath("note.icns");
  // A bare icns header: the magic, then the big-endian total length of 8. It matches none of the
  // known signatures.
  ASSERT_TRUE(WriteFileBytes(text, std::vector<uint8_t>{'i', 'c', 'n', 's', 0, 0, 0, 8}));
  EXPECT_TRUE(imageio::LoadImageFile(text).IsEmpty());
  EXPECT_TRUE(imageio::LoadImageFile(TempPath("missing.png")).IsEmpty());
}

TEST(ImageFileTest, IconWithTransparencyKeepsItAndPicksTheLargestPicture) {
  const std::string png = TempPath("dot.png");
  ASSERT_EQ(0, RunTool({"convert", "-size", "32x32", "xc:none", "-fill", "rgb(0,0,255)", "-draw",
                        "rectangle 8,8 23,23", png}));
  const std::string small = TempPath("small.png");
  // The small picture goes first into the icon, so a reader that just took the first entry would
  // fail the width check.
  ASSERT_EQ(0, RunTool({"convert", png, "-resize", "16x16", small}));
  // Runs once with the large picture stored as a bitmap and once, through -r, as raw PNG, to cover
  // both ways out of DecodeIcon.
  for (const bool raw : {false, true}) {
    const std::string ico = TempPath(raw ? "raw.ico" : "dib.ico");
    std::vector<std::string> argv = {"icotool", "-c", "-o", ico, small};
    if (raw)
      argv.insert(argv.end(), {"-r", png});
    else
      argv.push_back(png);
    ASSERT_EQ(0, RunTool(argv));
    const gfx::Image image = imageio::LoadImageFile(ico);
    ASSERT_EQ(32, image.Width()) << raw;
    EXPECT_EQ(0, image.PixelAt(2, 2).a) << raw;
    EXPECT_EQ((gfx::Rgba8{0, 0, 255, 255}), image.PixelAt(16, 16)) << raw;
  }
}

}  // namespace
