// FFmpeg calls the log handler on its own threads (a decoder's frame threads) and on ours. The
// ThreadSanitizer build's suppressions leave races inside FFmpeg alone but must still report one
// of ours that passes through FFmpeg's log calls. Only the ThreadSanitizer build has these tests.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <string>
#include <thread>

#include "platform/audiofile/ext_audio_file.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"

#if defined(__SANITIZE_THREAD__)

namespace audiofile {
namespace {

using AvLog = void (*)(void*, int, const char*, ...);
constexpr int kAvLogError = 16;  // AV_LOG_ERROR
constexpr int kRacingLines = 200;

// Written by the handler and by the test's thread without a lock: a race of ours.
int unlockedLinesSeen = 0;

void CountLineUnlocked(const char*) {
  ++unlockedLinesSeen;
}

// The same count under a lock, as a handler that is safe from any thread keeps it.
std::mutex linesLock;
int lockedLinesSeen = 0;

void CountLineLocked(const char*) {
  std::lock_guard<std::mutex> hold(linesLock);
  ++lockedLinesSeen;
}

// FFmpeg's av_log, from the library the audio files loaded.
AvLog FfmpegLog() {
  void* library = dlopen("libavutil.so.57", RTLD_NOW | RTLD_NOLOAD);
  return library ? reinterpret_cast<AvLog>(dlsym(library, "av_log")) : nullptr;
}

// Lines logged through FFmpeg on a thread while this thread does `alongside` as often.
template <typename Alongside>
void LogThroughFfmpegWhile(LogHandler handler, Alongside alongside) {
  SetLogHandler(handler);
  const AvLog avLog = FfmpegLog();
  ASSERT_NE(avLog, nullptr);
  std::thread logger([avLog] {
    for (int i = 0; i < kRacingLines; ++i)
      avLog(nullptr, kAvLogError, "line %d\n", i);
  });
  for (int i = 0; i < kRacingLines; ++i)
    alongside();
  logger.join();
  SetLogHandler(nullptr);
}

// The children that the test below runs, each on its own.
TEST(FfmpegLogRaceChild, DISABLED_UnlockedCounter) {
  LogThroughFfmpegWhile(CountLineUnlocked, [] { ++unlockedLinesSeen; });
}

TEST(FfmpegLogRaceChild, DISABLED_LockedCounter) {
  LogThroughFfmpegWhile(CountLineLocked, [] {
    std::lock_guard<std::mutex> hold(linesLock);
    ++lockedLinesSeen;
  });
}

// Runs one child of this binary under the project's suppressions, where a report ends it with
// status 66; its status, and its standard error in `err`.
int RunChild(const char* name, std::string* err) {
  char self[PATH_MAX] = {};
  EXPECT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const std::string options =
      "TSAN_OPTIONS=suppressions=" + tarvel::test::SourcePath("tests/tsan.supp") + ":exitcode=66";
  return tarvel::test::RunTool({"env", options, self, "--gtest_also_run_disabled_tests",
                                std::string("--gtest_filter=FfmpegLogRaceChild.") + name},
                               nullptr, err);
}

TEST(FfmpegLogRace, OursThroughTheLogHandlerIsReportedAndALockedOneIsNot) {
  std::string err;
  EXPECT_EQ(RunChild("DISABLED_UnlockedCounter", &err), 66) << err;
  EXPECT_NE(err.find("CountLineUnlocked"), std::string::npos) << err;
  err.clear();
  EXPECT_EQ(RunChild("DISABLED_LockedCounter", &err), 0) << err;
}

}  // namespace
}  // namespace audiofile

#endif  // __SANITIZE_THREAD__
