/*
 * Checks the channel adapters through CreateChannelSink, with a capture sink in the place of the
 * file that records the samples and calls reaching it. The tests cover the mixing arithmetic, the
 * choice of adapter, the block limit, and how truncation, finishing and errors travel between
 * adapter and wrapped sink.
 */
#include "audio/codecs/channel_sinks.h"

#include <gtest/gtest.h>

#include <vector>

#include "audio/codecs/capture_sink_for_testing.h"

namespace tarvel::test {
namespace {

constexpr float g = LChannelSink::kMinus3Db;

TEST(ChannelSinks, EachAdapterMixesAsItsTableSays) {
  // One frame for the widest input; narrower cases read only its first samples.
  const float in8[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
  const struct {
    uint8_t from;
    uint8_t to;
    std::vector<float> out;
  } cases[] = {
      {2, 1, {(0.1f + 0.2f) * 0.5f}},
      {1, 2, {0.1f, 0.1f}},
      {2, 4, {0.1f, 0.2f, 0.1f, 0.2f}},
      {2, 6, {0.1f, 0.2f, 0.1f, 0.1f, 0.1f, 0.1f}},
      {6, 2, {0.1f + g * (0.3f + 0.5f) + 0.5f * 0.4f, 0.2f + g * (0.3f + 0.6f) + 0.5f * 0.4f}},
      {8,
       2,
       {0.1f + g * (0.3f + 0.5f) + 0.5f * (0.4f + 0.7f),
        0.2f + g * (0.3f + 0.6f) + 0.5f * (0.4f + 0.8f)}},
  };
  for (const auto& c : cases) {
    // Labels a failure with both counts as digits: 6 -> 2 shows as 62.
    SCOPED_TRACE(int(c.from) * 10 + c.to);
    // The raw pointer is for inspection only; the handle adopted on the next line owns the sink
    // and must outlive its use.
    auto* capture = new CaptureSinkForTesting(16000, c.to);
    LSoundSink file = LSoundSink::Adopt(capture);
    LSoundSink adapter = CreateChannelSink(file, c.from);
    ASSERT_NE(adapter.Get(), file.Get());
    EXPECT_EQ(adapter->GetChannels(), c.from);
    EXPECT_EQ(adapter->GetRate(), 16000);
    adapter->Write(in8, 1);
    // Exact float comparison: the expected values are written with the same operations in the same
    // order as the Mix methods.
    EXPECT_EQ(capture->samples, c.out);
    EXPECT_EQ(adapter->GetFramesWritten(), 1);
  }
}

TEST(ChannelSinks, SameCountIsTheSinkItselfAndUnknownPairsFail) {
  LSoundSink file = MakeSink<CaptureSinkForTesting>(8000, 2);
  EXPECT_EQ(CreateChannelSink(file, 2).Get(), file.Get());
  for (uint8_t from : {3, 5, 0}) {
    LSoundSink failed = CreateChannelSink(file, from);
    EXPECT_TRUE(failed->HasError()) << int(from);
    EXPECT_EQ(failed->GetDescriptor(), -1);
  }
  LSoundSink mono = MakeSink<CaptureSinkForTesting>(8000, 1);
  // There is no 6 -> 1 adapter, and none is composed from two others.
  EXPECT_TRUE(CreateChannelSink(mono, 6)->HasError());
}

TEST(ChannelSinks, OversizedWriteIsDroppedVisibly) {
  auto* capture = new CaptureSinkForTesting(48000, 2);
  LSoundSink file = LSoundSink::Adopt(capture);
  LSoundSink adapter = CreateChannelSink(file, 6);
  std::vector<float> frames(9000 * 6, 0.1f);
  adapter->Write(frames.data(), 9000);
  EXPECT_EQ(capture->writes, 0);
  EXPECT_TRUE(adapter->HasError());
  // The error flag does not block later writes. A full block of 8192 frames still passes, and the
  // 16384 captured samples show that nothing of the dropped 9000 arrived.
  adapter->Write(frames.data(), 8192);
  EXPECT_EQ(capture->samples.size(), 8192u * 2);
}

TEST(ChannelSinks, PassTruncateFinishAndTheWrappedSinksError) {
  auto* capture = new CaptureSinkForTesting(8000, 2);
  LSoundSink file = LSoundSink::Adopt(capture);
  LSoundSink adapter = CreateChannelSink(file, 1);
  const std::vector<float> frames(100, 0.5f);
  adapter->Write(frames.data(), 100);
  adapter->Truncate(40);
  EXPECT_EQ(capture->GetFramesWritten(), 40);
  EXPECT_EQ(adapter->GetFramesWritten(), 40);
  EXPECT_FALSE(adapter->HasError());
  // The adapter itself has nothing to fail on here, so its flag can only come from the wrapped
  // sink.
  capture->failWrites = true;
  adapter->Write(frames.data(), 1);
  EXPECT_TRUE(adapter->HasError());
  capture->failWrites = false;

  auto* second = new CaptureSinkForTesting(8000, 1);
  LSoundSink secondFile = LSoundSink::Adopt(second);
  LSoundSink up = CreateChannelSink(secondFile, 2);
  // Ten stereo frames use 20 of the 100 samples.
  up->Write(frames.data(), 10);
  second->failFinish = true;
  EXPECT_FALSE(FinishSink(up));
  EXPECT_EQ(second->finishes, 1);
  EXPECT_TRUE(up->HasError());
  up->Write(frames.data(), 10);  // after the finish: refused
  EXPECT_EQ(second->writes, 1);
}

}  // namespace
}  // namespace tarvel::test
