#include "audio/formats/raw_file_sink.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "audio/stream/sound_sink.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

// A headed 8-bit format for the test: a 4-byte header "HD" + frame count (u16) and one byte per
// sample. The header callback records each phase it was called with in the context's list.
class ByteSink : public LRawFileSink {
 public:
  ByteSink(const char* path, uint8_t channels, int64_t startFrame, std::vector<int32_t>* phases)
      : LRawFileSink(path, 8000, channels, 1, startFrame, &ByteSink::Header, phases) {}
  ~ByteSink() override { (void)Finish(); }

  void Write(const float* in, int64_t frames) override {
    std::vector<uint8_t> bytes;
    for (int64_t i = 0; i < frames * channels_; ++i)
      bytes.push_back(uint8_t(in[i]));
    if (write(descriptor_, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
      error_ = 1;
    framesWritten_ += frames;
  }

 private:
  static int64_t Header(LRawFileSink* sink, int32_t phase, void* context) {
    static_cast<std::vector<int32_t>*>(context)->push_back(phase);
    uint8_t header[4] = {'H', 'D', uint8_t(sink->GetFramesWritten()),
                         uint8_t(sink->GetFramesWritten() >> 8)};
    return write(sink->GetDescriptor(), header, 4) == 4 ? 4 : 0;
  }
};

TEST(RawFileSink, HeaderTruncateAndFinalHeader) {
  std::string path = TempPath("out.bin");
  std::vector<int32_t> phases;
  {
    LSoundSink sink = MakeSink<ByteSink>(path.c_str(), 2, 0, &phases);
    ASSERT_FALSE(sink->HasError());
    auto* raw = static_cast<LRawFileSink*>(sink.Get());
    EXPECT_EQ(raw->GetHeaderBytes(), 4);
    EXPECT_EQ(raw->GetFrameBytes(), 2u);
    const float frames[] = {1, 2, 3, 4, 5, 6, 7, 8};
    sink->Write(frames, 4);
    sink->Truncate(10);  // after the current frame: ignored
    EXPECT_EQ(sink->GetFramesWritten(), 4);
    sink->Truncate(3);
    EXPECT_EQ(sink->GetFramesWritten(), 3);
    const float more[] = {9, 10};
    sink->Write(more, 1);
  }
  EXPECT_EQ(phases, (std::vector<int32_t>{kRawHeaderOpen, kRawHeaderFinal}));
  EXPECT_EQ(ReadFileBytes(path), (std::vector<uint8_t>{'H', 'D', 4, 0, 1, 2, 3, 4, 5, 6, 9, 10}));

  // Cutting below 0 leaves only the header.
  phases.clear();
  {
    LSoundSink sink = MakeSink<ByteSink>(path.c_str(), 1, 0, &phases);
    const float frames[] = {1, 2};
    sink->Write(frames, 2);
    sink->Truncate(-5);
    EXPECT_EQ(sink->GetFramesWritten(), 0);
  }
  EXPECT_EQ(ReadFileBytes(path), (std::vector<uint8_t>{'H', 'D', 0, 0}));
}

TEST(RawFileSink, StartFrameAndFailures) {
  // The file is emptied when it opens, so a start frame can only reach the end of the header.
  std::string path = TempPath("start.bin");
  ASSERT_TRUE(WriteFileBytes(path, std::vector<uint8_t>(100, 7)));
  std::vector<int32_t> phases;
  {
    LSoundSink sink = MakeSink<ByteSink>(path.c_str(), 1, 50, &phases);
    EXPECT_EQ(sink->GetFramesWritten(), 0);
    const float frames[] = {1};
    sink->Write(frames, 1);
  }
  EXPECT_EQ(ReadFileBytes(path), (std::vector<uint8_t>{'H', 'D', 1, 0, 1}));

  phases.clear();
  LSoundSink failed = MakeSink<ByteSink>(TempPath("no/such/folder.bin").c_str(), 1, 0, &phases);
  EXPECT_TRUE(failed->HasError());
  failed.Reset();
  EXPECT_TRUE(phases.empty());
}

}  // namespace
}  // namespace tarvel::test
