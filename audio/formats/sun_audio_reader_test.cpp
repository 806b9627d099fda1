/*
 * Checks the Sun audio reader in three ways. Files encoded by sox must decode to the same samples
 * sox itself exports. Headers built by hand with WriteAu cover annotations, an unknown data size
 * and the little-endian block files. The last test goes through the failures and the status each
 * one must give.
 */
#include "audio/formats/sun_audio_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/audio_fixtures.h"
#include "tests/support/reader_test_support.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

TEST(SunAudioReader, DecodesSoxFilesExactly) {
  struct Case {
    const char* name;
    std::vector<std::string> encoding;
    // The sample width at which sox exports the file for comparison; the G.711 cases expand to 16
    // bits.
    int exportBits;
    bool g711;
  } cases[] = {
      {"mulaw.au", {"-e", "u-law"}, 16, true},
      {"alaw.au", {"-e", "a-law"}, 16, true},
      {"s8.au", {"-e", "signed-integer", "-b", "8"}, 8, false},
      {"s16.au", {"-e", "signed-integer", "-b", "16"}, 16, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = TempPath(c.name);
    std::vector<std::string> args = {"-n", "-r", "8000", "-c", "2"};
    args.insert(args.end(), c.encoding.begin(), c.encoding.end());
    args.insert(args.end(), {path, "synth", "0.2", "whitenoise", "sine", "300"});
    ASSERT_TRUE(RunSox(args));
    std::vector<float> expected;
    for (int32_t s : SoxSignedSamples(path, c.exportBits)) {
      // Signed samples are divided by the largest positive value of their width, so 127 in 8 bits
      // and 32767 in 16 bits both give 1.
      expected.push_back(c.g711 ? float(s * 16) / 516096.0f
                                : float(s) / (c.exportBits == 8 ? 127.0f : 32767.0f));
    }
    LSoundSource source = OpenSunAudioFile(path.c_str());
    ASSERT_EQ(source.GetStatus(), kSourceUsable);
    EXPECT_EQ(source.GetRate(), 8000);
    EXPECT_EQ(source.GetChannels(), 2);
    // Expected holds interleaved stereo samples, two for each frame.
    ASSERT_EQ(source->GetLength() * 2, int64_t(expected.size()));
    EXPECT_TRUE(ReadFrames(source, source->GetLength()) == expected);
  }
}

// A header of `headerBytes` bytes (24 or more) followed by `data`.
std::string WriteAu(const std::string& name,
                    const char* magic,
                    bool littleEndian,
                    uint32_t headerBytes,
                    uint32_t dataBytes,
                    uint32_t encoding,
                    const std::vector<uint8_t>& afterFields,
                    const std::vector<uint8_t>& data) {
  ByteWriter w;
  w.Text(magic);
  // The five fields after the magic; rate and channels are fixed at 8000 Hz mono.
  for (uint32_t v : {headerBytes, dataBytes, encoding, 8000u, 1u}) {
    if (littleEndian) {
      w.LE32(v);
    } else {
      w.BE32(v);
    }
  }
  w.Bytes(afterFields);
  // Fills up to the declared data offset. A block file with a 48-byte header has 24 bytes of
  // fields, 20 of text and 4 of padding.
  while (w.Size() < headerBytes)
    w.U8(0);
  w.Bytes(data);
  std::string path = TempPath(name);
  // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so cannot be
  // used in a function that returns a string.
  EXPECT_TRUE(WriteFileBytes(path, w.Get()));
  return path;
}

// The characters without the terminating zero, so the text takes exactly its visible length in the
// file.
std::vector<uint8_t> Text(const char* text) {
  return std::vector<uint8_t>(text, text + strlen(text));
}

TEST(SunAudioReader, HeaderVariants) {
  // 32-byte header: 8 bytes of annotation, samples from byte 32.
  std::string path =
      WriteAu("annotated.au", ".snd", false, 32, 4, 3, Text("note"), {0x12, 0x34, 0x80, 0x00});
  LSoundSource source = OpenSunAudioFile(path.c_str());
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  // Four data bytes make two 16-bit mono frames. Starting at byte 24 instead would read the
  // annotation "note" as samples.
  EXPECT_EQ(source->GetLength(), 2);
  EXPECT_EQ(ReadFrames(source, 2), (std::vector<float>{0x1234 / 32767.0f, -32768 / 32767.0f}));

  // An unknown data size means "to the end of the file".
  path = WriteAu("open.au", ".snd", false, 24, 0xFFFFFFFF, 2, {}, {1, 2, 3});
  source = OpenSunAudioFile(path.c_str());
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  // The size field claims 4294967295 bytes, but only the three stored 8-bit samples count.
  EXPECT_EQ(source->GetLength(), 3);

  // Editor block files: little-endian fields and their own encodings.
  const std::vector<uint8_t> blockText = Text("AudacityBlockFile112");
  // The same two samples as in the annotated file with their bytes swapped, so the expected floats
  // are the same.
  path = WriteAu("block16.au", "dns.", true, 48, 4, 3, blockText, {0x34, 0x12, 0x00, 0x80});
  source = OpenSunAudioFile(path.c_str());
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  EXPECT_EQ(ReadFrames(source, 2), (std::vector<float>{0x1234 / 32767.0f, -32768 / 32767.0f}));

  // The lowest 24-bit value, 0x800000. The expected value scales it as a 32-bit sample,
  // -2147483648 / 2147483647, which rounds to -1 as a float.
  path = WriteAu("block24.au", "dns.", true, 48, 3, 4, blockText, {0x00, 0x00, 0x80});
  source = OpenSunAudioFile(path.c_str());
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  EXPECT_EQ(ReadFrames(source, 1), (std::vector<float>{float(-2147483648.0 / 2147483647.0)}));

  // The bytes are 0x3FC00000 in little-endian order, which is 1.5 as a float. A value above 1 must
  // come through unclipped.
  path = WriteAu("blockf.au", "dns.", true, 48, 4, 6, blockText, {0x00, 0x00, 0xC0, 0x3F});
  source = OpenSunAudioFile(path.c_str());
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  EXPECT_EQ(source.GetMaxAmplitude(), 16.0f);
  EXPECT_EQ(ReadFrames(source, 1), (std::vector<float>{1.5f}));
}

TEST(SunAudioReader, Failures) {
  EXPECT_EQ(OpenSunAudioFile(TempPath("missing.au").c_str()).GetStatus(), kSourceCannotOpen);
  std::string path = TempPath("short.au");
  // Eight bytes with a valid magic: the header is incomplete, so the status is bad format.
  ASSERT_TRUE(WriteFileBytes(path, Text(".snd0000")));
  EXPECT_EQ(OpenSunAudioFile(path.c_str()).GetStatus(), kSourceBadFormat);
  // Neither ".snd" nor its reversed form "dns.".
  path = WriteAu("magic.au", "snd.", false, 24, 2, 3, {}, {0, 0});
  EXPECT_EQ(OpenSunAudioFile(path.c_str()).GetStatus(), kSourceBadFormat);
  // Encoding 5 (32-bit integers) is not read; block-file encodings are not Sun encodings.
  path = WriteAu("enc5.au", ".snd", false, 24, 4, 5, {}, {0, 0, 0, 0});
  EXPECT_EQ(OpenSunAudioFile(path.c_str()).GetStatus(), kSourceUnknownCodec);
  // 6 means 32-bit float in a block file, but this file lacks the block-file text, so the Sun
  // table is used and has no entry for it.
  path = WriteAu("enc6.au", ".snd", false, 24, 4, 6, {}, {0, 0, 0, 0});
  EXPECT_EQ(OpenSunAudioFile(path.c_str()).GetStatus(), kSourceUnknownCodec);
}

}  // namespace
}  // namespace tarvel::test
