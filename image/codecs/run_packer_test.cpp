/*
 * Checks the PCX run packer against exact bytes for chosen rows, then by packing random rows and
 * reading them back. Pack sends one row through a fresh packer, and Unpack undoes the code with
 * its own logic.
 */
#include "image/codecs/run_packer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

std::vector<uint8_t> Pack(const std::vector<uint8_t>& row) {
  RunPacker packer;
  packer.Reset(2 * row.size());
  for (uint8_t value : row)
    packer.Put(value);
  // Without this the last run would stay open and be missing from the result.
  packer.Flush();
  EXPECT_EQ(packer.FedCount(), row.size());
  return std::vector<uint8_t>(packer.Data(), packer.Data() + packer.Length());
}

// The PCX reader's side: a byte with both top bits set counts the next byte's repetitions.
std::vector<uint8_t> Unpack(const std::vector<uint8_t>& packed) {
  std::vector<uint8_t> row;
  for (size_t i = 0; i < packed.size(); ++i) {
    if ((packed[i] & 0xC0) != 0xC0) {
      row.push_back(packed[i]);
      continue;
    }
    // EXPECT, since ASSERT cannot leave a function that returns a value; the check below then
    // keeps a cut input from being read past its end.
    EXPECT_LT(i + 1, packed.size()) << "a count without its value";
    if (i + 1 < packed.size())
      row.insert(row.end(), packed[i] & 0x3F, packed[i + 1]);
    ++i;
  }
  return row;
}

TEST(RunPackerTest, RunsAreCappedAndHighSingleValuesAreCounted) {
  // The 63rd byte closes the run as 0xFF, 0x05; the 64th opens a new one and goes out alone.
  EXPECT_EQ(Pack(std::vector<uint8_t>(64, 0x05)), (std::vector<uint8_t>{0xFF, 0x05, 0x05}));
  EXPECT_EQ(Pack({0xC8}), (std::vector<uint8_t>{0xC1, 0xC8}));
  EXPECT_EQ(Pack({0xBF, 1, 1, 2}), (std::vector<uint8_t>{0xBF, 0xC2, 1, 2}));
  // 126 is twice 63, so the final Flush finds no open run.
  EXPECT_EQ(Pack(std::vector<uint8_t>(126, 7)), (std::vector<uint8_t>{0xFF, 7, 0xFF, 7}));
  EXPECT_TRUE(Pack({}).empty());
}

TEST(RunPackerTest, RandomRowsRoundTripThroughAnUnpacker) {
  // The fixed seed lets a failing trial be repeated.
  std::mt19937 random(161);
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<uint8_t> row(1 + random() % 300);
    // Long runs and high values both turn up: few distinct values, some of them above 191.
    const uint8_t palette[] = {0, 1, 0xC0, 0xFF, uint8_t(random())};
    for (uint8_t& value : row)
      value = random() % 4 == 0 ? uint8_t(random()) : palette[random() % 5];
    std::sort(row.begin(), row.begin() + row.size() / 2);  // runs longer than 63
    const std::vector<uint8_t> packed = Pack(row);
    ASSERT_LE(packed.size(), 2 * row.size());
    ASSERT_EQ(Unpack(packed), row) << trial;
  }
}

}  // namespace
