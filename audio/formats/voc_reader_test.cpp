// The Creative Voice reader against files that sox writes, and hand-built blocks for the codecs,
// repeats, silence, the block limit and the other recorder family.

#include "audio/formats/voc_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/formats/voc_adpcm.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/reader_test_support.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

std::vector<uint8_t> VocHeader() {
  ByteWriter w;
  w.Text("Creative Voice File").U8(0x1A).LE16(26).LE16(0x010A).LE16(0x1129);
  return w.Get();
}

// A block: type, 24-bit length, body.
void Block(ByteWriter& w, uint8_t type, const std::vector<uint8_t>& body) {
  w.U8(type).U8(body.size() & 0xFF).U8((body.size() >> 8) & 0xFF).U8(body.size() >> 16);
  w.Bytes(body);
}

std::string WriteVoc(const std::string& name, const ByteWriter& w) {
  std::string path = TempPath(name);
  EXPECT_TRUE(WriteFileBytes(path, w.Get()));
  return path;
}

TEST(VocReader, SoxFilesDecodeToWhatSoxExports) {
  struct Case {
    const char* name;
    std::vector<std::string> format;
    int channels;
    int bits;
    int64_t frames;  // what sox itself reads back
  };
  const Case cases[] = {
      {"u8.voc", {"-e", "unsigned-integer", "-b", "8"}, 1, 8, 800},
      {"u8stereo.voc", {"-e", "unsigned-integer", "-b", "8"}, 2, 8, 800},
      // sox writes this block's length 8 bytes short and reads 796 samples back itself.
      {"s16.voc", {"-e", "signed-integer", "-b", "16"}, 1, 16, 796},
  };
  for (const Case& c : cases) {
    std::string path = TempPath(c.name);
    std::vector<std::string> args = {"-r", "8000", "-n", "-c", std::to_string(c.channels)};
    args.insert(args.end(), c.format.begin(), c.format.end());
    args.insert(args.end(), {path, "synth", "800s", "sine", "300", "sine", "440"});
    if (c.channels == 1)
      args.resize(args.size() - 2);
    ASSERT_TRUE(RunSox(args)) << c.name;

    LSoundSource source = OpenVocFile(path.c_str());
    ASSERT_EQ(source.GetStatus(), kSourceUsable) << c.name;
    EXPECT_EQ(source.GetRate(), 8000) << c.name;
    EXPECT_EQ(source.GetChannels(), c.channels) << c.name;
    ASSERT_EQ(source->GetLength(), c.frames) << c.name;
    EXPECT_EQ(source.GetMaxAmplitude(), c.bits == 16 ? 524272.0f : 0.0f) << c.name;
    std::vector<float> got = ReadFrames(source, c.frames, 333);
    std::vector<int32_t> want =
        c.bits == 8 ? SoxUnsigned8Samples(path) : SoxSignedSamples(path, 16);
    ASSERT_EQ(want.size(), got.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
      float expected = c.bits == 8 ? float(want[i] - 128) / 127.0f : float(want[i]) / 32767.0f;
      ASSERT_EQ(got[i], expected) << c.name << " sample " << i;
    }
    // A seek lands on the same samples.
    source->Seek(500);
    std::vector<float> again = ReadFrames(source, 10);
    for (size_t i = 0; i < again.size(); ++i)
      EXPECT_EQ(again[i], got[500 * size_t(c.channels) + i]) << c.name;
  }
}

TEST(VocReader, RepeatsSilenceAndStereoFromTheBlocks) {
  // A repeat count of 2 plays the next block three times; type 7 ends the repeat (with a byte of
  // body: a zero length ends the walk); type 3 is silence; a type-8 block before the sound makes it
  // stereo at its own rate.
  ByteWriter rest;
  rest.Bytes(VocHeader());
  Block(rest, 8, {0x00, 0x83, 0x00, 0x01});  // time constant 0x8300, codec 0, mode 1 (stereo)
  Block(rest, 6, {0x02, 0x00});
  Block(rest, 1, {0xA6, 0x00, 10, 20, 30, 40});
  Block(rest, 7, {0});
  Block(rest, 3, {0x03, 0x00, 0xA6});  // 4 samples of silence
  Block(rest, 2, {50, 60});
  rest.U8(0);
  LSoundSource source = OpenVocFile(WriteVoc("blocks.voc", rest).c_str());
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  EXPECT_EQ(source.GetChannels(), 2);
  EXPECT_EQ(source.GetRate(), 256000000 / (2 * (65536 - 0x8300)));
  // 4 samples x 3 + 4 silent + 2: 18 samples, 9 stereo frames.
  ASSERT_EQ(source->GetLength(), 9);
  std::vector<float> got = ReadFrames(source, 9, 2);
  std::vector<int> values = {10, 20, 30, 40, 10, 20, 30, 40, 10, 20, 30, 40};
  for (size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(got[i], float(values[i] - 128) / 127.0f) << i;
  for (size_t i = 12; i < 16; ++i)
    EXPECT_EQ(got[i], 0.0f) << i;
  EXPECT_EQ(got[16], float(50 - 128) / 127.0f);
  EXPECT_EQ(got[17], float(60 - 128) / 127.0f);
  // Seeks into the second pass and past the end.
  source->Seek(3);
  std::vector<float> seeked = ReadFrames(source, 1);
  EXPECT_EQ(seeked[0], float(30 - 128) / 127.0f);
  source->Seek(20);
  EXPECT_EQ(ReadFrames(source, 3), std::vector<float>(6, 0.0f));
  EXPECT_EQ(source->GetPosition(), 23);
}

TEST(VocReader, AdpcmCodecsFollowTheirArithmetic) {
  // Codec 1: reference 128, then codes high nibble first: +7, -1 (shift 1 after the 7), 0, +5.
  ByteWriter w;
  w.Bytes(VocHeader());
  Block(w, 1, {0x83, 0x01, 128, 0x79, 0x05});
  LSoundSource source = OpenVocFile(WriteVoc("adpcm4.voc", w).c_str());
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  EXPECT_EQ(source.GetRate(), 1000000 / (256 - 0x83));
  ASSERT_EQ(source->GetLength(), 5);
  // 128; 128 + 7 = 135 (shift 1); 135 - (1 << 1) = 133; 133 + 0 = 133 (shift 0); 133 + 5 = 138.
  std::vector<float> got = ReadFrames(source, 5);
  std::vector<int> values = {128, 135, 133, 133, 138};
  for (size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(got[i], float(values[i] - 128) / 127.0f) << i;
  // A seek into the block decodes from its start.
  source->Seek(2);
  EXPECT_EQ(ReadFrames(source, 1)[0], float(133 - 128) / 127.0f);

  // Codec 0x2000 in a type-9 block, mono: start value 1000, then one word of codes 0x1, 0x9,
  // 0x7, 0x0.
  ByteWriter w16;
  w16.Bytes(VocHeader());
  ByteWriter body;
  body.LE32(22050).U8(16).U8(1).LE16(0x2000).LE32(0).LE16(1000).LE16(0x1970);
  Block(w16, 9, body.Get());
  source = OpenVocFile(WriteVoc("adpcm16.voc", w16).c_str());
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  EXPECT_EQ(source.GetRate(), 22050);
  ASSERT_EQ(source->GetLength(), 8);  // 2 x 4 bytes, of which the start word gives no sample
  Voc16AdpcmState state{1000, 0};
  std::vector<int32_t> expected;
  for (uint32_t code : {0x1u, 0x9u, 0x7u, 0x0u})
    expected.push_back(Voc16AdpcmDecode(&state, code));
  // By hand: step 0 gives diff 0 and step 511; then 511 x 3 / 8 = 191 down; 7 gives 3 x 511...
  EXPECT_EQ(expected[0], 1000 * 254 / 256);
  EXPECT_EQ(expected[1], expected[0] * 254 / 256 - 511 * 3 / 8);
  got = ReadFrames(source, 8);
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(got[i], float(expected[i]) / 32767.0f) << i;
  for (size_t i = 4; i < 8; ++i)
    EXPECT_EQ(got[i], 0.0f) << i;
}

TEST(VocReader, StatusOfFilesItDoesNotTake) {
  // 49 data blocks open; 50 and 51 are too many.
  for (int blocks : {49, 50, 51}) {
    ByteWriter w;
    w.Bytes(VocHeader());
    for (int i = 0; i < blocks; ++i)
      Block(w, i == 0 ? 1 : 2, i == 0 ? std::vector<uint8_t>{0x83, 0, 1} : std::vector<uint8_t>{2});
    w.U8(0);
    LSoundSource source = OpenVocFile(WriteVoc("many.voc", w).c_str());
    EXPECT_EQ(source.GetStatus(), blocks < 50 ? kSourceUsable : kSourceTooManyBlocks) << blocks;
    if (blocks < 50) {
      EXPECT_EQ(source->GetLength(), blocks);
    }
  }
  // A block that claims more bytes than the file holds has what the file holds.
  ByteWriter cut;
  cut.Bytes(VocHeader());
  cut.U8(1).U8(0xE8).U8(0x03).U8(0).U8(0x83).U8(0);  // 1000 bytes claimed
  cut.Bytes(std::vector<uint8_t>(10, 0x80));
  LSoundSource source = OpenVocFile(WriteVoc("cut.voc", cut).c_str());
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  EXPECT_EQ(source->GetLength(), 10);
  // The other recorder family; no magic; no data block; short header; a missing file.
  std::vector<uint8_t> other(40, 0);
  memcpy(other.data() + 6, "_VOC_File", 9);
  ByteWriter family;
  family.Bytes(other);
  EXPECT_EQ(OpenVocFile(WriteVoc("rca.voc", family).c_str()).GetStatus(), kSourceUnknownCodec);
  ByteWriter noMagic;
  noMagic.Bytes(std::vector<uint8_t>(40, 'x'));
  EXPECT_EQ(OpenVocFile(WriteVoc("x.voc", noMagic).c_str()).GetStatus(), kSourceBadFormat);
  ByteWriter empty;
  empty.Bytes(VocHeader());
  Block(empty, 6, {1, 0});
  EXPECT_EQ(OpenVocFile(WriteVoc("e.voc", empty).c_str()).GetStatus(), kSourceBadFormat);
  ByteWriter shortHeader;
  shortHeader.Text("Creative Voice File");
  EXPECT_EQ(OpenVocFile(WriteVoc("s.voc", shortHeader).c_str()).GetStatus(), kSourceBadFormat);
  EXPECT_EQ(OpenVocFile(TempPath("none.voc").c_str()).GetStatus(), kSourceCannotOpen);
}

}  // namespace
}  // namespace tarvel::test
