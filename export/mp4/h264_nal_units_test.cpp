/*
 * Checks the H264 helpers against small hand-built byte arrays: the change from start codes to
 * length prefixes, the search for parameter sets at the head of a key frame, the start-code sets
 * built from a configuration, and the walk over length-prefixed samples. Small wrappers turn the
 * pointer-and-size calls into values that can be compared. Where a test runs a table, the case
 * name goes into the failure message, so a new case needs only a new row.
 */
#include "export/mp4/h264_nal_units.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Calls the converter twice: with a null output to learn the size, then with a buffer of exactly
// that size. Both calls must return the same number, because the second one has no spare room to
// write into.
Bytes LengthPrefixed(const Bytes& in) {
  const uint64_t size = H264::AnnexBToLengthPrefixed(in.data(), in.size(), nullptr);
  Bytes out(size);
  EXPECT_EQ(H264::AnnexBToLengthPrefixed(in.data(), in.size(), out.data()), size);
  return out;
}

// The third case has 19 bytes in and 18 out: each start code, of 3 or 4 bytes, becomes a 4-byte
// length of 2, and the two zeros at the end belong to no unit.
TEST(H264NalUnitsTest, AnnexBToLengthPrefixed) {
  struct Case {
    const char* name;
    Bytes in;
    Bytes out;
  } cases[] = {
      {"no start code: unchanged", {0x65, 1, 2, 3, 4}, {0x65, 1, 2, 3, 4}},
      {"under 4 bytes: unchanged", {0, 0, 1}, {0, 0, 1}},
      {"both start-code lengths, trailing zeros dropped",
       {0, 0, 0, 1, 0x67, 0xAA, 0, 0, 0, 1, 0x68, 0xBB, 0, 0, 1, 0x65, 0xCC, 0, 0},
       {0, 0, 0, 2, 0x67, 0xAA, 0, 0, 0, 2, 0x68, 0xBB, 0, 0, 0, 2, 0x65, 0xCC}},
      {"empty units skipped, bytes before the first start code dropped",
       {9, 9, 0, 0, 1, 0, 0, 1, 0x41, 0x9A},
       {0, 0, 0, 2, 0x41, 0x9A}},
      {"start code at the very end", {0, 0, 1, 0x06, 0, 0, 1}, {0, 0, 0, 1, 0x06}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LengthPrefixed(c.in), c.out) << c.name;
}

// The result of one search. `begin` is the offset of the first set's start code and `end` the
// offset of the start code that follows the last set, so `end` is exclusive.
struct Stretch {
  bool found;
  uint64_t begin;
  uint64_t end;
};

Stretch H264Sets(const Bytes& in) {
  Stretch s{};
  s.found = H264::FindH264ParameterSets(in.data(), in.size(), &s.begin, &s.end);
  return s;
}

Stretch H265Sets(const Bytes& in) {
  Stretch s{};
  s.found = H264::FindH265ParameterSets(in.data(), in.size(), &s.begin, &s.end);
  return s;
}

// The offsets are compared only when a stretch was expected and found. The zeros passed with
// `false` are therefore placeholders and say nothing about what a failed search leaves in them.
void ExpectStretch(const Stretch& got, bool found, uint64_t begin, uint64_t end, const char* name) {
  EXPECT_EQ(got.found, found) << name;
  if (found && got.found) {
    EXPECT_EQ(got.begin, begin) << name;
    EXPECT_EQ(got.end, end) << name;
  }
}

TEST(H264NalUnitsTest, ParameterSetsAtTheHeadOfAKeyFrame) {
  // An access unit delimiter, then SPS, PPS (3-byte start code) and the slice.
  const Bytes frame = {0,    0, 0, 1, 0x09, 0xF0, 0, 0, 0, 1,    0x67, 0x64,
                       0x1F, 0, 0, 1, 0x68, 0xEE, 0, 0, 1, 0x65, 0x88};
  // Offset 6 is the start code before 0x67 and 18 the one before 0x65, so the delimiter is left
  // out and the 12 bytes between hold both sets with their start codes.
  ExpectStretch(H264Sets(frame), true, 6, 18, "delimiter, SPS, PPS, slice");
  // An SPS with nal_ref_idc 1 (0x27) also begins the stretch.
  ExpectStretch(H264Sets({0, 0, 0, 1, 0x27, 1, 0, 0, 0, 1, 0x28, 2, 0, 0, 1, 0x25, 3}), true, 0, 12,
                "0x27 and 0x28");
  // A 3-byte start code cannot begin it.
  ExpectStretch(H264Sets({0, 0, 1, 0x67, 1, 0, 0, 1, 0x65, 2}), false, 0, 0, "3-byte SPS");
  // Ending in parameter sets: no end is found.
  ExpectStretch(H264Sets({0, 0, 0, 1, 0x67, 1, 0, 0, 0, 1, 0x68, 2}), false, 0, 0, "no slice");
  // The data stops right behind a start code, so there is no header byte from which the next
  // unit's type could be told.
  ExpectStretch(H264Sets({0, 0, 0, 1, 0x67, 1, 0, 0, 1}), false, 0, 0, "cut after a start code");
  ExpectStretch(H264Sets({0, 0, 0, 1}), false, 0, 0, "start code only");

  // H.265 keeps the type in the six bits above the lowest one: 0x40, 0x42 and 0x44 give 32, 33 and
  // 34, and 0x26 gives 19, the slice that ends the stretch at 18.
  const Bytes hevc = {0, 0, 0, 1,    0x40, 1, 0, 0, 0, 1,    0x42, 1,   0,
                      0, 0, 1, 0x44, 1,    0, 0, 0, 1, 0x26, 1,    0xAF};
  ExpectStretch(H265Sets(hevc), true, 0, 18, "VPS, SPS, PPS, slice");
  // Only a 4-byte start code ends the stretch: an SEI behind a 3-byte one does not.
  ExpectStretch(H265Sets({0, 0, 0,    1, 0x40, 1, 0, 0,    0, 1, 0x42, 1, 0,    0,
                          0, 1, 0x44, 1, 0,    0, 1, 0x4E, 1, 0, 0,    1, 0x26, 1}),
                false, 0, 0, "3-byte SEI and slice");
}

// In the avcC cases the low two bits of the fifth byte are the length size less one: 0xFD gives 2
// and 0xFF gives 4. 0xE2 announces two sets, but the second claims 5 bytes with one left, so just
// the first comes out.
TEST(H264NalUnitsTest, BuildConfigGivesStartCodeParameterSets) {
  struct Case {
    const char* name;
    int kind;
    Bytes in;
    Bytes out;
    int nalLengthSize;
  } cases[] = {
      {"start-code bytes are copied", 1, {0, 0, 0, 1, 0x67, 7}, {0, 0, 0, 1, 0x67, 7}, 0},
      {"avcC: its sets after short start codes, 2-byte lengths",
       1,
       {1, 0x4D, 0, 0x1E, 0xFD, 0xE1, 0, 2, 0x67, 7, 1, 0, 1, 0x68},
       {0, 0, 1, 0x67, 7, 0, 0, 1, 0x68},
       2},
      {"avcC ending inside a set keeps the whole ones",
       1,
       {1, 0x4D, 0, 0x1E, 0xFF, 0xE2, 0, 1, 0x67, 0, 5, 0x67},
       {0, 0, 1, 0x67},
       4},
      {"avcC under 7 bytes gives nothing", 1, {1, 0x4D, 0, 0x1E, 0xFF, 0xE1}, {}, 0},
      {"hvcC: parameter-set arrays after long start codes, others skipped",
       20,
       {1, 0, 0, 0,    0, 0,    0, 0, 0, 0, 0,    0, 0,    0, 0, 0, 0, 0,
        0, 0, 0, 0x0F, 2, 0x20, 0, 1, 0, 2, 0x40, 1, 0x27, 0, 1, 0, 1, 0x4E},
       {0, 0, 0, 1, 0x40, 1},
       4},
      {"unknown kind gives nothing", 7, {1, 2, 3, 4, 5, 6, 7, 8}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both outputs start with stale values, so a case that gives nothing passes only if
    // BuildConfig empties the vector and sets the size to 0 itself.
    Bytes out = {9};
    int size = -1;
    H264::BuildConfig(c.kind, c.in.data(), c.in.size(), &out, &size);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(size, c.nalLengthSize);
  }
}

TEST(H264NalUnitsTest, WalkLengthPrefixedNals) {
  // The sets carry a 3-byte start code while the walked units get 4-byte ones, which shows that
  // the sets are put in front as they are.
  const Bytes sets = {0, 0, 1, 0x67};
  struct Case {
    const char* name;
    Bytes sample;
    int lengthSize;
    bool keyFrame;
    bool walked;
    Bytes out;
  } cases[] = {
      {"key frame: sets first",
       {0, 2, 0x65, 1, 0, 1, 0x41},
       2,
       true,
       true,
       {0, 0, 1, 0x67, 0, 0, 0, 1, 0x65, 1, 0, 0, 0, 1, 0x41}},
      {"other frame: no sets", {1, 0x41}, 1, false, true, {0, 0, 0, 1, 0x41}},
      {"zero length", {0, 0, 0, 0}, 4, false, false, {}},
      {"length past the end", {0, 0, 0, 5, 0x41}, 4, false, false, {}},
      {"ends inside a length", {0, 1, 0x41, 0}, 2, false, false, {}},
      {"length size outside 1 to 4", {1, 0x41}, 5, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out;
    EXPECT_EQ(H264::WalkLengthPrefixedNals(c.sample.data(), c.sample.size(), c.lengthSize, sets,
                                           c.keyFrame, &out),
              c.walked);
    // The output of a refused sample is not compared: units before the bad length may already have
    // been appended.
    if (c.walked) {
      EXPECT_EQ(out, c.out);
    }
  }
}

}  // namespace
