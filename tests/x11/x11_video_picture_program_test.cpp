// The picture of a video dictation as the program itself draws it: the built `tarvel` starts on an
// ffmpeg-made clip on the test's X server, a real click selects its row, and the video pane is read
// from screenshots: an anamorphic clip shows at its display shape, HD colour bars show their
// colours.
#include "tests/x11/x11_colour_clip.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui/commands/message_handlers.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/setup_wizard_for_testing.h"

namespace {

using tarvel::test::FindVisibleWindow;
using tarvel::test::RecordOf;
using tarvel::test::RunLoopFor;
using tarvel::test::RunLoopUntil;
using tarvel::test::SaveScreenshot;
using tarvel::test::TempPath;
using tarvel::test::WindowGeometry;

constexpr int kPictureProgramWaitMs = 120000;  // a sanitizer build starting on a busy machine

// Ends the started program when the test ends, however it ends.
struct PictureProgramStopper {
  pid_t pid = 0;
  ~PictureProgramStopper() {
    if (pid <= 0)
      return;
    kill(pid, SIGTERM);
    (void)tarvel::test::WaitForProgramExit(pid, kPictureProgramWaitMs);
  }
};

// Starts the program on `clip`, waits until it is listed as a video dictation and selects its row
// with a real click; `program` is the main window.
void StartOnClip(const std::string& clip, PictureProgramStopper* stopper, WindowGeometry* program) {
  LCommandHandlerList::Install();
  tarvel::test::SetUpStoreFoldersForTesting();
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  setenv("TARVEL_VIRTUAL_AUDIO_WAV", TempPath("heard.wav").c_str(), 1);
  tarvel::test::SkipSetupWizardForTesting();
  stopper->pid = tarvel::test::StartProgram({TARVEL_PROGRAM_PATH, clip});
  ASSERT_GT(stopper->pid, 0);
  ASSERT_TRUE(
      RunLoopUntil([&] { return FindVisibleWindow("Tarvel", program); }, kPictureProgramWaitMs));
  const tarvel::test::Places places = tarvel::test::MeasurePlaces(*program);
  ASSERT_TRUE(
      RunLoopUntil([&] { return RecordOf(clip, "loadcomplete=true"); }, kPictureProgramWaitMs))
      << "the clip is listed as a dictation";
  ASSERT_TRUE(RecordOf(clip, "mediatype=1")) << "as a video";
  RunLoopFor(1000);
  ASSERT_TRUE(FindVisibleWindow("Tarvel", program));
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(program->x + places.firstRow.x,
                                             program->y + places.firstRow.y));
  EXPECT_TRUE(RunLoopUntil(tarvel::test::ARowShowsSelected, kPictureProgramWaitMs));
}

// The box of the pixels of colour {r, g, b} (within 8) inside `window` on a screenshot taken now;
// false when fewer than 400 show.
struct PixelBox {
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};
bool BoxOfColour(const WindowGeometry& window, const std::vector<int>& rgb, PixelBox* box) {
  const tarvel::test::Screenshot shot = tarvel::test::TakeScreenshot();
  if (shot.Empty())
    return false;
  PixelBox found;
  int count = 0;
  for (int y = std::max(window.y, 0); y < window.y + window.height && y < shot.height; ++y) {
    for (int x = std::max(window.x, 0); x < window.x + window.width && x < shot.width; ++x) {
      const unsigned char* pixel = &shot.rgb[(static_cast<size_t>(y) * shot.width + x) * 3];
      if (std::abs(pixel[0] - rgb[0]) <= 8 && std::abs(pixel[1] - rgb[1]) <= 8 &&
          std::abs(pixel[2] - rgb[2]) <= 8) {
        found.left = std::min(found.left, x);
        found.right = std::max(found.right, x);
        found.top = std::min(found.top, y);
        found.bottom = std::max(found.bottom, y);
        ++count;
      }
    }
  }
  *box = found;
  return count >= 400;
}

// A solid orange clip with a tone whose stored frame is `size` with pixel aspect `aspect`, encoded
// with `codec` into `name`.
std::string MakeAnamorphicClip(const std::string& name,
                               const std::string& size,
                               const std::string& aspect,
                               const std::vector<std::string>& codec) {
  const std::string clip = TempPath(name);
  std::vector<std::string> args = {
      "-f",  "lavfi",           "-i", "color=c=0xFF8000:s=" + size + ":r=25:d=4",
      "-f",  "lavfi",           "-i", "sine=frequency=1000:duration=4",
      "-vf", "setsar=" + aspect};
  args.insert(args.end(), codec.begin(), codec.end());
  args.insert(args.end(), {"-shortest", clip});
  EXPECT_TRUE(tarvel::test::RunFfmpeg(args));
  return clip;
}

void ExpectDrawnShape(const std::string& clip, double displayAspect, const char* screenshot) {
  PictureProgramStopper stopper;
  WindowGeometry program;
  ASSERT_NO_FATAL_FAILURE(StartOnClip(clip, &stopper, &program));
  PixelBox box;
  ASSERT_TRUE(RunLoopUntil(
      [&] {
        return BoxOfColour(program, {255, 128, 0}, &box);
      },
      kPictureProgramWaitMs))
      << "the pane shows the clip";
  // The first paint may catch the pane while it is laid out: the shape is read once it stands.
  PixelBox again;
  ASSERT_TRUE(RunLoopUntil(
      [&] {
        RunLoopFor(500);
        const bool same = BoxOfColour(program, {255, 128, 0}, &again) &&
                          again.Width() == box.Width() && again.Height() == box.Height();
        box = again;
        return same;
      },
      kPictureProgramWaitMs));
  SaveScreenshot(screenshot);
  const double drawn = double(box.Width()) / box.Height();
  EXPECT_NEAR(drawn / displayAspect, 1.0, 0.02)
      << "drawn " << box.Width() << " x " << box.Height() << " for " << displayAspect;
}

TEST(X11VideoPictureProgramTest, AnamorphicClipsAreDrawnAtTheirDisplayShape) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  // 480 x 360 stored with pixels 4:3 wide: 16:9 on the screen.
  const std::string mkv = MakeAnamorphicClip(
      "wide.mkv", "480x360", "4/3", {"-c:v", "libvpx-vp9", "-b:v", "200k", "-c:a", "libopus"});
  ExpectDrawnShape(mkv, 16.0 / 9.0, "anamorphic-mkv.png");
}

TEST(X11VideoPictureProgramTest, PalMpegIsDrawnAtFourByThree) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  // 720 x 576 with pixels 16:15 wide: 4:3 on the screen.
  const std::string mpg =
      MakeAnamorphicClip("pal.mpg", "720x576", "16/15", {"-c:v", "mpeg2video", "-c:a", "mp2"});
  ExpectDrawnShape(mpg, 4.0 / 3.0, "anamorphic-mpg.png");
}

TEST(X11VideoPictureProgramTest, HdColourBarsShowTheirColours) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  // Pure red, green and blue bars of a 1280 x 720 picture written with the BT.709 matrix, as HD
  // cameras and encoders write it, and tagged so.
  std::string graph;
  const char* colours[] = {"red", "0x00FF00", "blue"};
  for (int i = 0; i < 3; ++i)
    graph += std::string("color=c=") + colours[i] + ":s=" + (i < 2 ? "428" : "424") +
             "x720:r=25:d=4,format=gbrp[b" + std::to_string(i) + "];";
  graph +=
      "[b0][b1][b2]hstack=inputs=3,scale=out_color_matrix=bt709:out_range=tv,format=yuv420p[v]";
  const std::string clip = TempPath("bars.mp4");
  ASSERT_TRUE(tarvel::test::RunFfmpeg({"-filter_complex",
                                       graph,
                                       "-f",
                                       "lavfi",
                                       "-i",
                                       "sine=frequency=1000:duration=4",
                                       "-map",
                                       "[v]",
                                       "-map",
                                       "0:a",
                                       "-c:v",
                                       "libx264",
                                       "-qp",
                                       "0",
                                       "-colorspace",
                                       "bt709",
                                       "-color_primaries",
                                       "bt709",
                                       "-color_trc",
                                       "bt709",
                                       "-c:a",
                                       "aac",
                                       "-shortest",
                                       clip}));
  PictureProgramStopper stopper;
  WindowGeometry program;
  ASSERT_NO_FATAL_FAILURE(StartOnClip(clip, &stopper, &program));
  // The bars are found by their hue; each bar's middle is read against its pure colour.
  const std::vector<int> pure[3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  auto barMiddle = [&](int bar, std::vector<int>* shown) {
    const tarvel::test::Screenshot shot = tarvel::test::TakeScreenshot();
    if (shot.Empty())
      return false;
    long sumX = 0, sumY = 0, count = 0;
    for (int y = std::max(program.y, 0); y < program.y + program.height && y < shot.height; ++y) {
      for (int x = std::max(program.x, 0); x < program.x + program.width && x < shot.width; ++x) {
        const std::vector<int> pixel = shot.At(x, y);
        const int strongest = int(std::max_element(pixel.begin(), pixel.end()) - pixel.begin());
        int others = 0;
        for (int i = 0; i < 3; ++i)
          others = i == strongest ? others : std::max(others, pixel[size_t(i)]);
        if (strongest == bar && pixel[size_t(bar)] > 200 && others < 60) {
          sumX += x;
          sumY += y;
          ++count;
        }
      }
    }
    if (count < 400)
      return false;
    *shown = shot.At(int(sumX / count), int(sumY / count));
    return true;
  };
  std::vector<int> shown;
  ASSERT_TRUE(RunLoopUntil([&] { return barMiddle(0, &shown); }, kPictureProgramWaitMs))
      << "the pane shows the red bar";
  RunLoopFor(1000);
  SaveScreenshot("hd-bars.png");
  for (int bar = 0; bar < 3; ++bar) {
    ASSERT_TRUE(barMiddle(bar, &shown)) << "bar " << bar;
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(shown[size_t(i)], pure[bar][size_t(i)], 3) << "bar " << bar << " channel " << i;
  }
}

}  // namespace

namespace {

TEST(X11VideoPictureProgramTest, SoundAloneInAVideoFilePlaysAsASoundDictation) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  const std::string voice = TempPath("voice.mp4");
  ASSERT_TRUE(tarvel::test::RunFfmpeg(
      {"-f", "lavfi", "-i", "sine=frequency=1000:duration=20", "-c:a", "aac", voice}));
  LCommandHandlerList::Install();
  tarvel::test::SetUpStoreFoldersForTesting();
  const std::string capture = TempPath("heard.wav");
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  setenv("TARVEL_VIRTUAL_AUDIO_WAV", capture.c_str(), 1);
  tarvel::test::SkipSetupWizardForTesting();
  PictureProgramStopper stopper;
  stopper.pid = tarvel::test::StartProgram({TARVEL_PROGRAM_PATH, voice});
  ASSERT_GT(stopper.pid, 0);
  WindowGeometry program;
  ASSERT_TRUE(
      RunLoopUntil([&] { return FindVisibleWindow("Tarvel", &program); }, kPictureProgramWaitMs));
  const tarvel::test::Places places = tarvel::test::MeasurePlaces(program);
  ASSERT_TRUE(
      RunLoopUntil([&] { return RecordOf(voice, "loadcomplete=true"); }, kPictureProgramWaitMs))
      << "the file is listed as a dictation";
  EXPECT_TRUE(RecordOf(voice, "mediatype=0")) << "of sound";
  RunLoopFor(1000);
  ASSERT_TRUE(FindVisibleWindow("Tarvel", &program));
  ASSERT_TRUE(
      tarvel::test::ClickAtRootPixel(program.x + places.firstRow.x, program.y + places.firstRow.y));
  EXPECT_TRUE(RunLoopUntil(tarvel::test::ARowShowsSelected, kPictureProgramWaitMs));
  RunLoopFor(1000);
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(program.x + places.play.x, program.y + places.play.y));
  EXPECT_TRUE(RunLoopUntil([&] { return tarvel::test::LoudestCaptured(capture) > 0.1; },
                           kPictureProgramWaitMs))
      << "the tone reaches the sound device";
}

}  // namespace
