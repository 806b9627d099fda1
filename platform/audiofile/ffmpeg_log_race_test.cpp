// FFmpeg calls the log handler on its own threads (a decoder's frame threads) and on ours, also
// inside a decoder call, whose own memory accesses the ThreadSanitizer build ignores. A race of
// ours that passes through FFmpeg's log calls must still be reported there. Only the
// ThreadSanitizer build has these tests.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audiofile/ext_audio_file.h"
#include "platform/audiofile/ffmpeg_entry_points.h"
#include "platform/ffmpeg/decoder_call.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/race_report_child_for_testing.h"

#if defined(__SANITIZE_THREAD__)

namespace audiofile {
namespace {

using AvLog = void (*)(void*, int, const char*, ...);
constexpr int kAvLogError = 16;  // AV_LOG_ERROR
constexpr int kRacingCalls = 200;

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

// `call` as often on a thread as this thread does `alongside`, with `handler` taking FFmpeg's
// lines.
void CallOnAThreadWhile(LogHandler handler,
                        const std::function<void()>& call,
                        const std::function<void()>& alongside) {
  SetLogHandler(handler);
  std::thread caller([&call] {
    for (int i = 0; i < kRacingCalls; ++i)
      call();
  });
  for (int i = 0; i < kRacingCalls; ++i)
    alongside();
  caller.join();
  SetLogHandler(nullptr);
}

void LogALine() {
  static const AvLog avLog = FfmpegLog();
  ASSERT_NE(avLog, nullptr);
  avLog(nullptr, kAvLogError, "a line\n");
}

void CountUnlocked() {
  ++unlockedLinesSeen;
}

// A PNG decoder sent a packet without PNG's signature, which it refuses with a logged error.
class RefusingDecoder {
 public:
  RefusingDecoder() {
    const AVCodec* png = Ff().avcodec_find_decoder(AV_CODEC_ID_PNG);
    context_ = Ff().avcodec_alloc_context3(png);
    EXPECT_EQ(Ff().avcodec_open2(context_, png, nullptr), 0);
    packet_ = Ff().av_packet_alloc();
    packet_->data = bytes_.data();
    packet_->size = kPacketBytes;
  }
  ~RefusingDecoder() {
    Ff().av_packet_free(&packet_);
    Ff().avcodec_free_context(&context_);
  }
  RefusingDecoder(const RefusingDecoder&) = delete;
  RefusingDecoder& operator=(const RefusingDecoder&) = delete;

  void Decode() { EXPECT_LT(ffmpeg::CallDecoder(Ff().avcodec_send_packet, context_, packet_), 0); }

 private:
  static constexpr int kPacketBytes = 64;
  std::vector<uint8_t> bytes_ =
      std::vector<uint8_t>(kPacketBytes + AV_INPUT_BUFFER_PADDING_SIZE, 'x');
  AVCodecContext* context_ = nullptr;
  AVPacket* packet_ = nullptr;
};

// The children that the tests below run, each on its own.
TEST(FfmpegLogRaceChild, DISABLED_UnlockedCounter) {
  CallOnAThreadWhile(CountLineUnlocked, LogALine, CountUnlocked);
}

TEST(FfmpegLogRaceChild, DISABLED_LockedCounter) {
  CallOnAThreadWhile(CountLineLocked, LogALine, [] {
    std::lock_guard<std::mutex> hold(linesLock);
    ++lockedLinesSeen;
  });
}

TEST(FfmpegLogRaceChild, DISABLED_UnlockedCounterInADecoderCall) {
  RefusingDecoder decoder;
  CallOnAThreadWhile(
      CountLineUnlocked, [&decoder] { decoder.Decode(); }, CountUnlocked);
}

// FFmpeg's own copy into memory that this thread writes, inside a decoder call: ignored.
TEST(FfmpegLogRaceChild, DISABLED_FfmpegsOwnCopyInADecoderCall) {
  constexpr int kWidth = 64;
  static uint8_t source[kWidth] = {};
  static uint8_t shared[kWidth] = {};
  CallOnAThreadWhile(
      nullptr,
      [] {
        uint8_t* to[4] = {shared};
        int toLines[4] = {kWidth};
        const uint8_t* from[4] = {source};
        const int fromLines[4] = {kWidth};
        ffmpeg::CallDecoder(Ff().av_image_copy, to, toLines, from, fromLines, AV_PIX_FMT_GRAY8,
                            kWidth, 1);
      },
      [] { shared[0]++; });
}

// Runs one child of this binary under the project's suppressions; its status, and its standard
// error in `err`.
int RunChild(const std::string& name, std::string* err) {
  return tarvel::test::RunChildUnderProjectSuppressions("FfmpegLogRaceChild.DISABLED_" + name, err);
}

// Runs the child `name` and expects a report that names our handler, or none.
void ExpectChild(const std::string& name, bool reported) {
  std::string err;
  EXPECT_EQ(RunChild(name, &err), reported ? tarvel::test::kRaceReportedStatus : 0) << name << "\n"
                                                                                    << err;
  if (reported) {
    EXPECT_NE(err.find("CountLineUnlocked"), std::string::npos) << name << "\n" << err;
  }
}

TEST(FfmpegLogRace, OursThroughTheLogHandlerIsReportedAndALockedOneIsNot) {
  ExpectChild("UnlockedCounter", true);
  ExpectChild("LockedCounter", false);
}

TEST(FfmpegLogRace, InADecoderCallOursIsReportedAndFfmpegsOwnIsNot) {
  ExpectChild("UnlockedCounterInADecoderCall", true);
  ExpectChild("FfmpegsOwnCopyInADecoderCall", false);
}

}  // namespace
}  // namespace audiofile

#endif  // __SANITIZE_THREAD__
