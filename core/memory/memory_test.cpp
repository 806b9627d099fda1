/*
 * Checks the allocation guard, the memory figures behind it, and the Buffer and ReallocArray code
 * that allocates through it. Most guard tests install FakeMemoryMeasures and set its figures, so
 * that the result depends on known numbers; one test measures the running Linux system instead.
 * The fake has to be in place before the allocation it is meant to steer.
 */
#include "core/memory/memory.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

#include "core/memory/buffer.h"
#include "tests/support/fake_memory_measures.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

TEST(AllocationGuard, AlwaysAttemptsUpToOneMillionBytes) {
  // Nothing available makes the guard's half 0, so only the always-attempted size can pass.
  FakeMemoryMeasures measures(0);
  uint8_t* block = NewArrayNoThrow(1000000);
  ASSERT_NE(block, nullptr);
  memset(block, 0x5a, 1000000);
  delete[] block;
  EXPECT_EQ(NewArrayNoThrow(1000001), nullptr);
}

TEST(AllocationGuard, LargerBlocksNeedTwiceTheirSizeAvailable) {
  struct Case {
    uint64_t available;
    bool allowed;
  };
  // Half of 2000001 rounds down to 1000000, one byte short of the request; half of 2000002 is
  // exactly enough.
  for (const Case& c : {Case{2000001, false}, Case{2000002, true}, Case{64 * kMiB, true}}) {
    SCOPED_TRACE(c.available);
    FakeMemoryMeasures measures(c.available);
    EXPECT_EQ(IsAllocationAllowed(1000001), c.allowed);
    uint8_t* block = NewArrayNoThrow(1000001);
    EXPECT_EQ(block != nullptr, c.allowed);
    // Deleting null does nothing, so the refused row needs no branch.
    delete[] block;
  }
}

TEST(AllocationGuard, FloatArraysAreGuardedByTheirByteCount) {
  FakeMemoryMeasures measures(2000007);    // half is 1000003 bytes
  float* block = AllocFloatArray(250000);  // 1,000,000 bytes: always attempted
  ASSERT_NE(block, nullptr);
  block[249999] = 1.0f;
  delete[] block;
  EXPECT_EQ(AllocFloatArray(250001), nullptr);  // 1,000,004 bytes

  // Half is now 1000004 bytes, exactly the request, and the guard accepts equality.
  measures.reclaimable = 2000008;
  block = AllocFloatArray(250001);
  EXPECT_NE(block, nullptr);
  delete[] block;
}

TEST(AllocationGuard, FloatByteCountSaturatesInsteadOfWrapping) {
  // Nothing measurable: the guard allows up to INT64_MAX / 2 bytes. 2^62 + 1 floats would wrap to
  // 4 bytes if the byte count were not saturated.
  FakeMemoryMeasures measures;
  measures.limitKnown = false;
  measures.reclaimableKnown = false;
  EXPECT_EQ(AllocFloatArray((uint64_t{1} << 62) + 1), nullptr);
  // This product would wrap to 2^64 - 4, which is refused as well, so it is the call above that
  // tells saturation from wrapping.
  EXPECT_EQ(AllocFloatArray(UINT64_MAX), nullptr);
}

TEST(AvailableMemory, CombinesTheDataLimitAndTheSystemsMemory) {
  struct Case {
    const char* name;
    bool limitKnown;
    bool unlimited;
    uint64_t limit;
    bool dataSizeKnown;
    uint64_t dataSize;
    bool reclaimableKnown;
    uint64_t reclaimable;
    int64_t expected;
  };
  // Some rows give a figure that is marked unknown a telling value. If the unknown data size of 90
  // MiB were used, for example, 10 MiB would be left instead of 100 MiB.
  const Case cases[] = {
      {"no limit: reclaimable decides", true, true, 0, true, 900 * kMiB, true, 300 * kMiB,
       300 * kMiB},
      {"headroom below reclaimable", true, false, 1000 * kMiB, true, 900 * kMiB, true, 300 * kMiB,
       100 * kMiB},
      {"reclaimable below headroom", true, false, 1000 * kMiB, true, 100 * kMiB, true, 300 * kMiB,
       300 * kMiB},
      {"above the limit: nothing, not negative", true, false, 100 * kMiB, true, 900 * kMiB, true,
       300 * kMiB, 0},
      {"data size unknown: taken as 0", true, false, 100 * kMiB, false, 90 * kMiB, true, 300 * kMiB,
       100 * kMiB},
      {"limit unreadable: reclaimable decides", false, false, 1 * kMiB, true, 0, true, 300 * kMiB,
       300 * kMiB},
      {"reclaimable unknown: headroom decides", true, false, 1000 * kMiB, true, 900 * kMiB, false,
       1, 100 * kMiB},
      {"nothing measurable: no refusal", true, true, 0, true, 0, false, 1, INT64_MAX},
      {"huge figures are clamped", true, true, 0, true, 0, true, UINT64_MAX, INT64_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fake for each row, so no figure carries over from the row before.
    FakeMemoryMeasures measures;
    measures.limitKnown = c.limitKnown;
    measures.unlimited = c.unlimited;
    measures.limit = c.limit;
    measures.dataSizeKnown = c.dataSizeKnown;
    measures.dataSize = c.dataSize;
    measures.reclaimableKnown = c.reclaimableKnown;
    measures.reclaimable = c.reclaimable;
    EXPECT_EQ(GetAvailableMemory(), c.expected);
  }
}

TEST(AvailableMemory, AProcessAboveItsLimitGetsNoLargeBlocks) {
  FakeMemoryMeasures measures(300 * kMiB);
  measures.unlimited = false;
  measures.limit = 100 * kMiB;
  measures.dataSize = 900 * kMiB;
  // The headroom is 0 although the system has 300 MiB, so half of it admits no large block. The
  // small request below passes before any figure is read.
  EXPECT_FALSE(IsAllocationAllowed(2 * kMiB));
  EXPECT_TRUE(IsAllocationAllowed(kAlwaysAttemptBytes));
}

TEST(AvailableMemory, SystemFiguresAreZeroWhenUnmeasurable) {
  FakeMemoryMeasures measures(5 * kMiB);
  measures.free = 3 * kMiB;
  EXPECT_EQ(GetReclaimableMemory(), int64_t{5 * kMiB});
  EXPECT_EQ(GetFreePhysicalMemory(), int64_t{3 * kMiB});
  // Changed while the fake is installed: the figures are asked for again on each call and not
  // cached.
  measures.reclaimableKnown = false;
  measures.freeKnown = false;
  EXPECT_EQ(GetReclaimableMemory(), 0);
  EXPECT_EQ(GetFreePhysicalMemory(), 0);
}

// The data size of the process as /proc/self/status reports it (VmData + VmStk), in bytes.
uint64_t StatusDataBytes() {
  // Uses another /proc file than DataSize, which reads statm, so the test does not check that
  // measure against itself. A result of 0 means the file could not be read or had neither line.
  FILE* file = fopen("/proc/self/status", "r");
  if (!file)
    return 0;
  char line[256];
  uint64_t kib = 0;
  while (fgets(line, sizeof line, file)) {
    unsigned long long value = 0;
    // The literal prefix must match before a number is stored, so other lines add nothing.
    if (sscanf(line, "VmData: %llu kB", &value) == 1 || sscanf(line, "VmStk: %llu kB", &value) == 1)
      kib += value;
  }
  fclose(file);
  return kib * 1024;
}

TEST(AvailableMemory, LinuxMeasuresReadTheRunningSystem) {
  // No fake is installed here, so the Linux measures answer.
  EXPECT_GT(GetReclaimableMemory(), 0);
  EXPECT_GT(GetFreePhysicalMemory(), 0);
  const int64_t reclaimable = GetReclaimableMemory();
  // With this much reclaimable memory, the 256 MiB of headroom set below is the smaller figure and
  // decides the result.
  if (reclaimable < int64_t{1024 * kMiB})
    GTEST_SKIP() << "needs 1 GiB of available memory";

  // A data-size limit 256 MiB above what the process uses leaves about 256 MiB available.
  const uint64_t dataBytes = StatusDataBytes();
  ASSERT_GT(dataBytes, 0u);
  struct rlimit limit;
  ASSERT_EQ(getrlimit(RLIMIT_DATA, &limit), 0);
  // The soft limit cannot be set above the hard one.
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < dataBytes + 256 * kMiB)
    GTEST_SKIP() << "hard data limit too low";
  limit.rlim_cur = dataBytes + 256 * kMiB;
  ASSERT_EQ(setrlimit(RLIMIT_DATA, &limit), 0);
  const int64_t available = GetAvailableMemory();
  // The margin of 64 MiB either way allows for memory use that shifts between the readings.
  EXPECT_GT(available, int64_t{192 * kMiB});
  EXPECT_LT(available, int64_t{320 * kMiB});
  // Half of anything between 192 and 320 MiB lies between 96 and 160 MiB, so 200 is refused and 64
  // allowed throughout the accepted range.
  EXPECT_FALSE(IsAllocationAllowed(200 * kMiB));
  EXPECT_TRUE(IsAllocationAllowed(64 * kMiB));
}

TEST(Buffer, ResizeKeepsTheBytesThatFit) {
  Buffer buffer;
  ASSERT_TRUE(buffer.Resize(16));
  memcpy(buffer.data, "0123456789", 10);
  // The caller keeps the count; Resize only ever lowers it, and copies no more than this many
  // bytes.
  buffer.count = 10;

  ASSERT_TRUE(buffer.Resize(4));
  EXPECT_EQ(buffer.capacity, 4u);
  EXPECT_EQ(buffer.count, 4u);
  EXPECT_EQ(memcmp(buffer.data, "0123", 4), 0);

  ASSERT_TRUE(buffer.Resize(32));
  EXPECT_EQ(buffer.capacity, 32u);
  // Growing does not bring back the six bytes cut off before.
  EXPECT_EQ(buffer.count, 4u);
  EXPECT_EQ(memcmp(buffer.data, "0123", 4), 0);

  const uint8_t* before = buffer.data;
  ASSERT_TRUE(buffer.Resize(32));
  // An unchanged capacity returns early, so pointers into the block stay valid.
  EXPECT_EQ(buffer.data, before);

  ASSERT_TRUE(buffer.Resize(0));
  EXPECT_EQ(buffer.data, nullptr);
  EXPECT_EQ(buffer.count, 0u);
  EXPECT_EQ(buffer.capacity, 0u);
}

TEST(Buffer, RefusedResizeKeepsTheOldBlock) {
  FakeMemoryMeasures measures(0);
  Buffer buffer;
  // Eight bytes are below the guard's threshold, so this succeeds even with no memory available.
  ASSERT_TRUE(buffer.Resize(8));
  memcpy(buffer.data, "abcdefgh", 8);
  buffer.count = 8;
  EXPECT_FALSE(buffer.Resize(2 * kMiB));
  EXPECT_EQ(buffer.capacity, 8u);
  EXPECT_EQ(buffer.count, 8u);
  EXPECT_EQ(memcmp(buffer.data, "abcdefgh", 8), 0);
}

TEST(ReallocArray, ReplacesTheBlock) {
  LArray<uint8_t> owned(16);
  uint8_t* block = ReallocArray(&owned, 100);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(owned.data, block);
  memset(block, 0, 100);  // the new block has the new size

  FakeMemoryMeasures measures(0);
  EXPECT_EQ(ReallocArray(&owned, 2 * kMiB), nullptr);
  // The old block is freed before the new one is requested, so a refusal leaves nothing, unlike
  // Buffer::Resize.
  EXPECT_EQ(owned.data, nullptr);
}

}  // namespace
