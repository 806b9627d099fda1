#include "audio/stream/cross_fade_source.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "audio/stream/cross_fade_stage.h"
#include "audio/stream/silence_source.h"
#include "tests/support/fake_memory_measures.h"
#include "tests/support/fake_source.h"

namespace {

// Offset of the second rendering: the new audio differs from what was delivered the first time.
constexpr float kNewOffset = -2.0f;

struct Chain {
  explicit Chain(uint8_t channels, int64_t lengthFrames = 1 << 22)
      : fake(new FakeSource(44100, channels, lengthFrames)),
        stage(fade.Wrap(LSoundSource::Adopt(fake))) {}

  void Read(int64_t frames) {
    out.assign(static_cast<size_t>(frames) * fake->GetChannels(), 99.0f);
    stage->Read(out.data(), frames);
  }

  LCrossFadeSource fade;
  FakeSource* fake;
  LSoundSource stage;
  std::vector<float> out;
};

// Reads `blocks` blocks of `frames`, seeks back by `back` frames, changes the rendering and reads
// `back` frames with the fade on: they must ramp from the old rendering to the new one.
void ExpectFadeAfterSeekBack(uint8_t channels, int64_t frames, int blocks, int64_t back) {
  Chain chain(channels);
  for (int b = 0; b < blocks; ++b)
    chain.Read(frames);
  const int64_t end = frames * blocks;
  ASSERT_EQ(chain.stage->GetPosition(), end);

  chain.stage->Seek(end - back);
  chain.fake->offset = kNewOffset;
  chain.fade.SetActive(1);
  chain.Read(back);
  EXPECT_EQ(chain.fade.IsActive(), 0);

  // The weights are stepped in float: allow their rounding over the ramp.
  const double tolerance = 1e-3 * (back > 1000 ? back / 1000.0 : 1.0);
  for (int64_t i = 0; i < back; ++i) {
    const double newWeight = static_cast<double>(i) / back;
    for (uint32_t k = 0; k < channels; ++k) {
      const float older = FakeSource::Value(end - back + i, k);
      const float newer = FakeSource::Value(end - back + i, k, kNewOffset);
      const double want = older * (1.0 - newWeight) + newer * newWeight;
      ASSERT_NEAR(chain.out[i * channels + k], want, tolerance)
          << "frame " << i << " channel " << k;
    }
  }
  // The first frame is the earlier rendering exactly.
  for (uint32_t k = 0; k < channels; ++k)
    EXPECT_EQ(chain.out[k], FakeSource::Value(end - back, k));

  // The flag is spent: the next block is the new rendering untouched.
  chain.Read(4);
  for (uint32_t k = 0; k < channels; ++k)
    EXPECT_EQ(chain.out[k], FakeSource::Value(end, k, kNewOffset));
}

TEST(CrossFade, SeekBackFadesFromTheEarlierRenderingToTheNewOne) {
  ExpectFadeAfterSeekBack(1, 1000, 2, 1000);
  ExpectFadeAfterSeekBack(2, 512, 5, 1000);
  // More than the working buffer holds at once: the ramp runs on across the pieces.
  ExpectFadeAfterSeekBack(32, 10000, 2, 10000);
}

TEST(CrossFade, HistoryWrapsAroundTheRing) {
  // 210 blocks of 5000 stereo frames pass the ring's end by 1424 frames; seeking back 2000 frames
  // reaches behind the wrap.
  ExpectFadeAfterSeekBack(2, 5000, 210, 2000);
}

TEST(CrossFade, WithoutTheFlagAudioPassesThrough) {
  Chain chain(2);
  EXPECT_EQ(chain.stage.GetStatus(), kSourceUsable);
  EXPECT_EQ(chain.stage.GetRate(), 44100);
  chain.Read(300);
  chain.stage->Seek(100);
  chain.fake->offset = kNewOffset;
  chain.Read(300);
  for (int64_t i = 0; i < 300; ++i)
    ASSERT_EQ(chain.out[i * 2 + 1], FakeSource::Value(100 + i, 1, kNewOffset)) << i;
}

TEST(CrossFade, ClearedHistoryFadesInFromSilence) {
  Chain chain(1);
  chain.Read(100);
  chain.fade.Clear();
  chain.stage->Seek(0);
  chain.fade.SetActive(1);
  chain.Read(100);
  EXPECT_EQ(chain.out[0], 0.0f);
  EXPECT_NEAR(chain.out[50], 0.5f * FakeSource::Value(50, 0), 1e-5);
}

// The pages of the history ring that are in memory.
int ResidentHistoryPages(const LCrossFadeSource& fade) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident(LCrossFadeSource::kHistorySamples * sizeof(float) / page);
  void* ring = const_cast<float*>(fade.HistoryForTesting());
  if (mincore(ring, resident.size() * page, resident.data()) != 0)
    return -1;
  int pages = 0;
  for (const unsigned char flags : resident)
    pages += flags & 1;
  return pages;
}

// Playing starts and stops on the window's thread: neither the first Wrap nor a Clear writes the
// 8 MiB ring there; the stage's reads and writes bring in only the pages they reach.
TEST(CrossFade, WrapAndClearLeaveTheHistoryRingUntouched) {
  Chain chain(1);
  EXPECT_EQ(ResidentHistoryPages(chain.fade), 0) << "after the first Wrap";
  chain.Read(100);
  EXPECT_GT(ResidentHistoryPages(chain.fade), 0) << "after a read";
  chain.fade.Clear();
  EXPECT_EQ(ResidentHistoryPages(chain.fade), 0) << "after a Clear";
}

// Playing writes through the whole ring within half a minute: it lies on a huge-page boundary and
// the system may back it with huge pages (four faults instead of two thousand).
TEST(CrossFade, TheHistoryRingMayBeBackedByHugePages) {
  std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(mode, modes);
  if (modes.empty() || modes.find("[never]") != std::string::npos)
    GTEST_SKIP() << "the system offers no huge pages";
  Chain chain(1);
  const uintptr_t ring = reinterpret_cast<uintptr_t>(chain.fade.HistoryForTesting());
  EXPECT_EQ(ring % (uintptr_t{2} << 20), 0u);
  // The kernel's word on the mapping that holds the ring.
  std::ifstream maps("/proc/self/smaps");
  std::string line;
  bool inRing = false;
  std::string eligible;
  while (std::getline(maps, line)) {
    unsigned long from = 0, to = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2)
      inRing = from <= ring && ring < to;
    else if (inRing && line.rfind("THPeligible:", 0) == 0)
      eligible = line;
  }
  EXPECT_NE(eligible.find('1'), std::string::npos) << "smaps says: " << eligible;
}

TEST(CrossFade, MoreThan32ChannelsPassThroughAndNeverFade) {
  Chain chain(40);
  chain.Read(64);
  chain.stage->Seek(0);
  chain.fake->offset = kNewOffset;
  chain.fade.SetActive(1);
  chain.Read(64);
  EXPECT_EQ(chain.fade.IsActive(), 0);
  for (int64_t i = 0; i < 64; ++i) {
    for (uint32_t k = 0; k < 40; ++k)
      ASSERT_EQ(chain.out[i * 40 + k], FakeSource::Value(i, k, kNewOffset)) << i << "/" << k;
  }
}

TEST(CrossFade, UnusableInputOrMissingBuffersShowInTheStatus) {
  {
    LCrossFadeSource fade;
    EXPECT_EQ(fade.Wrap(LSoundSource(kSourceCannotOpen)).GetStatus(), kSourceInputUnusable);
    EXPECT_EQ(fade.Wrap(LSoundSource()).GetStatus(), kSourceInputUnusable);

    // Memory too short for the 1 MiB working buffer once the history exists.
    FakeMemoryMeasures shortOfMemory(1500000);
    LSoundSource stage = fade.Wrap(MakeSource<FakeSource>(8000, 1, 100));
    EXPECT_EQ(stage.GetStatus(), kSourceNoBuffer);
    float out[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    stage->Read(out, 8);
    for (float v : out)
      EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(stage->GetPosition(), 8);
  }
  {
    FakeMemoryMeasures shortOfMemory(1500000);
    LCrossFadeSource fade;  // no history
    LSoundSource wrapped = fade.Wrap(MakeSource<FakeSource>(8000, 1, 100));
    EXPECT_EQ(wrapped.Get(), LSilenceSource::Shared());
    EXPECT_EQ(wrapped.GetStatus(), kSourceSilent);
  }
}

}  // namespace
