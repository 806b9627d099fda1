#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/formats/flac/flac_crc.h"
#include "core/settings/settings_registry.h"
#include "tests/support/build_paths.h"
#include "tests/support/file_contents.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::FindVisibleWindow;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::TempPath;

constexpr int kLoadQuitWaitMs = 120000;  // a sanitizer build starting on a busy machine

// The main window's toolbar state in the settings ("1": shown); empty while none is stored.
std::string ToolbarState() {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString("ToolBarState", "Main", "", value);
  return value;
}

// A FLAC file of `frames` frames of 4096 silent 16-bit samples at 8 kHz, mono, written frame by
// frame: each frame holds one constant subframe, so ten hours take under a megabyte and no encoder
// has to chew through the silence first.
bool WriteSilentFlac(const std::string& path, uint32_t frames) {
  constexpr uint32_t kBlockSize = 4096;
  const uint64_t samples = uint64_t(frames) * kBlockSize;
  // "fLaC", then the last metadata block, STREAMINFO (34 bytes): block sizes, unknown frame sizes,
  // 8000 Hz, one channel, 16 bits, the sample count and an MD5 of zeros (none given).
  std::vector<uint8_t> bytes = {'f',  'L', 'a', 'C', 0x80, 0, 0, 34,   0x10, 0x00, 0x10,
                                0x00, 0,   0,   0,   0,    0, 0, 0x01, 0xF4, 0x00, 0xF0};
  bytes.back() |= uint8_t(samples >> 32);
  for (int shift = 24; shift >= 0; shift -= 8)
    bytes.push_back(uint8_t(samples >> shift));
  bytes.resize(bytes.size() + 16, 0);
  for (uint32_t number = 0; number < frames; ++number) {
    const size_t start = bytes.size();
    // Fixed blocking; 4096 samples (code 12), rate, channels and sample size from STREAMINFO.
    bytes.insert(bytes.end(), {0xFF, 0xF8, 0xC0, 0x00});
    // The frame number, UTF-8 coded: one byte below 0x80, else a lead byte and up to three more
    // of six bits each (the frames stay below 2^21).
    if (number < 0x80) {
      bytes.push_back(uint8_t(number));
    } else {
      const int more = number < 0x800 ? 1 : number < 0x10000 ? 2 : 3;
      bytes.push_back(uint8_t((0xFF00 >> (more + 1)) | (number >> (6 * more))));
      for (int i = more - 1; i >= 0; --i)
        bytes.push_back(uint8_t(0x80 | ((number >> (6 * i)) & 0x3F)));
    }
    bytes.push_back(FlacCrc8(bytes.data() + start, bytes.size() - start));
    // A constant subframe (type 0, no wasted bits) of value 0.
    bytes.insert(bytes.end(), {0x00, 0x00, 0x00});
    const uint16_t crc = FlacCrc16(bytes.data() + start, bytes.size() - start);
    bytes.push_back(uint8_t(crc >> 8));
    bytes.push_back(uint8_t(crc));
  }
  return tarvel::test::WriteFileBytes(path, bytes);
}

std::string SignalName(const ::testing::TestParamInfo<int>& info) {
  return info.param == SIGTERM ? "SIGTERM" : "SIGINT";
}

// The signals that end the program as a quit does: the end of the session (SIGTERM) and Ctrl-C in
// its terminal (SIGINT).
class X11SignalQuitProgramTest : public ::testing::TestWithParam<int> {};

// The program quits on the signal while it decodes a long file given on its command line into its
// data folder: the partial sound does not stay there, and the record waits, unfinished, for the
// next offer of the file.
TEST_P(X11SignalQuitProgramTest, QuittingMidLoadLeavesNoPartialSound) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  // Ten hours of silence: a small file that decodes to 576 MB.
  const std::string source = TempPath("long silence.flac");
  ASSERT_TRUE(WriteSilentFlac(source, 8000 * 36000 / 4096));

  tarvel::test::SkipSetupWizardForTesting();
  const pid_t running = tarvel::test::StartProgram({tarvel::test::ProgramPath(), source});
  ASSERT_GT(running, 0);
  std::string dat;
  ASSERT_TRUE(RunLoopUntil(
      [&] {
        dat = tarvel::test::LoadRecordOf(source, "loadcomplete=");
        return !dat.empty();
      },
      kLoadQuitWaitMs));
  const std::string wav = dat.substr(0, dat.size() - 4) + ".wav";
  ASSERT_TRUE(RunLoopUntil([&] { return access(wav.c_str(), F_OK) == 0; }, kLoadQuitWaitMs))
      << "the decode has begun";
  ASSERT_EQ(0, kill(running, GetParam()));
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(running, kLoadQuitWaitMs)) << "quit, exit code 0";
  // On a busy machine the decode may end before the signal reaches it: a finished load keeps its
  // whole sound, and there was no quit mid-load to check.
  const std::string record = tarvel::test::ReadFileText(dat);
  if (record.find("loadcomplete=true") != std::string::npos)
    GTEST_SKIP() << "the decode ended before the signal reached it";
  EXPECT_NE(record.find("loadcomplete=false"), std::string::npos) << record;
  EXPECT_NE(0, access(wav.c_str(), F_OK)) << wav << " is left half written";
}

// The signal quits the program also while a modal window (the recover window) runs: the window
// ends, the main window quits as it always does and writes its settings, and the program exits
// with 0.
TEST_P(X11SignalQuitProgramTest, ASignalQuitsThroughAnOpenModalWindow) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  tarvel::test::SkipSetupWizardForTesting();
  const pid_t running = tarvel::test::StartProgram({tarvel::test::ProgramPath()});
  ASSERT_GT(running, 0);
  tarvel::test::WindowGeometry window;
  ASSERT_TRUE(RunLoopUntil([&] { return FindVisibleWindow("Tarvel", &window); }, kLoadQuitWaitMs));
  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus("Tarvel", kLoadQuitWaitMs))
      << "the main window takes the keyboard";
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "ctrl+r"}).exitStatus);
  ASSERT_TRUE(
      RunLoopUntil([&] { return FindVisibleWindow("^Recover Old", &window); }, kLoadQuitWaitMs));
  // The main window writes its toolbar's state as it quits; nothing has written it yet.
  EXPECT_EQ("", ToolbarState());

  ASSERT_EQ(0, kill(running, GetParam()));
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(running, kLoadQuitWaitMs)) << "quit, exit code 0";
  EXPECT_EQ("1", ToolbarState());
}

INSTANTIATE_TEST_SUITE_P(Signals,
                         X11SignalQuitProgramTest,
                         ::testing::Values(SIGTERM, SIGINT),
                         SignalName);

}  // namespace
