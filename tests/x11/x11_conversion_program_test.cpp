// A video that cannot be indexed, in the program itself: the built `tarvel` starts on the colour
// clip in an MPEG transport stream whose picture packets carry no times (the sound's keep
// theirs). Its load makes an indexed MP4 copy in the record's folder and keeps the record a video
// one; a real click on the list row shows the clip's picture from the copy, and Play sounds the
// tone while the picture moves on.
#include "tests/x11/x11_colour_clip.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gui/commands/message_handlers.h"
#include "tests/support/build_paths.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "video/open/video_frame_index_builder.h"

// Last: Xlib's macros would rename members of the application's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using tarvel::test::FindVisibleWindow;
using tarvel::test::RecordOf;
using tarvel::test::RunLoopFor;
using tarvel::test::RunLoopUntil;
using tarvel::test::TempPath;
using tarvel::test::WindowGeometry;

constexpr int kProgramWaitMs = 120000;  // a sanitizer build starting on a busy machine
constexpr size_t kTsPacket = 188;

// Clears the times of every picture packet of the transport stream at `path`: each video PES
// header keeps its length, its time flags are cleared and the time bytes become stuffing (0xFF).
// How many headers lost their times.
int DropPictureTimes(const std::string& path) {
  std::vector<uint8_t> data = tarvel::test::ReadFileBytes(path);
  int cleared = 0;
  for (size_t p = 0; p + kTsPacket <= data.size(); p += kTsPacket) {
    uint8_t* packet = &data[p];
    const bool unitStart = (packet[1] & 0x40) != 0;
    const int adaptation = (packet[3] >> 4) & 3;
    if (packet[0] != 0x47 || !unitStart || !(adaptation & 1))
      continue;
    size_t o = 4;
    if (adaptation & 2)
      o += 1 + packet[4];
    if (o + 19 > kTsPacket || packet[o] != 0 || packet[o + 1] != 0 || packet[o + 2] != 1 ||
        (packet[o + 3] & 0xF0) != 0xE0)
      continue;
    const int times = packet[o + 7] & 0xC0;
    if (times == 0)
      continue;
    packet[o + 7] &= 0x3F;
    for (size_t i = 0; i < (times == 0xC0 ? 10u : 5u); ++i)
      packet[o + 9 + i] = 0xFF;
    ++cleared;
  }
  EXPECT_TRUE(tarvel::test::WriteFileBytes(path, data));
  return cleared;
}

// Where the tone begins in the virtual device's capture at `path` (32-bit stereo frames after
// the 44-byte header, whose rate is in bytes 24 to 27): its byte offset and the rate; false before
// the tone.
bool FindToneStart(const std::string& path, size_t* offset, uint32_t* rate) {
  const std::vector<uint8_t> data = tarvel::test::ReadFileBytes(path);
  if (data.size() < 44)
    return false;
  memcpy(rate, &data[24], sizeof *rate);
  for (size_t at = 44; *rate > 0 && at + 8 <= data.size(); at += 8) {
    int32_t sample = 0;
    memcpy(&sample, &data[at], sizeof sample);
    if (std::abs(sample / 2147483648.0) > 0.1) {
      *offset = at;
      return true;
    }
  }
  return false;
}

// The clip colour of the root pixel at `at`, read from the deepest window there (in its own
// visual); -1 when it is none.
int ColourAt(Display* display, gfx::Point at) {
  Window window = DefaultRootWindow(display);
  int x = int(at.x), y = int(at.y);
  for (;;) {
    Window child = 0;
    int childX = 0, childY = 0;
    if (!XTranslateCoordinates(display, window, window, x, y, &childX, &childY, &child) || !child)
      break;
    XTranslateCoordinates(display, window, child, x, y, &childX, &childY, &child);
    window = child ? child : window;
    x = childX;
    y = childY;
    if (!child)
      break;
  }
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes))
    return -1;
  XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image)
    return -1;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  const Visual* visual = attributes.visual;
  const std::vector<int> rgb = {tarvel::test::MaskedChannel(pixel, visual->red_mask),
                                tarvel::test::MaskedChannel(pixel, visual->green_mask),
                                tarvel::test::MaskedChannel(pixel, visual->blue_mask)};
  for (int c = 0; c < tarvel::test::kColourCount; ++c)
    if (tarvel::test::IsColour(rgb, c))
      return c;
  return -1;
}

// The centre of the pixels of clip colour `c` in `shot` inside the window at `program`.
gfx::Point CentreOfColour(const tarvel::test::Screenshot& shot,
                          const WindowGeometry& program,
                          int c) {
  long sumX = 0, sumY = 0, count = 0;
  for (int y = std::max(program.y, 0); y < program.y + program.height && y < shot.height; ++y)
    for (int x = std::max(program.x, 0); x < program.x + program.width && x < shot.width; ++x)
      if (tarvel::test::ColourAt(shot, x, y) == c) {
        sumX += x;
        sumY += y;
        ++count;
      }
  return count ? gfx::Point{double(sumX / count), double(sumY / count)} : gfx::Point{-1, -1};
}

// Whether the program `pid` holds the file at `path` open.
bool HoldsOpen(pid_t pid, const std::string& path) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* folder = opendir(fds.c_str());
  if (!folder)
    return false;
  bool found = false;
  while (const dirent* entry = readdir(folder)) {
    char target[PATH_MAX];
    const ssize_t length = readlink((fds + "/" + entry->d_name).c_str(), target, sizeof target - 1);
    if (length > 0 && std::string(target, size_t(length)) == path)
      found = true;
  }
  closedir(folder);
  return found;
}

TEST(X11ConversionProgramTest, AVideoThatCannotBeIndexedPlaysFromItsCopyInStepWithItsSound) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  LCommandHandlerList::Install();
  tarvel::test::SetUpStoreFoldersForTesting();
  const std::string clip = tarvel::test::MakeColourClip("clip.ts");
  ASSERT_GT(DropPictureTimes(clip), 0);
  VideoFrameIndex index;
  ASSERT_EQ(BuildVideoFrameIndex(nullptr, clip.c_str(), &index), FrameIndexResult::kFailed)
      << "the clip cannot be indexed";
  const std::string capture = TempPath("heard.wav");
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  setenv("TARVEL_VIRTUAL_AUDIO_WAV", capture.c_str(), 1);
  tarvel::test::SkipSetupWizardForTesting();
  const pid_t running = tarvel::test::StartProgram({tarvel::test::ProgramPath(), clip});
  ASSERT_GT(running, 0);
  struct Stopper {
    pid_t pid;
    ~Stopper() {
      kill(pid, SIGTERM);
      (void)tarvel::test::WaitForProgramExit(pid, kProgramWaitMs);
    }
  } stopper{running};
  WindowGeometry program;
  ASSERT_TRUE(RunLoopUntil([&] { return FindVisibleWindow("Tarvel", &program); }, kProgramWaitMs));
  const tarvel::test::Places places = tarvel::test::MeasurePlaces(program);
  ASSERT_TRUE(RunLoopUntil([&] { return RecordOf(clip, "loadcomplete=true"); }, kProgramWaitMs))
      << "the clip is listed as a dictation";
  EXPECT_EQ(tarvel::test::KeyFilesHolding(clip).size(), 1u) << "loaded once";
  const std::string keyFile = tarvel::test::RecordKeyFileOf(clip);
  const std::string media = tarvel::test::IniValue(keyFile, "file", "mediafilename");
  EXPECT_EQ(tarvel::test::IniValue(keyFile, "file", "mediatype"), "1") << "as a video";
  // The copy lies beside the record's own media file, under its title, and indexes.
  const std::string folder = keyFile.substr(0, keyFile.rfind('/') + 1);
  const std::string copy = folder + media.substr(0, media.rfind('.')) + ".mp4";
  EXPECT_EQ(BuildVideoFrameIndex(nullptr, copy.c_str(), &index), FrameIndexResult::kDone) << copy;
  EXPECT_GE(index.entries.count, 250u);
  RunLoopFor(1000);
  ASSERT_TRUE(FindVisibleWindow("Tarvel", &program));

  ASSERT_TRUE(
      tarvel::test::ClickAtRootPixel(program.x + places.firstRow.x, program.y + places.firstRow.y));
  EXPECT_TRUE(RunLoopUntil(tarvel::test::ARowShowsSelected, kProgramWaitMs));
  int pixels = 0;
  EXPECT_TRUE(RunLoopUntil([&] { return tarvel::test::ShownColour(program, &pixels) == 0; },
                           kProgramWaitMs))
      << "the pane shows the clip's first colour";
  EXPECT_TRUE(HoldsOpen(running, copy)) << "the picture is read from the copy";
  tarvel::test::SaveScreenshot("conversion-selected.png");
  const gfx::Point centre = CentreOfColour(tarvel::test::TakeScreenshot(), program, 0);
  ASSERT_GE(centre.x, 0);
  EXPECT_EQ(tarvel::test::LoudestCaptured(capture), 0.0) << "nothing plays before Play";

  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(program.x + places.play.x, program.y + places.play.y));
  // The pointer leaves, so that the button's tooltip does not cover the picture.
  ASSERT_EQ(tarvel::test::RunProgram({"xdotool", "mousemove", "0", "0"}).exitStatus, 0);
  size_t toneStart = 0;
  uint32_t rate = 0;
  ASSERT_TRUE(
      RunLoopUntil([&] { return FindToneStart(capture, &toneStart, &rate); }, kProgramWaitMs))
      << "the tone reaches the sound device";
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  auto heard = [&] {
    struct stat st;
    return stat(capture.c_str(), &st) == 0 ? double(st.st_size - toneStart) / 8 / rate : -1.0;
  };
  // The picture's colour is read every 100 ms for 10 s of sound: it never runs half a second or
  // more ahead of the sound (colour c begins at c seconds) and moves on. A busy machine holds the
  // picture for seconds at a time, so how far behind it may fall is not checked. It also starves
  // the virtual sound card's pacing thread, whose capture then stands still while the player's
  // clock runs on, until the thread renders every period due at once: so each colour is held
  // against the capture as it stands once it has next moved, which is never behind the card's
  // clock at the moment the colour was read.
  constexpr double kAheadLimitS = 0.5;
  int last = -1;
  for (double now = heard(); now < 10; now = heard()) {
    const int shown = ColourAt(display, centre);
    const double before = heard();
    ASSERT_TRUE(RunLoopUntil([&] { return heard() > before; }, kProgramWaitMs))
        << "the virtual sound card's capture moves on from " << before << " s";
    EXPECT_LE(shown, heard() + kAheadLimitS)
        << "the picture runs ahead of the sound at " << now << " s";
    last = std::max(last, shown);
    RunLoopFor(100);
  }
  EXPECT_GE(last, 2) << "the picture does not move on";
  XCloseDisplay(display);
  tarvel::test::SaveScreenshot("conversion-playing.png");
}

}  // namespace
