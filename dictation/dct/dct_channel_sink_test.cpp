/*
 * Records tones through a DctChannelSink, loads the resulting container with LoadDctFile and
 * checks its header fields and the WAV bytes of each channel, first field by field and then
 * through SoxInfo on a copy written to disk. A second test blocks the caches folder and checks
 * that the error shows at creation and that neither rendering nor finishing then produces a
 * container.
 */
#include "dictation/dct/dct_channel_sink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/cache/render_stream_to_sink.h"
#include "core/files/dir_iterator.h"
#include "dictation/dct/dct_io.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/fake_source.h"

namespace {

using namespace tarvel::test;

// Builds a little-endian number by shifting in the highest byte first: the bytes 0x40 0x01 with a
// count of 2 give 0x01 << 8 | 0x40 = 320. The range is not checked, so the caller makes sure that
// `at` + `count` lies inside the bytes.
uint32_t Le(const std::vector<uint8_t>& bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i)
    value = value << 8 | bytes[at + i];
  return value;
}

// Writes `seconds` of a tone in every channel (a different pitch per channel) into a new sink.
bool RecordTone(LSoundSink sink, int32_t rateHz, int channels, int seconds) {
  std::vector<float> block(size_t(rateHz) * channels);
  for (int s = 0; s < seconds; ++s) {
    // The frame index restarts with each second, so every block is the same and the tone may jump
    // between blocks. The test looks at formats and lengths, which this does not touch.
    for (int f = 0; f < rateHz; ++f)
      for (int c = 0; c < channels; ++c)
        block[size_t(f) * channels + c] = 0.5f * sinf(float(f) * 0.05f * float(c + 1));
    sink->Write(block.data(), rateHz);
  }
  return FinishSink(sink);
}

TEST(DctChannelSinkTest, ChannelsBecomeGsmWavsOfAContainer) {
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    const std::string path = TempPath("out" + std::to_string(channels) + ".dct");
    DctRecord record;
    record.senderId = 12;
    snprintf(record.name, sizeof record.name, "Memo");
    ASSERT_TRUE(RecordTone(DctChannelSink::Create(8000, uint8_t(channels), record, path.c_str()),
                           8000, channels, 2));

    DctFile file;
    DctTask task;
    snprintf(task.path, sizeof task.path, "%s", path.c_str());
    // The task only points to the file, so it must be set before the load fills in the header
    // fields.
    task.file = &file;
    ASSERT_EQ(LoadDctFile(nullptr, task), kDctDone);
    // A single channel is expected in a version 0 container, two channels in version 1.
    EXPECT_EQ(file.version, channels == 1 ? 0 : 1);
    EXPECT_EQ(file.senderId, 12u);
    EXPECT_STREQ(file.name, "Memo");
    ASSERT_EQ(task.ChannelCount(), channels);
    int index = 0;
    for (BlockListNode* node = task.channels.head; node; node = node->next, ++index) {
      std::vector<uint8_t> bytes(node->buffer.data, node->buffer.data + node->size);
      // The last format field read below ends at byte 40, so this check keeps the reads inside the
      // vector.
      ASSERT_GT(bytes.size(), 48u);
      // The format block: tag, channels, rate, bytes per second, block align, bits, extra, samples.
      const std::vector<uint32_t> expected = {0x31, 1, 8000, 1625, 65, 0, 2, 320};
      // The expected numbers depend on each other: 8000 samples a second in blocks of 320 are 25
      // blocks, and 25 blocks of 65 bytes are 1625 bytes a second.
      const std::vector<uint32_t> actual = {Le(bytes, 20, 2), Le(bytes, 22, 2), Le(bytes, 24, 4),
                                            Le(bytes, 28, 4), Le(bytes, 32, 2), Le(bytes, 34, 2),
                                            Le(bytes, 36, 2), Le(bytes, 38, 2)};
      EXPECT_EQ(actual, expected);
      const std::string channelPath = TempPath("channel" + std::to_string(index) + ".wav");
      WriteFileBytes(channelPath, bytes);
      SoxFileInfo info;
      ASSERT_TRUE(SoxInfo(channelPath, &info));
      EXPECT_EQ(info.rateHz, 8000);
      EXPECT_EQ(info.channels, 1);
      // Two seconds are 16000 frames. GSM data comes in whole blocks, so padding of less than one
      // block of 320 frames is accepted.
      EXPECT_GE(info.frames, 16000);
      EXPECT_LT(info.frames, 16000 + 320);
    }
  }
  // The channel files were removed.
  std::vector<std::string> left;
  DirIterator it;
  // The filter matches the leading 0 of kTempPattern.
  for (bool more = it.Open(TempPath(".cache").c_str(), "0*"); more; more = it.NextMatch())
    left.push_back(it.Name());
  EXPECT_TRUE(left.empty());
}

TEST(DctChannelSinkTest, ChannelFileThatCannotBeWrittenLeavesNoContainer) {
  // A file where the caches folder should be: no channel file can be made there.
  const std::string blocked = TempPath("blocked");
  WriteText(blocked, "x");
  setenv("XDG_CACHE_HOME", blocked.c_str(), 1);
  const std::string path = TempPath("failed.dct");
  DctRecord record;
  LSoundSink sink = DctChannelSink::Create(8000, 2, record, path.c_str());
  // The failure is already known before any sample is written.
  EXPECT_TRUE(sink->HasError());

  RenderStreamParams params;
  params.source = MakeSource<FakeSource>(8000, 2, 8000);
  params.sink = sink;
  EXPECT_EQ(RenderStreamToSink(nullptr, params), 2);
  EXPECT_FALSE(FinishSink(sink));
  EXPECT_FALSE(Exists(path));
}

}  // namespace
