// The Dart loader: the WAV header it writes, the payload behind it, cancel and failures.

#include "audio/formats/dart_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "audio/formats/format_bytes.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

// i * 7 alone repeats every 256 bytes, so data moved by 1024 or 32768 bytes would look right; the
// i / 251 term makes such a shift visible.
std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i)
    bytes[i] = uint8_t(i * 7 + i / 251);
  return bytes;
}

TEST(DartLoader, WritesTheHeaderAndThePayload) {
  // Sizes around the payload offset and the copy block.
  for (size_t size : {size_t(0), size_t(500), size_t(1024), size_t(1024 + 100),
                      size_t(1024 + 32768), size_t(1024 + 70000)}) {
    // The first three sizes give a bare header, 1124 gives 100 bytes, 33792 exactly one copy block
    // and 71024 two full blocks and 4464 bytes.
    std::string input = TempPath("memo.dart");
    std::string wav = TempPath("memo.wav");
    std::vector<uint8_t> bytes = Pattern(size);
    ASSERT_TRUE(WriteFileBytes(input, bytes));
    RecordingWaitForTesting wait;
    DartLoadRequest request;
    request.input = input.c_str();
    request.outputWav = wav.c_str();
    ASSERT_EQ(LoadDartFile(&wait, request), 0) << size;
    std::vector<uint8_t> out = ReadFileBytes(wav);
    const uint32_t payload = size > 1024 ? uint32_t(size - 1024) : 0;
    ASSERT_EQ(out.size(), 78u + payload) << size;
    const uint8_t* h = out.data();
    EXPECT_EQ(std::string(h, h + 4), "RIFF");
    // The RIFF size is the file's size less its first 8 bytes.
    EXPECT_EQ(LoadLE32(h + 4), 70 + payload);
    EXPECT_EQ(std::string(h + 8, h + 16), "WAVEfmt ");
    EXPECT_EQ(LoadLE32(h + 16), 50u);
    EXPECT_EQ(LoadLE16(h + 20), 34);     // TrueSpeech
    EXPECT_EQ(LoadLE16(h + 22), 1);      // channels
    EXPECT_EQ(LoadLE32(h + 24), 8000u);  // rate
    EXPECT_EQ(LoadLE32(h + 28), 1067u);
    EXPECT_EQ(LoadLE16(h + 32), 32);  // block align
    EXPECT_EQ(LoadLE16(h + 34), 1);
    EXPECT_EQ(LoadLE16(h + 36), 32);
    EXPECT_EQ(LoadLE16(h + 38), 1);
    EXPECT_EQ(LoadLE16(h + 40), 240);
    EXPECT_EQ(std::vector<uint8_t>(h + 42, h + 70), std::vector<uint8_t>(28, 0));
    EXPECT_EQ(std::string(h + 70, h + 74), "data");
    EXPECT_EQ(LoadLE32(h + 74), payload);
    // For inputs up to 1024 bytes the compared range is empty; starting at 0 then avoids an
    // iterator past the vector's end.
    EXPECT_TRUE(std::equal(out.begin() + 78, out.end(), bytes.begin() + (size > 1024 ? 1024 : 0)));
    struct stat info;
    ASSERT_EQ(stat(wav.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // rfind from position 0 is a prefix test, so later progress values are not compared.
    EXPECT_EQ(wait.log.rfind("status0:Loading Dart File;status1:" + input + ";progress:0;", 0), 0u)
        << wait.log;
  }
}

TEST(DartLoader, CancelAndFailures) {
  std::string input = TempPath("memo.dart");
  std::string wav = TempPath("memo.wav");
  ASSERT_TRUE(WriteFileBytes(input, Pattern(1024 + 40000)));
  DartLoadRequest request;
  request.input = input.c_str();
  request.outputWav = wav.c_str();
  RecordingWaitForTesting cancel;
  // Set before the call, so the loader sees it before it copies a block and just the header is
  // written.
  cancel.cancelled = true;
  EXPECT_EQ(LoadDartFile(&cancel, request), 1);
  EXPECT_EQ(ReadFileBytes(wav).size(), 78u);  // the partial WAV stays

  std::string missing = TempPath("none.dart");
  std::string other = TempPath("other.wav");
  request.input = missing.c_str();
  // The input is opened first, so this output must never come into being.
  request.outputWav = other.c_str();
  EXPECT_EQ(LoadDartFile(nullptr, request), 2);
  struct stat info;
  EXPECT_NE(stat(other.c_str(), &info), 0);
  request.input = input.c_str();
  // Its folder does not exist, so creating the WAV fails although the input can be read.
  std::string unwritable = TempPath("no/such/folder.wav");
  request.outputWav = unwritable.c_str();
  EXPECT_EQ(LoadDartFile(nullptr, request), 2);
}

}  // namespace
}  // namespace tarvel::test
