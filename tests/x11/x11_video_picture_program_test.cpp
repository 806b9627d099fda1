// The picture of a video dictation as the program itself draws it: the built `tarvel` starts on an
// ffmpeg-made clip on the test's X server, a real click selects its row, and the video pane is read
// from screenshots: an anamorphic clip shows at its display shape, HD colour bars show their
// colours, the end shows the last frame and a switch shows the new dictation's picture.
#include "tests/x11/x11_colour_clip.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui/commands/message_handlers.h"
#include "tests/support/build_paths.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"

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

// Starts the program on `file` with the virtual sound device writing to "heard.wav", and waits
// until the file is listed as a dictation; `program` is the main window, `places` its places.
void StartProgramOn(const std::string& file,
                    PictureProgramStopper* stopper,
                    WindowGeometry* program,
                    tarvel::test::Places* places) {
  LCommandHandlerList::Install();
  tarvel::test::SetUpStoreFoldersForTesting();
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  setenv("TARVEL_VIRTUAL_AUDIO_WAV", TempPath("heard.wav").c_str(), 1);
  tarvel::test::SkipSetupWizardForTesting();
  stopper->pid = tarvel::test::StartProgram({tarvel::test::ProgramPath(), file});
  ASSERT_GT(stopper->pid, 0);
  ASSERT_TRUE(
      RunLoopUntil([&] { return FindVisibleWindow("Tarvel", program); }, kPictureProgramWaitMs));
  *places = tarvel::test::MeasurePlaces(*program);
  ASSERT_TRUE(
      RunLoopUntil([&] { return RecordOf(file, "loadcomplete=true"); }, kPictureProgramWaitMs))
      << "the file is listed as a dictation";
}

// Starts the program on `clip`, waits until it is listed as a video dictation and selects its row
// with a real click; `program` is the main window.
void StartOnClip(const std::string& clip, PictureProgramStopper* stopper, WindowGeometry* program) {
  tarvel::test::Places places;
  ASSERT_NO_FATAL_FAILURE(StartProgramOn(clip, stopper, program, &places));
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

// A clip of three solid colours of the colour clip's table (`first` and the two after it), a
// second each, with a tone, in `name`'s container with `codec`.
std::string MakeThreeColours(const std::string& name,
                             int first,
                             const std::vector<std::string>& codec) {
  std::string graph;
  for (int i = 0; i < 3; ++i)
    graph += "color=c=" + tarvel::test::ColourName(first + i) + ":s=160x120:r=25:d=1[c" +
             std::to_string(i) + "];";
  graph += "[c0][c1][c2]concat=n=3:v=1:a=0,format=yuv420p[v]";
  const std::string clip = TempPath(name);
  std::vector<std::string> args = {"-filter_complex",
                                   graph,
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "sine=frequency=1000:duration=3",
                                   "-map",
                                   "[v]",
                                   "-map",
                                   "0:a"};
  args.insert(args.end(), codec.begin(), codec.end());
  args.insert(args.end(), {"-shortest", clip});
  EXPECT_TRUE(tarvel::test::RunFfmpeg(args));
  return clip;
}

// The clip colour the program's window shows once it stands for a second; -1 when none does.
int ShownStandingColour(const WindowGeometry& program) {
  int pixels = 0;
  int last = -2;
  int now = -1;
  const bool stands = RunLoopUntil(
      [&] {
        RunLoopFor(1000);
        now = tarvel::test::ShownColour(program, &pixels);
        const bool same = now >= 0 && now == last;
        last = now;
        return same;
      },
      kPictureProgramWaitMs);
  return stands ? now : -1;
}

// Go to End shows a clip's last frame, and selecting another dictation shows that one's picture,
// also where the one selected before stood at its end.
TEST(X11VideoPictureProgramTest, GoToEndShowsTheLastFrameAndASwitchShowsTheNewClip) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  // The VP9 clip's Opus sound starts before its picture, as an encoder's pre-skip makes it.
  const std::string mkv = MakeThreeColours(
      "vp9 colours.mkv", 0, {"-c:v", "libvpx-vp9", "-b:v", "200k", "-c:a", "libopus"});
  const std::string avi = MakeThreeColours("mpeg4 colours.avi", 3,
                                           {"-c:v", "mpeg4", "-q:v", "2", "-c:a", "libmp3lame"});
  PictureProgramStopper stopper;
  WindowGeometry program;
  tarvel::test::Places places;
  ASSERT_NO_FATAL_FAILURE(StartProgramOn(mkv, &stopper, &program, &places));
  // A second start hands the other clip to the running program.
  ASSERT_EQ(0, tarvel::test::RunProgram({tarvel::test::ProgramPath(), avi}, kPictureProgramWaitMs)
                   .exitStatus);
  ASSERT_TRUE(
      RunLoopUntil([&] { return RecordOf(avi, "loadcomplete=true"); }, kPictureProgramWaitMs));
  RunLoopFor(1000);
  ASSERT_TRUE(FindVisibleWindow("Tarvel", &program));
  auto select = [&](const gfx::Point& row) {
    ASSERT_TRUE(tarvel::test::ClickAtRootPixel(program.x + row.x, program.y + row.y));
  };
  // Which row holds which clip shows in the pane: the first colour of its clip.
  ASSERT_NO_FATAL_FAILURE(select(places.firstRow));
  const int firstShown = ShownStandingColour(program);
  ASSERT_TRUE(firstShown == 0 || firstShown == 3) << tarvel::test::ColourName(firstShown);
  const gfx::Point mkvRow = firstShown == 0 ? places.firstRow : places.secondRow;
  const gfx::Point aviRow = firstShown == 0 ? places.secondRow : places.firstRow;

  auto goToEnd = [&] {
    ASSERT_TRUE(
        tarvel::test::ClickAtRootPixel(program.x + places.toEnd.x, program.y + places.toEnd.y));
  };
  ASSERT_NO_FATAL_FAILURE(select(mkvRow));
  ASSERT_NO_FATAL_FAILURE(goToEnd());
  EXPECT_EQ(ShownStandingColour(program), 2) << "the MKV's last frame";
  SaveScreenshot("mkv-at-end.png");
  ASSERT_NO_FATAL_FAILURE(select(aviRow));
  const int aviShown = ShownStandingColour(program);
  EXPECT_TRUE(aviShown >= 3 && aviShown <= 5)
      << "a frame of the AVI, not " << tarvel::test::ColourName(aviShown);
  ASSERT_NO_FATAL_FAILURE(goToEnd());
  EXPECT_EQ(ShownStandingColour(program), 5) << "the AVI's last frame";
  // Back on the MKV, which stands at its end.
  ASSERT_NO_FATAL_FAILURE(select(mkvRow));
  const int mkvShown = ShownStandingColour(program);
  EXPECT_TRUE(mkvShown >= 0 && mkvShown <= 2)
      << "a frame of the MKV, not " << tarvel::test::ColourName(mkvShown);
}

// Starts the program on `file`, which is to be listed as a sound dictation, selects it with a real
// click and plays it: its tone reaches the sound device.
void PlaysAsASoundDictation(const std::string& file) {
  PictureProgramStopper stopper;
  WindowGeometry program;
  tarvel::test::Places places;
  ASSERT_NO_FATAL_FAILURE(StartProgramOn(file, &stopper, &program, &places));
  EXPECT_TRUE(RecordOf(file, "mediatype=0")) << "of sound";
  RunLoopFor(1000);
  ASSERT_TRUE(FindVisibleWindow("Tarvel", &program));
  ASSERT_TRUE(
      tarvel::test::ClickAtRootPixel(program.x + places.firstRow.x, program.y + places.firstRow.y));
  EXPECT_TRUE(RunLoopUntil(tarvel::test::ARowShowsSelected, kPictureProgramWaitMs));
  RunLoopFor(1000);
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(program.x + places.play.x, program.y + places.play.y));
  EXPECT_TRUE(
      RunLoopUntil([&] { return tarvel::test::LoudestCaptured(TempPath("heard.wav")) > 0.1; },
                   kPictureProgramWaitMs))
      << "the tone reaches the sound device";
}

// The program's daily logs, joined: each message the main window is given is logged as it shows.
std::string ProgramLog() {
  return tarvel::test::RunProgram(
             {"find", tarvel::test::TempHome(), "-name", "*Log.txt", "-exec", "cat", "{}", "+"})
      .output;
}

TEST(X11VideoPictureProgramTest, SoundAloneInAVideoFilePlaysAsASoundDictation) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  const std::string voice = TempPath("voice.mp4");
  ASSERT_TRUE(tarvel::test::RunFfmpeg(
      {"-f", "lavfi", "-i", "sine=frequency=1000:duration=20", "-c:a", "aac", voice}));
  PlaysAsASoundDictation(voice);
}

// Pictures of more pixels than the program decodes (8200 x 4100 MJPEG) are not shown: the user is
// told why, once, and the sound beside them plays.
TEST(X11VideoPictureProgramTest, APictureTooLargeToDecodeIsToldAndItsSoundPlays) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  const std::string huge = TempPath("huge.mkv");
  ASSERT_TRUE(
      tarvel::test::RunFfmpeg({"-f", "lavfi", "-i", "color=size=8200x4100:rate=1:duration=20", "-f",
                               "lavfi", "-i", "sine=frequency=1000:duration=20", "-c:v", "mjpeg",
                               "-pix_fmt", "yuvj420p", "-c:a", "aac", "-shortest", huge}));
  PlaysAsASoundDictation(huge);
  const std::string told = "\"" + huge +
                           "\" is not shown: its pictures are 8200 x 4100 pixels, more than the "
                           "33554432 pixels Tarvel decodes.";
  const std::string log = ProgramLog();
  const size_t at = log.find(told);
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find(told, at + 1), std::string::npos) << "told once: " << log;
  EXPECT_EQ(log.find("Video file open failed."), std::string::npos) << log;
}

}  // namespace
