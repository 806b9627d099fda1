// The x264 component encoder: against our real "x264enc5" (its stream checked with ffprobe), and
// against small shell scripts installed as the component that answer with chosen bytes, so that
// short, lying and missing replies can be made.

#include "export/encoders/x264_component_encoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/settings/settings_registry.h"
#include "export/settings/export_settings.h"
#include "image/buffer/image_buffer.h"
#include "image/format/image_format.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"
#include "tests/support/tool_folder_for_testing.h"
#include "tests/support/yuv_frames_for_testing.h"
#include "video/source/video_sink.h"

namespace {

using tarvel::test::PaintMovingYuvFrame;
using tarvel::test::ReadFileBytes;
using tarvel::test::RunTool;
using tarvel::test::TempPath;
using tarvel::test::ToolFolder;

// Every test paints and opens this one size, so the byte counts below and the expected plane
// offsets follow from it; changing it means changing the literal numbers in the frame record test
// too.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// One planar 4:2:0 frame: 2073600 bytes of luma and two chroma planes of 518400, 3110400 in all.
// The shared memory is expected to hold twice that, 6220800 bytes.
constexpr uint64_t kFrameBytes = 1920 * 1080 + 2 * 960 * 540;

ExportRateBlock QualityRate() {
  ExportRateBlock rate;
  rate.useQuality = 1;
  rate.qualityLevel = 2;
  return rate;
}

bool OpenFullHd(X264ComponentEncoder& encoder, bool globalHeader) {
  return encoder.Open(LImageFormat::Make(9, kWidth, kHeight), QualityRate(), 2, globalHeader, false,
                      X264ComponentEncoder::kProfileMain, 0, 0);
}

// The bytes as a printf(1) format of octal escapes (dash's printf has no \x).
std::string Octal(const std::vector<uint8_t>& bytes) {
  // Each byte becomes a backslash and exactly three digits, so a digit that follows can't be read
  // as part of the escape. Zero bytes, quotes and percent signs thus pass through the shell
  // unharmed: 0x25 is written as \045.
  std::string text;
  char escape[8];
  for (uint8_t byte : bytes) {
    snprintf(escape, sizeof escape, "\\%03o", byte);
    text += escape;
  }
  return text;
}

// The lowest byte goes first: the marker 0x00012345 in four bytes is 45 23 01 00.
std::vector<uint8_t> LittleEndian(uint64_t value, int bytes) {
  std::vector<uint8_t> out;
  for (int i = 0; i < bytes; ++i)
    out.push_back(uint8_t(value >> (8 * i)));
  return out;
}

std::vector<uint8_t> Joined(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& part : parts)
    out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A packet reply of `size` bytes at time `ms`.
std::vector<uint8_t> PacketReply(uint64_t size, int64_t ms) {
  // The fields add up to 8 + 8 + 8 + 1 + 4 = 29 bytes, which must stay equal to kPacketReplyBytes
  // or the encoder would see a short or misplaced reply.
  return Joined({LittleEndian(size, 8),
                 LittleEndian(uint64_t(ms), 8),
                 LittleEndian(uint64_t(ms), 8),
                 {1},
                 LittleEndian(X264ComponentEncoder::kMarker, 4)});
}

// No header bytes follow the marker, so a nonzero length here announces a header that never comes.
std::vector<uint8_t> ConfigurationReply(uint32_t headerLength) {
  return Joined({LittleEndian(headerLength, 4), LittleEndian(X264ComponentEncoder::kMarker, 4)});
}

// A component that takes the configuration, answers `configurationReply`, then answers every
// frame with `frameReply` (appending the frame records to "frames.bin") and the close message
// with 4 bytes (leaving "closed.bin").
std::string FakeComponent(const std::vector<uint8_t>& configurationReply,
                          const std::vector<uint8_t>& frameReply) {
  // The script takes 331 bytes first, the 4 of the command and the 327 of the configuration. At
  // end of input head still succeeds but leaves command.bin empty, which is why the loop also
  // tests the file's size; otherwise it would spin on a closed pipe.
  const std::string frames = TempPath("frames.bin");
  const std::string closed = TempPath("closed.bin");
  const std::string command = TempPath("command.bin");
  return "head -c 331 >/dev/null; printf '" + Octal(configurationReply) +
         "'\n"
         "while head -c 4 >'" +
         command + "' && [ -s '" + command +
         "' ]; do\n"
         "  case $(od -An -tu4 '" +
         command +
         "' | tr -d ' ') in\n"
         "    2) head -c 56 >>'" +
         frames + "'; printf '" + Octal(frameReply) +
         "' ;;\n"
         "    3) head -c 20 >/dev/null; printf '" +
         Octal(PacketReply(0, 0)) +
         "' ;;\n"
         "    4) head -c 4 >'" +
         closed + "'; printf 'done'; exit 0 ;;\n" + "    *) exit 1 ;;\n  esac\ndone\n";
}

// Copies instead of casting because the offset need not be aligned. The range isn't checked, so
// callers must make sure of the size first.
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t value = 0;
  memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// Runs ffprobe's frame count over a raw H.264 file.
int CountDecodedFrames(const std::string& path) {
  // The csv option leaves only the number in the output, which atoi can read; -1 stands for a
  // failed ffprobe run and matches no expected count.
  std::string out;
  if (RunTool({"ffprobe", "-v", "error", "-f", "h264", "-count_frames", "-select_streams", "v:0",
               "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path},
              &out) != 0)
    return -1;
  return atoi(out.c_str());
}

}  // namespace

TEST(X264ComponentEncoder, RealComponentEncodesFullHdFramesThatDecode) {
  for (bool globalHeader : {false, true}) {
    SCOPED_TRACE(globalHeader ? "global header" : "headers in the stream");
    std::string sharedPath;
    std::vector<uint8_t> stream;
    std::vector<int64_t> times;
    {
      // The encoder lives in its own block so that its destructor has run before the shared
      // memory's file is looked for again.
      X264ComponentEncoder encoder;
      ASSERT_TRUE(OpenFullHd(encoder, globalHeader));
      EXPECT_FALSE(encoder.IsFailed());
      EXPECT_EQ(encoder.GetSharedMemorySize(), 2 * kFrameBytes);
      sharedPath = encoder.GetSharedMemoryPath();
      EXPECT_EQ(access(sharedPath.c_str(), F_OK), 0);
      EXPECT_EQ(globalHeader, encoder.GetHeaderLength() > 0);
      // Without a global header this starts the stream empty, and the file can only decode if the
      // packets carry the parameter sets themselves.
      stream.assign(encoder.GetHeader(), encoder.GetHeader() + encoder.GetHeaderLength());

      EncodedPacket packet;
      // Empties the encoder after each frame, since EncodeFrame refuses a new frame while a packet
      // waits. The same loop fetches the delayed packets once the drain has begun.
      auto take = [&] {
        while (encoder.GetPacket(&packet)) {
          EXPECT_EQ(packet.decodingTime, packet.presentationTime);
          EXPECT_EQ(packet.timeBaseNum, 1);
          EXPECT_EQ(packet.timeBaseDen, 1000);
          if (times.empty()) {
            EXPECT_EQ(packet.flags, kPacketKeyFrame);
          }
          times.push_back(packet.presentationTime);
          stream.insert(stream.end(), packet.data, packet.data + packet.size);
        }
      };
      LImageBuffer frame;
      for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(PaintMovingYuvFrame(frame, kWidth, kHeight, i));
        ASSERT_TRUE(encoder.EncodeFrame(frame, 40 * i));
        take();
      }
      EXPECT_TRUE(encoder.BeginDrain());
      take();
      // Running out of delayed packets is a normal end and must not be handled like a broken
      // reply, which would close the pipes.
      EXPECT_TRUE(encoder.HasOpenPipes());
    }
    EXPECT_NE(access(sharedPath.c_str(), F_OK), 0) << sharedPath;
    ASSERT_EQ(times.size(), 50u);
    for (size_t i = 0; i < times.size(); ++i)
      EXPECT_EQ(times[i], int64_t(40 * i));
    const std::string path = TempPath("stream.h264");
    ASSERT_TRUE(tarvel::test::WriteFileBytes(path, stream));
    EXPECT_EQ(CountDecodedFrames(path), 50);
  }
  char running[64] = {};
  SettingsRegistry::GetUserString("Software", "RunningEncoder", "", running);
  EXPECT_STREQ(running, "X264");
  // The sink's missing-component message names the component beside the program.
  char text[260];
  LVideoSink::GetErrorText(9, text);
  EXPECT_NE(strstr(text, "/x264enc5 and retry."), nullptr) << text;
}

TEST(X264ComponentEncoder, FrameRecordsCarryPlanesAndTimeOnce) {
  ToolFolder tools;
  tools.Install("x264enc5", FakeComponent(ConfigurationReply(0), PacketReply(0, 0)));
  {
    // Leaving this block sends the close message and reaps the script, so both files are complete
    // when they are read below.
    X264ComponentEncoder encoder;
    ASSERT_TRUE(OpenFullHd(encoder, false));
    LImageBuffer frame;
    ASSERT_TRUE(PaintMovingYuvFrame(frame, kWidth, kHeight, 0));
    EXPECT_TRUE(encoder.EncodeFrame(frame, 0));
    EXPECT_TRUE(encoder.EncodeFrame(frame, 0));  // the same time: not sent again
    EXPECT_TRUE(encoder.EncodeFrame(frame, 40));
    EncodedPacket packet;
    EXPECT_FALSE(encoder.GetPacket(&packet));
  }
  const std::vector<uint8_t> frames = ReadFileBytes(TempPath("frames.bin"));
  // Three calls give two records, because the repeated time 0 is accepted without being sent.
  ASSERT_EQ(frames.size(), 2 * X264ComponentEncoder::kFrameRecordBytes);
  // In order: plane offsets 0, 2073600 and 2592000, plane sizes, strides, and the frame size
  // twice. These eleven fields fill 44 bytes, so the time follows at byte 44 of each record, the
  // second record starting at byte 56.
  const uint32_t expected[] = {
      0,   1920 * 1080, 1920 * 1080 + 960 * 540, 1920 * 1080,          960 * 540, 960 * 540, 1920,
      960, 960,         uint32_t(kFrameBytes),   uint32_t(kFrameBytes)};
  for (size_t i = 0; i < 11; ++i)
    EXPECT_EQ(U32At(frames, 4 * i), expected[i]) << "field " << i;
  EXPECT_EQ(U32At(frames, 44), 0u);
  EXPECT_EQ(U32At(frames, 56 + 44), 40u);
  // The close message was read whole.
  EXPECT_EQ(ReadFileBytes(TempPath("closed.bin")), LittleEndian(X264ComponentEncoder::kMarker, 4));
}

TEST(X264ComponentEncoder, BrokenRepliesCloseThePipes) {
  struct Case {
    const char* name;
    std::vector<uint8_t> frameReply;
    // What the script does after its reply: leave at once, or keep reading so that the pipes stay
    // usable.
    const char* after;
  };
  // The first case gives 3 of 29 bytes. The second claims 6220800 bytes, the whole shared memory.
  // The third claims 2^64 - 1, where adding a nonzero offset wraps round to a small number, so a
  // plain check of the sum would let it pass.
  const Case cases[] = {
      {"short reply", {1, 2, 3}, "exit 0"},
      {"packet beyond the shared memory", PacketReply(2 * kFrameBytes, 0), "cat >/dev/null"},
      {"packet size that wraps", PacketReply(~uint64_t(0), 0), "cat >/dev/null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolFolder tools;
    // Lying sizes come with the component still running, so only the checks can refuse them.
    tools.Install("x264enc5", "head -c 331 >/dev/null; printf '" + Octal(ConfigurationReply(0)) +
                                  "'; head -c 60 >/dev/null; printf '" + Octal(c.frameReply) +
                                  "'; " + c.after);
    X264ComponentEncoder encoder;
    ASSERT_TRUE(OpenFullHd(encoder, false));
    LImageBuffer frame;
    ASSERT_TRUE(PaintMovingYuvFrame(frame, kWidth, kHeight, 0));
    // The reply is read within the same call, so the very frame that got the bad answer reports
    // the failure.
    EXPECT_FALSE(encoder.EncodeFrame(frame, 0));
    EXPECT_FALSE(encoder.HasOpenPipes());
    // A later time is used because a repeated one could count as already sent.
    EXPECT_FALSE(encoder.EncodeFrame(frame, 40));
    EncodedPacket packet;
    EXPECT_TRUE(encoder.BeginDrain());
    EXPECT_FALSE(encoder.GetPacket(&packet));
  }
}

TEST(X264ComponentEncoder, OpenFailsWithoutAWorkingComponent) {
  struct Case {
    const char* name;
    const char* body;  // empty: no component installed
  };
  // The string must outlive the table below, which keeps only its c_str pointer. The final cat
  // keeps the component alive, so the refusal has to come from the length and not from a closed
  // pipe.
  const std::string lyingHeader = "head -c 331 >/dev/null; printf '" +
                                  Octal(ConfigurationReply(0x7FFFFFFF)) + "'; cat >/dev/null";
  const Case cases[] = {
      {"missing", ""},
      {"exits before answering", "exit 0"},
      {"short configuration reply", "head -c 331 >/dev/null; printf 'abc'"},
      {"header longer than the shared memory", lyingHeader.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolFolder tools;
    if (*c.body)
      tools.Install("x264enc5", c.body);
    X264ComponentEncoder encoder;
    EXPECT_FALSE(OpenFullHd(encoder, true));
    EXPECT_TRUE(encoder.IsFailed());
    EXPECT_FALSE(encoder.HasOpenPipes());
  }
}

TEST(X264ComponentEncoder, RefusesFormatsItCannotEncode) {
  ToolFolder tools;
  // A component that answers properly is installed, so a failure can only come from the format:
  // odd width, odd height, then format id 0.
  tools.Install("x264enc5", FakeComponent(ConfigurationReply(0), PacketReply(0, 0)));
  const LImageFormat formats[] = {LImageFormat::Make(9, 1919, 1080),
                                  LImageFormat::Make(9, 1920, 1079),
                                  LImageFormat::Make(0, 1920, 1080)};
  for (const LImageFormat& format : formats) {
    X264ComponentEncoder encoder;
    EXPECT_FALSE(encoder.Open(format, QualityRate(), 1, false, false, 77, 0, 0));
    EXPECT_TRUE(encoder.IsFailed());
  }
  EXPECT_STREQ(X264ComponentEncoder::ProfileName(244), "high444");
  EXPECT_STREQ(X264ComponentEncoder::ProfileName(78), "");
}
