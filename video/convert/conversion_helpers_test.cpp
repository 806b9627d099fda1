// The pieces of a conversion that need no media file: output names, extensions, the position
// text and the export source's geometry.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "image/format/pixel_formats.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"
#include "video/convert/container_extension.h"
#include "video/convert/unique_file_name.h"
#include "video/convert/video_conversion.h"
#include "video/filters/frame_sources_for_testing.h"

namespace {

using tarvel::test::TempPath;

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

TEST(GetContainerExtension, NamesTheOutputOfEachContainer) {
  // The ids are written as numbers and not by their constants, so a constant that changes its
  // value fails here. The variant matters for container 1 alone.
  struct Case {
    uint32_t container;
    uint8_t asfVariant;
    const char* extension;
  } cases[] = {
      {0xffffffff, 0, ""}, {1, 1, ".asf"},   {1, 0, ".wmv"},  {1, 2, ".wmv"},   {0, 0, ".avi"},
      {7, 0, ".avi"},      {8, 0, ".avi"},   {14, 0, ".avi"}, {23, 0, ".avi"},  {2, 0, ".mpg"},
      {3, 0, ".3gp"},      {4, 0, ".mp4"},   {5, 0, ".mov"},  {6, 0, ".flv"},   {9, 0, ".swf"},
      {10, 0, ".rm"},      {11, 0, ".gif"},  {12, 0, ".dv"},  {13, 0, ".m2ts"}, {15, 0, ".mkv"},
      {16, 0, ".ogv"},     {17, 0, ".webm"}, {18, 0, ".m4v"}, {19, 0, ".divx"}, {20, 0, ".xvid"},
      {21, 0, ".amv"},     {22, 0, ".apng"},
  };
  for (const Case& c : cases) {
    ExportSettings settings;
    settings.containerId = c.container;
    settings.asfVariant = c.asfVariant;
    EXPECT_STREQ(GetContainerExtension(settings), c.extension) << c.container;
  }
}

// The path is both input and result. The first call keeps "clip.gif" and creates it, so the second
// finds that name taken and moves on to "clip 1.gif".
TEST(MakeUniqueFileName, NumbersTheTitleUntilANameIsFreeAndCreatesIt) {
  const std::string first = TempPath("clip.gif");
  char path[kPathSize];
  snprintf(path, sizeof path, "%s", first.c_str());
  ASSERT_TRUE(MakeUniqueFileName(path));
  EXPECT_EQ(std::string(path), first);
  EXPECT_TRUE(Exists(first));  // reserved at once
  ASSERT_TRUE(MakeUniqueFileName(path));
  EXPECT_EQ(std::string(path), TempPath("clip 1.gif"));
  // Put back to the first name, since the path now holds "clip 1.gif" and the next call would
  // number that title instead.
  snprintf(path, sizeof path, "%s", first.c_str());
  ASSERT_TRUE(MakeUniqueFileName(path));
  EXPECT_EQ(std::string(path), TempPath("clip 2.gif"));
}

// Finding a free name and creating its file must be one step. If they were two, threads starting
// together could all see the same name as free.
TEST(MakeUniqueFileName, ConversionsStartedTogetherGetNamesOfTheirOwn) {
  const std::string name = TempPath("together.mp4");
  constexpr int kThreads = 8;
  std::vector<std::string> names(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // The index is captured by value because the loop goes on changing it. Each thread writes only
    // its own element of the presized vector, so no lock is needed.
    threads.emplace_back([&, i] {
      char path[kPathSize];
      snprintf(path, sizeof path, "%s", name.c_str());
      if (MakeUniqueFileName(path))
        names[i] = path;
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  const std::set<std::string> distinct(names.begin(), names.end());
  EXPECT_EQ(distinct.size(), size_t(kThreads));
  // A failed call leaves its name empty, and a single empty name would still count as distinct, so
  // it is ruled out separately.
  EXPECT_EQ(distinct.count(""), 0u);
}

TEST(MakeUniqueFileName, ANameThatWouldNotFitIsRefusedNotCut) {
  // A title of 255 bytes with its folder and extension passes the 260-byte limit.
  const std::string input = "/media/" + std::string(255, 'v') + ".mov";
  char out[kPathSize];
  EXPECT_FALSE(MakeConversionOutputPath(out, TempPath("").c_str(), input.c_str(), ".gif"));

  // A name that fits only without its number is not cut to make the number fit.
  const std::string folder = TempPath("");
  // The 4 is the length of ".mp4": folder, title and extension together come to exactly
  // kPathMaxChars.
  const std::string title(kPathMaxChars - folder.size() - 4, 't');
  char path[kPathSize];
  ASSERT_TRUE(
      MakeConversionOutputPath(path, folder.c_str(), ("/in/" + title + ".avi").c_str(), ".mp4"));
  ASSERT_TRUE(MakeUniqueFileName(path));
  // The name is now taken, and " 1" would make it two characters too long, so the call has to
  // fail.
  EXPECT_FALSE(MakeUniqueFileName(path));
  EXPECT_FALSE(Exists(folder + title + " 1.mp4"));
}

TEST(ReportVideoPosition, ShowsTheLabelTwoBlanksAndTheTimeWithTheFraction) {
  // The first position is 3600000 + 2 * 60000 + 3 * 1000 + 4 ms, hence 01:02:03.004. A total of 0
  // gives the fraction 0 instead of a division by zero, and a position past the end is held at 1.0
  // while its text still shows the true time.
  struct Case {
    int64_t positionMs;
    int64_t totalMs;
    const char* text;
    double fraction;
  } cases[] = {
      {3723004, 0, "Video position:  01:02:03.004", 0.0},
      {500, 1000, "Video position:  00:00:00.500", 0.5},
      {2000, 1000, "Video position:  00:00:02.000", 1.0},
  };
  for (const Case& c : cases) {
    RecordingWaitForTesting wait;
    EXPECT_DOUBLE_EQ(ReportVideoPosition(&wait, c.positionMs, c.totalMs, false), c.fraction);
    EXPECT_NE(wait.log.find(std::string("status1:") + c.text + ";"), std::string::npos) << wait.log;
    EXPECT_NE(wait.log.find("progress:"), std::string::npos) << wait.log;
  }
  RecordingWaitForTesting indeterminate;
  (void)ReportVideoPosition(&indeterminate, 10, 100, true);
  // With the last argument true, no progress value may be reported.
  EXPECT_EQ(indeterminate.log.find("progress:"), std::string::npos) << indeterminate.log;
}

void PaintWhite(LImageBuffer& image, int) {
  // White, so that a picture reaching the corner can be told from the canvas around it.
  ASSERT_EQ(image.Fill(nullptr, 0xffffffffu), ImageResult::kDone);
}

// Pixels of 64:45 make 720 stored columns 1024 square ones, and 1024x576 is 16:9 like the target,
// so the picture fills it. With the stored shape kept, 900 of 1280 columns are used, which leaves
// 190 of canvas on each side and so a corner without picture.
TEST(MakeForExport, WidePalPixelsFillASquarePixelTargetOfTheSameShape) {
  struct Case {
    uint8_t flags;
    bool cornerPainted;  // the picture reaches the corner; else the canvas shows there
  } cases[] = {
      {0, true},
      // Storage shape kept (5:4): fitted to 900x720 in the middle of the canvas.
      {LVideoSource::kExportKeepPixelAspect, false},
  };
  for (const Case& c : cases) {
    const LVideoSource pal = LVideoSource::Make<tarvel::test::SyntheticFrames>(
        kImageFormatBgra32, 720, 576, 2, PaintWhite);
    // Set before MakeForExport, which decides on the scaling from the source's format as it is at
    // that call.
    pal.Get()->SetPixelAspect(LRational{64, 45});
    const LImageFormat target = LImageFormat::Make(kImageFormatBgra32, 1280, 720);
    LVideoSource prepared = LVideoSource::MakeForExport(pal, target, c.flags);
    ASSERT_FALSE(prepared.HasError());
    VideoFrame frame;
    ASSERT_TRUE(prepared.ReadFrame(nullptr, &frame, tarvel::test::kNoLimit));
    EXPECT_EQ(frame.image.GetFormat().width, 1280);
    EXPECT_EQ(frame.image.GetFormat().height, 720);
    // White is 255; the limit of 200 leaves room for small changes from scaling.
    const uint8_t corner = tarvel::test::PlaneByte(frame.image, ImagePlane::kMain, 0, 0);
    EXPECT_EQ(corner > 200, c.cornerPainted) << int(c.flags) << " " << int(corner);
  }
  LVideoSource none;
  // A source in error has no format to read, so the result must be in error as well.
  EXPECT_TRUE(LVideoSource::MakeForExport(none, LImageFormat::Make(kImageFormatBgra32, 8, 8), 0)
                  .HasError());
}

}  // namespace
