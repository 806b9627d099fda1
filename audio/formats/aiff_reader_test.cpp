/*
 * Checks the reader against files made by sox and ffmpeg and against small files put together byte
 * by byte. For the generated files sox also exports the expected samples, which are scaled here
 * and compared exactly. WriteAiff builds the hand-made files from an AiffParts, whose fields vary
 * the layout, and the tests read them back through OpenAiffFile or, for the descriptor-level
 * rules, through ReadAiffHeader and FindAiffChunk.
 */
#include "audio/formats/aiff_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/audio_fixtures.h"
#include "tests/support/reader_test_support.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

// 80-bit extended encodings of common rates.
std::vector<uint8_t> Extended(uint16_t exponent, uint32_t mantissaTop) {
  // The low 32 bits of the mantissa are left at zero, as AiffSampleRate reads just the upper 32.
  ByteWriter w;
  w.BE16(exponent).BE32(mantissaTop).BE32(0);
  return w.Get();
}

TEST(AiffReader, SampleRateFromExtended) {
  struct Case {
    uint16_t exponent;
    uint32_t mantissa;
    uint32_t rateHz;
  } cases[] = {
      {0x400E, 0xAC440000, 44100},
      {0x400B, 0xFA000000, 8000},
      {0x400D, 0xAC440000, 22050},
      {0x400E, 0xBB800000, 48000},
      {0x400F, 0xBB800000, 96000},
      {0x400C, 0xAC440000, 11025},
      {0x401D, 0x80000000, 1u << 30},
      // Exponents outside the shift range (here 1 Hz, whose low exponent byte is 0xFF) give 0.
      {0x3FFF, 0x80000000, 0},
      // 2.5 rounds half up to 3.
      {0x4000, 0xA0000000, 3},
  };
  // 8000 Hz, for example, has the low exponent byte 11, so the shift is 19 and 0xFA000000 >> 19 is
  // 8000.
  for (const Case& c : cases) {
    std::vector<uint8_t> value = Extended(c.exponent, c.mantissa);
    EXPECT_EQ(AiffSampleRate(value.data()), c.rateHz) << std::hex << c.exponent;
  }
}

struct MadeAiff {
  const char* name;
  bool bySox;
  // The entry OUT stands for the output path, filled in when the case runs.
  std::vector<std::string> args;
  int bits;                 // how sox exports the values; 0 for float
  const char* compression;  // for AIFC files: the type the case must carry
};

TEST(AiffReader, DecodesSoxAndFfmpegFilesExactly) {
  // No input file: sox synthesises 0.2 seconds with white noise in one channel and a 700 Hz sine
  // in the other.
  auto sox = [](const char* bits) {
    return std::vector<std::string>{"-n",  "-r",    "22050", "-c",         "2",    "-b", bits,
                                    "OUT", "synth", "0.2",   "whitenoise", "sine", "700"};
  };
  // The floor and the division by 32768 put each value on the 16-bit grid, so 16-bit and float
  // files both hold it exactly.
  auto ffmpeg = [](const char* codec) {
    return std::vector<std::string>{
        "-f",
        "lavfi",
        "-i",
        "aevalsrc=floor(32767*sin(2*PI*440*t))/32768|floor(9000*sin(2*PI*999*t))/32768"
        ":s=16000:d=0.2",
        "-c:a",
        codec,
        "OUT"};
  };
  const MadeAiff cases[] = {
      {"sox8.aiff", true, sox("8"), 8, nullptr},
      {"sox16.aiff", true, sox("16"), 16, nullptr},
      {"sox24.aiff", true, sox("24"), 24, nullptr},
      {"sox32.aiff", true, sox("32"), 32, nullptr},
      {"ffmpeg_sowt.aifc", false, ffmpeg("pcm_s16le"), 16, "sowt"},
      {"ffmpeg_fl32.aifc", false, ffmpeg("pcm_f32be"), 0, "fl32"},
  };
  for (const MadeAiff& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = TempPath(c.name);
    std::vector<std::string> args = c.args;
    std::replace(args.begin(), args.end(), std::string("OUT"), path);
    // ffmpeg picks AIFC for the little-endian and float codecs by itself.
    if (!c.bySox)
      args.insert(args.end() - 1, {"-f", "aiff"});
    ASSERT_TRUE(c.bySox ? RunSox(args) : RunFfmpeg(args));
    if (c.compression) {
      // Makes sure that the file really is of the type that the case is about; otherwise it could
      // pass through another branch of the reader.
      std::vector<uint8_t> bytes = ReadFileBytes(path);
      ASSERT_NE(std::search(bytes.begin(), bytes.end(), c.compression, c.compression + 4),
                bytes.end());
    }

    std::vector<float> expected;
    if (c.bits == 0) {
      expected = SoxFloatSamples(path, 32);
    } else {
      for (int32_t s : SoxSignedSamples(path, c.bits)) {
        switch (c.bits) {
          case 8:
            // Divided by the largest positive value, so -128 comes out slightly below -1, at about
            // -1.008.
            expected.push_back(float(s) / 127.0f);
            break;
          case 16:
            expected.push_back(float(s) / 32767.0f);
            break;
          case 24:
            // Widened to 32 bits first: -1 becomes 0xFFFFFF00, which is -256. The shift is done
            // unsigned and the division in double, so rounding to float comes last.
            expected.push_back(float(double(int32_t(uint32_t(s) << 8)) / 2147483647.0));
            break;
          default:
            expected.push_back(float(double(s) / 2147483647.0));
        }
      }
    }
    SoxFileInfo info;
    ASSERT_TRUE(SoxInfo(path, &info));
    LSoundSource source = OpenAiffFile(path.c_str());
    ASSERT_EQ(source.GetStatus(), kSourceUsable);
    EXPECT_EQ(source.GetRate(), info.rateHz);
    EXPECT_EQ(source.GetChannels(), 2);
    ASSERT_EQ(source->GetLength(), info.frames);
    ASSERT_EQ(expected.size(), size_t(info.frames) * 2);
    EXPECT_TRUE(ReadFrames(source, info.frames, 777) == expected);
  }
}

// An AIFF or AIFC file of mono 16-bit samples built by hand.
struct AiffParts {
  const char* formType = "AIFF";
  // Only what COMM claims; the samples are written as 16 bits whatever it says.
  uint16_t sampleSize = 16;
  const char* compression = nullptr;  // AIFC only
  uint32_t ssndOffset = 0;
  bool ssndFirst = false;
};

std::string WriteAiff(const std::string& name,
                      const AiffParts& parts,
                      const std::vector<int16_t>& samples) {
  ByteWriter comm;
  comm.BE16(1)
      .BE32(uint32_t(samples.size()))
      .BE16(parts.sampleSize)
      .Bytes(Extended(0x400B, 0xFA000000));
  // The type and two zero bytes bring COMM to 24 bytes, past the 22 from which the reader takes a
  // type.
  if (parts.compression)
    comm.Text(parts.compression).U8(0).U8(0);
  ByteWriter ssnd;
  ssnd.BE32(parts.ssndOffset).BE32(0);
  for (uint32_t i = 0; i < parts.ssndOffset; ++i)
    ssnd.U8(0xEE);
  for (int16_t s : samples)
    ssnd.BE16(uint16_t(s));

  ByteWriter commChunk, ssndChunk;
  commChunk.Text("COMM").BE32(uint32_t(comm.Size())).Bytes(comm.Get());
  if (comm.Size() % 2)
    commChunk.U8(0);
  // The chunk size counts the two fields and the filler: four samples with offset 4 give 8 + 4 + 8
  // = 20.
  ssndChunk.Text("SSND").BE32(uint32_t(ssnd.Size())).Bytes(ssnd.Get());
  ByteWriter body;
  body.Text(parts.formType);
  if (parts.ssndFirst) {
    body.Bytes(ssndChunk.Get()).Bytes(commChunk.Get());
  } else {
    body.Bytes(commChunk.Get()).Bytes(ssndChunk.Get());
  }
  ByteWriter file;
  file.Text("FORM").BE32(uint32_t(body.Size())).Bytes(body.Get());
  std::string path = TempPath(name);
  // EXPECT and not ASSERT, because a fatal gtest assertion can only be used in a function that
  // returns void.
  EXPECT_TRUE(WriteFileBytes(path, file.Get()));
  return path;
}

TEST(AiffReader, HandMadeLayouts) {
  // Both ends of the range are included; -32768 is expected slightly below -1, so the reader must
  // not clamp it.
  const std::vector<int16_t> samples = {1000, -1000, 32767, -32768};
  std::vector<float> expected;
  for (int16_t s : samples)
    expected.push_back(float(s) / 32767.0f);

  AiffParts plain;
  LSoundSource source = OpenAiffFile(WriteAiff("plain.aiff", plain, samples).c_str());
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  EXPECT_EQ(source.GetRate(), 8000);
  EXPECT_EQ(ReadFrames(source, 4), expected);

  // The SSND offset skips bytes before the first sample; they do not count as samples.
  AiffParts offset;
  offset.ssndOffset = 4;
  source = OpenAiffFile(WriteAiff("offset.aiff", offset, samples).c_str());
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  EXPECT_EQ(source->GetLength(), 4);
  EXPECT_EQ(ReadFrames(source, 4), expected);

  AiffParts twos;
  twos.formType = "AIFC";
  twos.compression = "twos";
  source = OpenAiffFile(WriteAiff("twos.aifc", twos, samples).c_str());
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  EXPECT_EQ(ReadFrames(source, 4), expected);
}

TEST(AiffReader, StatusOfUnsupportedAndBrokenFiles) {
  const std::vector<int16_t> samples = {1, 2, 3};
  struct Case {
    const char* name;
    AiffParts parts;
    int32_t status;
  };
  // No PCM format has 12 bits, and an AIFF file is not looked up in the AIFC table.
  AiffParts twelveBits;
  twelveBits.sampleSize = 12;
  AiffParts ssndFirst;
  ssndFirst.ssndFirst = true;
  // Has a table row without an opener, so the status comes from that row.
  AiffParts ima4;
  ima4.formType = "AIFC";
  ima4.compression = "ima4";
  // Has no row at all and gets the reader's own default status.
  AiffParts unknownType;
  unknownType.formType = "AIFC";
  unknownType.compression = "abcd";
  AiffParts wrongForm;
  wrongForm.formType = "WAVE";
  const Case cases[] = {
      {"12 bits", twelveBits, kSourceUnsupportedVariant},
      {"SSND before COMM", ssndFirst, kSourceBadFormat},
      {"ima4", ima4, kSourceUnsupportedVariant},
      {"unknown compression", unknownType, kSourceUnsupportedVariant},
      {"not AIFF", wrongForm, kSourceBadFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OpenAiffFile(WriteAiff("case.aif", c.parts, samples).c_str()).GetStatus(), c.status);
  }
  EXPECT_EQ(OpenAiffFile(TempPath("missing.aif").c_str()).GetStatus(), kSourceCannotOpen);

  // A COMM body shorter than 18 bytes.
  ByteWriter shortComm;
  // COMM declares 10 bytes and has them all, so it is the length check that refuses the file, not
  // a failed read.
  shortComm.Text("FORM").BE32(26).Text("AIFF").Text("COMM").BE32(10).BE32(0).BE32(0).BE16(0);
  std::string path = TempPath("shortcomm.aif");
  ASSERT_TRUE(WriteFileBytes(path, shortComm.Get()));
  EXPECT_EQ(OpenAiffFile(path.c_str()).GetStatus(), kSourceBadFormat);
}

TEST(AiffReader, HeaderFunctions) {
  AiffParts parts;
  parts.ssndOffset = 2;
  std::string path = WriteAiff("header.aiff", parts, {0x1234});
  // ReadAiffHeader leaves the descriptor open whatever it returns, so the test opens and closes it
  // itself.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  AiffFormHeader form;
  AiffCommChunk comm;
  AiffSsndChunk ssnd;
  ASSERT_EQ(ReadAiffHeader(fd, &form, &comm, &ssnd), kSourceUsable);
  EXPECT_EQ(comm.channels, 1);
  EXPECT_EQ(comm.sampleFrames, 1u);
  EXPECT_EQ(comm.sampleSize, 16);
  EXPECT_EQ(ssnd.offset, 2u);
  // Left at the first sample.
  uint8_t first[2];
  // 12 bytes of FORM, 26 of COMM, 16 of SSND header and fields and 2 skipped put the offset at 56.
  ASSERT_EQ(read(fd, first, 2), 2);
  EXPECT_EQ(first[0], 0x12);
  EXPECT_EQ(first[1], 0x34);
  close(fd);
  EXPECT_EQ(ReadAiffHeader(-1, &form, &comm, &ssnd), kSourceCannotOpen);

  // A negative chunk length ends the search.
  ByteWriter negative;
  // A COMM chunk follows directly, so skipping the bad chunk as if it were empty would wrongly
  // find it.
  negative.Text("JUNK").BE32(0x80000000).Text("COMM").BE32(0);
  path = TempPath("negative.bin");
  ASSERT_TRUE(WriteFileBytes(path, negative.Get()));
  fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  AiffChunkHeader header;
  EXPECT_FALSE(FindAiffChunk(fd, &header, "COMM"));
  close(fd);
}

}  // namespace
}  // namespace tarvel::test
