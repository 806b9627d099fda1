/*
 * Checks the order in which ConformSink stacks its adapters by walking the finished chain and
 * comparing the rate and channel count at each link. It also covers the cases where nothing is
 * wrapped and where no adapter fits.
 */
#include "audio/codecs/conform_sink.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "audio/codecs/capture_sink_for_testing.h"
#include "audio/codecs/sink_adapter.h"

namespace tarvel::test {
namespace {

// Rate and channels of each sink from the producer's end down to `file`.
std::vector<std::pair<int32_t, int>> Chain(const LSoundSink& head, const LSoundSink& file) {
  std::vector<std::pair<int32_t, int>> chain;
  const LSoundSinkBase* sink = head.Get();
  // The depth limit ends the walk even if `file` is never met.
  for (int depth = 0; depth < 8; ++depth) {
    chain.emplace_back(sink->GetRate(), sink->GetChannels());
    // Tested before the cast below, which is valid only for adapters; `file` is a plain capture
    // sink.
    if (sink == file.Get())
      break;
    sink = static_cast<const LSinkAdapter*>(sink)->Wrapped().Get();
  }
  return chain;
}

TEST(ConformSink, MixesDownBeforeAndUpAfterTheResampler) {
  {
    LSoundSink file = MakeSink<CaptureSinkForTesting>(22050, 1);
    // ConformSink replaces the handle it is given, so `file` keeps the original for the
    // comparison.
    LSoundSink sink = file;
    ConformSink(44100, 2, sink);
    // downmix (44100, 2 -> 1), then resample (44100 -> 22050, 1 channel)
    const std::vector<std::pair<int32_t, int>> expected = {{44100, 2}, {44100, 1}, {22050, 1}};
    EXPECT_EQ(Chain(sink, file), expected);
  }
  {
    LSoundSink file = MakeSink<CaptureSinkForTesting>(44100, 2);
    LSoundSink sink = file;
    ConformSink(22050, 1, sink);
    // resample (22050 -> 44100, 1 channel), then upmix (1 -> 2)
    const std::vector<std::pair<int32_t, int>> expected = {{22050, 1}, {44100, 1}, {44100, 2}};
    EXPECT_EQ(Chain(sink, file), expected);
  }
}

TEST(ConformSink, MatchingFormatKeepsTheSinkAndUnknownPairsFail) {
  LSoundSink file = MakeSink<CaptureSinkForTesting>(16000, 2);
  LSoundSink same = file;
  ConformSink(16000, 2, same);
  EXPECT_EQ(same.Get(), file.Get());

  LSoundSink three = file;
  // The rates agree, so no resampler is made, and 2 channels are not more than 3; the failure
  // comes from the last step, which finds no 3 -> 2 adapter.
  ConformSink(16000, 3, three);
  EXPECT_TRUE(three->HasError());
  EXPECT_EQ(three->GetDescriptor(), -1);
}

}  // namespace
}  // namespace tarvel::test
