#include "audio/formats/flac/flac_file_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "audio/formats/flac/flac_frame_header.h"
#include "audio/formats/flac/flac_frame_walker.h"
#include "audio/formats/flac/flac_stream_builder_for_testing.h"
#include "audio/formats/format_bytes.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/fake_memory_measures.h"
#include "tests/support/reader_test_support.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

constexpr uint64_t kPlentyOfMemory = uint64_t(64) << 30;

// The float the reader makes of a `bits`-bit sample.
float Scaled(int32_t sample, int bits) {
  switch (bits) {
    case 8:
      return float(sample) / 127.0f;
    case 16:
      return float(sample) / 32767.0f;
    default:
      return float(double(int64_t(sample) * 256) / 2147483647.0);
  }
}

// The interleaved samples that `flac -d` writes for `path`, scaled as the reader scales them;
// `status` gets its exit status (it still writes what it decoded before an error it reports).
std::vector<float> FlacDecodedAnyway(const std::string& path, int bits, int* status) {
  std::string raw;
  *status = RunTool(
      {"flac", "-d", "-s", "-c", "--force-raw-format", "--endian=little", "--sign=signed", path},
      &raw);
  const size_t width = size_t(bits / 8);
  std::vector<float> out;
  for (size_t i = 0; i + width <= raw.size(); i += width) {
    uint32_t word = 0;
    for (size_t b = 0; b < width; ++b)
      word |= uint32_t(uint8_t(raw[i + b])) << (8 * b);
    const uint32_t shift = 32 - uint32_t(bits);
    out.push_back(Scaled(int32_t(word << shift) >> shift, bits));
  }
  return out;
}

// The interleaved samples that `flac -d` decodes from `path`, which it must decode without error.
std::vector<float> FlacDecoded(const std::string& path, int bits) {
  int status = 0;
  std::vector<float> out = FlacDecodedAnyway(path, bits, &status);
  EXPECT_EQ(status, 0);
  return out;
}

// Encodes `seconds` of tones and noise with sox and flac; returns the FLAC path. Stereo is noise
// plus and minus a sweep, so that encoders choose mid/side coding.
std::string MakeFlac(const std::string& name,
                     int bits,
                     int channels,
                     int rateHz,
                     double seconds,
                     const std::vector<std::string>& flacArgs) {
  const std::string wav = TempPath(name + ".wav");
  const std::string flac = TempPath(name + ".flac");
  std::vector<std::string> sox = {"-n",
                                  "-r",
                                  std::to_string(rateHz),
                                  "-c",
                                  std::to_string(channels),
                                  "-b",
                                  std::to_string(bits),
                                  wav,
                                  "synth",
                                  std::to_string(seconds)};
  if (channels == 2)
    sox.insert(sox.end(),
               {"pinknoise", "sine", "300-3000", "vol", "0.3", "remix", "1,2", "1v-1,2"});
  else
    sox.insert(sox.end(), {"sine", "300-3000", "pinknoise", "sine", "440", "vol", "0.7"});
  EXPECT_TRUE(RunSox(sox));
  std::vector<std::string> argv = {"flac", "-s", "-f", "--channel-map=none"};
  argv.insert(argv.end(), flacArgs.begin(), flacArgs.end());
  argv.insert(argv.end(), {wav, "-o", flac});
  EXPECT_EQ(RunTool(argv), 0);
  return flac;
}

// The frame lines of `flac -a`: "frame=N offset=X ... channel_assignment=...".
std::vector<std::string> FrameAnalysis(const std::string& flacPath) {
  const std::string analysis = TempPath("analysis.txt");
  EXPECT_EQ(RunTool({"flac", "-s", "-f", "-a", flacPath, "-o", analysis}), 0);
  std::vector<uint8_t> text = ReadFileBytes(analysis);
  std::istringstream lines(std::string(text.begin(), text.end()));
  std::vector<std::string> frames;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("frame=", 0) == 0)
      frames.push_back(line);
  }
  return frames;
}

std::vector<size_t> FrameOffsets(const std::string& flacPath) {
  std::vector<size_t> offsets;
  for (const std::string& line : FrameAnalysis(flacPath))
    offsets.push_back(std::stoul(line.substr(line.find("\toffset=") + 8)));
  return offsets;
}

LSoundSource OpenBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = TempPath(name);
  EXPECT_TRUE(WriteFileBytes(path, bytes));
  return OpenFlacFile(path.c_str());
}

void ExpectSamples(const std::vector<float>& got, const std::vector<float>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  size_t mismatches = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] != expected[i] && mismatches++ < 5)
      ADD_FAILURE() << "sample " << i << ": got " << got[i] << ", expected " << expected[i];
  }
  EXPECT_EQ(mismatches, 0u);
}

struct EncodedCase {
  const char* name;
  int bits;
  int channels;
  int rateHz;
  double seconds;
  std::vector<std::string> flacArgs;
};

void PrintTo(const EncodedCase& c, std::ostream* os) {
  *os << c.name;
}

class FlacEncodedFiles : public ::testing::TestWithParam<EncodedCase> {};

TEST_P(FlacEncodedFiles, DecodeToTheIntegersOfFlac) {
  const EncodedCase& c = GetParam();
  // Whatever the machine has free, the guard lets the decoder's buffers through.
  FakeMemoryMeasures memory(kPlentyOfMemory);
  const std::string path = MakeFlac(c.name, c.bits, c.channels, c.rateHz, c.seconds, c.flacArgs);
  LSoundSource source = OpenFlacFile(path.c_str());
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  EXPECT_EQ(source.GetRate(), c.rateHz);
  EXPECT_EQ(source.GetChannels(), c.channels);
  EXPECT_EQ(source.GetMaxAmplitude(), 0.9999695f);
  if (c.channels == 2 && c.flacArgs[0] == "-8" && c.flacArgs.size() == 1) {
    // The stereo signal makes flac code mid/side frames: check that the case covers them.
    size_t midSide = 0;
    for (const std::string& frame : FrameAnalysis(path))
      midSide += frame.find("channel_assignment=MID_SIDE") != std::string::npos;
    EXPECT_GT(midSide, 0u);
  }
  const std::vector<float> expected = FlacDecoded(path, c.bits);
  ASSERT_EQ(source->GetLength() * c.channels, int64_t(expected.size()));
  ExpectSamples(ReadFrames(source, source->GetLength(), 1000), expected);
  EXPECT_EQ(source->GetPosition(), source->GetLength());
}

INSTANTIATE_TEST_SUITE_P(
    Flac,
    FlacEncodedFiles,
    ::testing::Values(
        EncodedCase{"level0", 16, 2, 44100, 0.4, {"-0"}},
        EncodedCase{"level5", 16, 2, 44100, 0.4, {"-5"}},
        EncodedCase{"level8", 16, 2, 44100, 0.4, {"-8"}},
        EncodedCase{"level8_independent", 16, 2, 44100, 0.3, {"-8", "--no-mid-side"}},
        EncodedCase{"lpc32", 16, 2, 44100, 0.3, {"--lax", "-l", "32", "-b", "4096"}},
        EncodedCase{"lpc32_24bit", 24, 1, 48000, 0.3, {"--lax", "-8", "-l", "32"}},
        EncodedCase{"block192", 16, 2, 44100, 0.2, {"-b", "192"}},
        EncodedCase{"block65535_24bit", 24, 2, 44100, 1.6, {"--lax", "-8", "-b", "65535"}},
        EncodedCase{"bits8_mono", 8, 1, 8000, 0.5, {"-5"}},
        EncodedCase{"bits24_mid_side", 24, 2, 48000, 0.3, {"-8"}},
        EncodedCase{"bits24_independent", 24, 2, 48000, 0.3, {"-8", "--no-mid-side"}},
        EncodedCase{"three_channels", 16, 3, 22050, 0.3, {"-8"}},
        EncodedCase{"eight_channels", 24, 8, 16000, 0.3, {"-5"}}),
    [](const ::testing::TestParamInfo<EncodedCase>& info) { return std::string(info.param.name); });

TEST(FlacFileReader, OpensAfterTwoId3Tags) {
  const std::string path = MakeFlac("tagged", 16, 1, 8000, 0.2, {"-5"});
  const std::vector<uint8_t> flac = ReadFileBytes(path);
  // Tag sizes in 7-bit digits: 5 bytes, then 130 bytes (digits 1 and 2).
  std::vector<uint8_t> bytes = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 5, 1, 2, 3, 4, 5};
  const std::vector<uint8_t> second = {'I', 'D', '3', 4, 0, 0, 0, 0, 1, 2};
  bytes.insert(bytes.end(), second.begin(), second.end());
  bytes.insert(bytes.end(), 130, 0xFF);
  bytes.insert(bytes.end(), flac.begin(), flac.end());
  LSoundSource source = OpenBytes("tagged_twice.flac", bytes);
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  ExpectSamples(ReadFrames(source, source->GetLength()), FlacDecoded(path, 16));
}

// A file written as a stream (through a pipe) declares 0 samples; its length comes from the last
// frame (numbered by frame: all frames before it have the first one's block size).
TEST(FlacFileReader, UndeclaredLengthIsFoundFromTheLastFrame) {
  const std::string path = MakeFlac("zero", 16, 2, 8000, 1.3, {"-5"});
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  // The 36-bit total in STREAMINFO: low nibble of body byte 13 and bytes 14-17 (body at 8).
  bytes[8 + 13] &= 0xF0;
  for (int i = 14; i < 18; ++i)
    bytes[size_t(8 + i)] = 0;
  LSoundSource source = OpenBytes("zero_total.flac", bytes);
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  EXPECT_EQ(source->GetLength(), 10400);
  ExpectSamples(ReadFrames(source, source->GetLength()), FlacDecoded(path, 16));
  source->Seek(9000);
  const std::vector<float> all = FlacDecoded(path, 16);
  ExpectSamples(ReadFrames(source, 1400), std::vector<float>(all.begin() + 18000, all.end()));
}

// STREAMINFO's body starts at byte 8: the rate is its 20 bits from body byte 10, then 3 bits of
// channels less one, 5 of sample size less one and the 36-bit total.
void SetStreamInfoRate(std::vector<uint8_t>& bytes, uint32_t rate) {
  bytes[8 + 10] = uint8_t(rate >> 12);
  bytes[8 + 11] = uint8_t(rate >> 4);
  bytes[8 + 12] = uint8_t((bytes[8 + 12] & 0x0F) | (rate & 15) << 4);
}

void SetStreamInfoTotal(std::vector<uint8_t>& bytes, uint64_t total) {
  bytes[8 + 13] = uint8_t((bytes[8 + 13] & 0xF0) | (total >> 32));
  for (int i = 0; i < 4; ++i)
    bytes[size_t(8 + 14 + i)] = uint8_t(total >> (24 - 8 * i));
}

// A file's declared length holds only as far as its frames bear it out: a length no file can
// hold, a file cut short, headers that contradict their frames. Each case changes a good file
// of three frames (4096, 4096 and 2208 samples at 8000 Hz, stereo). The reader gives exactly the
// sound the frames hold, never silence in place of what is missing, or refuses the file; `flac -d`
// must agree: it writes the same samples (reporting the length it did not find) or refuses too.
struct LyingFlacCase {
  const char* name;
  std::function<void(std::vector<uint8_t>& bytes, const std::vector<size_t>& frameOffsets)> change;
  int64_t frames;       // what the reader gives; -1: it refuses the file as damaged
  bool flacDecodesToo;  // whether `flac -d` writes those frames (else it refuses the file)
};

TEST(FlacFileReader, DeclaredLengthHoldsOnlyAsFarAsTheFrames) {
  const std::string path = MakeFlac("lying", 16, 2, 8000, 1.3, {"-5"});
  const std::vector<uint8_t> good = ReadFileBytes(path);
  const std::vector<size_t> offsets = FrameOffsets(path);
  ASSERT_EQ(offsets.size(), 3u);
  const std::vector<float> all = FlacDecoded(path, 16);
  ASSERT_EQ(all.size(), 10400u * 2);
  const std::vector<LyingFlacCase> cases = {
      {"claims 2^36-1 samples",
       [](std::vector<uint8_t>& b, const std::vector<size_t>&) {
         SetStreamInfoTotal(b, (uint64_t(1) << 36) - 1);
       },
       10400, true},
      {"cut inside the last frame",
       [](std::vector<uint8_t>& b, const std::vector<size_t>& o) { b.resize(o[2] + 100); }, 8192,
       false},
      {"cut inside the second frame",
       [](std::vector<uint8_t>& b, const std::vector<size_t>& o) { b.resize(o[1] + 100); }, 4096,
       false},
      {"undeclared length, cut inside the last frame",
       [](std::vector<uint8_t>& b, const std::vector<size_t>& o) {
         SetStreamInfoTotal(b, 0);
         b.resize(o[2] + 100);
       },
       8192, false},
      {"the first 100 bytes",
       [](std::vector<uint8_t>& b, const std::vector<size_t>&) { b.resize(100); }, -1, false},
      {"no frame after the metadata",
       [](std::vector<uint8_t>& b, const std::vector<size_t>& o) { b.resize(o[0]); }, -1, false},
      {"8 channels declared over frames of 2",
       [](std::vector<uint8_t>& b, const std::vector<size_t>&) {
         b[8 + 12] = uint8_t((b[8 + 12] & 0xF1) | 7 << 1);
       },
       -1, false},
      {"16000 Hz declared over frames of 8000 Hz",
       [](std::vector<uint8_t>& b, const std::vector<size_t>&) { SetStreamInfoRate(b, 16000); }, -1,
       false},
  };
  for (const LyingFlacCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    c.change(bytes, offsets);
    const std::string changed = TempPath("lying_changed.flac");
    ASSERT_TRUE(WriteFileBytes(changed, bytes));
    LSoundSource source = OpenFlacFile(changed.c_str());
    int status = 0;
    const std::vector<float> byFlac = FlacDecodedAnyway(changed, 16, &status);
    if (c.frames < 0) {
      EXPECT_EQ(source.GetStatus(), kSourceBadFormat);
      EXPECT_NE(status, 0);
      EXPECT_TRUE(byFlac.empty());
      continue;
    }
    ASSERT_EQ(source.GetStatus(), kSourceUsable);
    ASSERT_EQ(source->GetLength(), c.frames);
    const std::vector<float> read = ReadFrames(source, c.frames, 1000);
    ExpectSamples(read, std::vector<float>(all.begin(), all.begin() + c.frames * 2));
    if (c.flacDecodesToo)
      ExpectSamples(read, byFlac);
    else
      EXPECT_NE(status, 0);
  }

  // A declared rate of 0 cannot be played: the file is damaged (`flac -d` takes the frames' rate).
  std::vector<uint8_t> noRate = good;
  SetStreamInfoRate(noRate, 0);
  EXPECT_EQ(OpenBytes("no_rate.flac", noRate).GetStatus(), kSourceBadFormat);
}

TEST(FlacFileReader, RefusesFilesThatAreNotFlac) {
  EXPECT_EQ(OpenFlacFile(TempPath("missing.flac").c_str()).GetStatus(), kSourceCannotOpen);
  const std::vector<uint8_t> good = ReadFileBytes(MakeFlac("good", 16, 1, 8000, 0.1, {"-5"}));
  std::vector<uint8_t> notFlac = good;
  notFlac[0] = 'X';
  std::vector<uint8_t> firstNotStreamInfo = good;
  firstNotStreamInfo[4] = (firstNotStreamInfo[4] & 0x80) | 4;
  EXPECT_EQ(OpenBytes("x.flac", notFlac).GetStatus(), kSourceBadFormat);
  EXPECT_EQ(OpenBytes("y.flac", firstNotStreamInfo).GetStatus(), kSourceBadFormat);
  EXPECT_EQ(OpenBytes("z.flac", {'f', 'L', 'a', 'C'}).GetStatus(), kSourceBadFormat);

  // A second STREAMINFO block among the metadata makes the source bad.
  FlacStreamBuilder builder(8000, 1, 16, 10);
  std::vector<uint8_t>& twice = builder.Bytes();
  twice[4] = 0;  // the first block is no longer the last
  std::vector<uint8_t> again(twice.begin() + 4, twice.begin() + 42);
  twice.insert(twice.end(), again.begin(), again.end());
  LSoundSource bad = OpenBytes("twice.flac", twice);
  EXPECT_EQ(bad.GetStatus(), kSourceBadFormat);
  EXPECT_EQ(ReadFrames(bad, 10), std::vector<float>(10, 0.0f));
}

// A file with one frame made invalid: the frame becomes silence of its length (its block size
// when its header holds, else the gap the next frame's number shows) and every later frame decodes
// exactly in its place; reads and seeks agree on that timeline.
class FlacDamagedFrame : public ::testing::TestWithParam<const char*> {};

// Makes the frame at `offset` of the FLAC bytes invalid: "header" gives it the invalid block-size
// code 0, "subframe" the reserved subframe type 2 in the first subframe (after the header).
void DamageFrame(std::vector<uint8_t>& bytes, size_t offset, const std::string& how) {
  if (how == "header")
    bytes[offset + 2] &= 0x0F;
  else
    bytes[offset + FlacFrameHeaderLength(&bytes[offset])] = 0x04;
}

TEST_P(FlacDamagedFrame, IsSilencedAndLaterFramesDecode) {
  constexpr size_t kDamaged = 3;
  constexpr int64_t kBlock = 1152;
  const std::string path = MakeFlac("damage", 16, 2, 44100, 0.5, {"-5", "-b", "1152"});
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  const std::vector<size_t> offsets = FrameOffsets(path);
  ASSERT_GT(offsets.size(), kDamaged + 3);
  DamageFrame(bytes, offsets[kDamaged], GetParam());
  LSoundSource source = OpenBytes("damaged.flac", bytes);
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  std::vector<float> expected = FlacDecoded(path, 16);
  const int64_t length = int64_t(expected.size()) / 2;
  std::fill(expected.begin() + kDamaged * kBlock * 2,
            expected.begin() + (kDamaged + 1) * kBlock * 2, 0.0f);
  ASSERT_EQ(source->GetLength(), length);
  ExpectSamples(ReadFrames(source, length, 700), expected);

  // Seeks before, at and beyond the damage, from a freshly opened file and once decoded.
  for (bool fresh : {true, false}) {
    LSoundSource seeking = fresh ? OpenBytes("damaged.flac", bytes) : source;
    for (int64_t target : {kBlock * 5 + 17, int64_t(100), kBlock * 3, length - 300}) {
      SCOPED_TRACE(target);
      seeking->Seek(target);
      std::vector<float> want(expected.begin() + target * 2, expected.begin() + (target + 300) * 2);
      ExpectSamples(ReadFrames(seeking, 300), want);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Flac, FlacDamagedFrame, ::testing::Values("header", "subframe"));

TEST(FlacFileReader, SeeksAreSampleExact) {
  // Short blocks and about 3.5 seek-index spacings of audio, with and without a seek table.
  for (const std::vector<std::string>& seekTable :
       {std::vector<std::string>{"--no-seektable"}, std::vector<std::string>{"-S", "0.5s"}}) {
    SCOPED_TRACE(seekTable[0]);
    std::vector<std::string> args = {"-5", "-b", "1152"};
    args.insert(args.end(), seekTable.begin(), seekTable.end());
    const std::string path = MakeFlac("seek", 16, 2, 32000, 3.6, args);
    const std::vector<float> all = FlacDecoded(path, 16);
    LSoundSource source = OpenFlacFile(path.c_str());
    const int64_t length = source->GetLength();
    ASSERT_EQ(length * 2, int64_t(all.size()));
    // The seek table is read (and kept), though seeks do not depend on it.
    const uint64_t points = static_cast<FlacFileReader*>(source.Get())->GetSeekPointCount();
    EXPECT_EQ(points, seekTable.size() == 1 ? 0u : 8u);
    constexpr int64_t kRead = 2000;
    // Forward and backward, across frame and index-spacing boundaries, up to and past the end.
    for (int64_t target : {int64_t(100000), int64_t(1), int64_t(1151), int64_t(1152), int64_t(0),
                           int64_t(32768), int64_t(70000), length - 500, length, length + 50,
                           int64_t(-100), int64_t(65536 + 1152 * 3 + 5)}) {
      SCOPED_TRACE(target);
      source->Seek(target);
      EXPECT_EQ(source->GetPosition(), target);
      std::vector<float> want(size_t(kRead) * 2, 0.0f);
      for (int64_t i = 0; i < kRead; ++i) {
        const int64_t frame = target + i;
        if (frame >= 0 && frame < length) {
          want[size_t(i) * 2] = all[size_t(frame) * 2];
          want[size_t(i) * 2 + 1] = all[size_t(frame) * 2 + 1];
        }
      }
      ExpectSamples(ReadFrames(source, kRead, 900), want);
      EXPECT_EQ(source->GetPosition(), target + kRead);
    }
  }
}

// Targets far beyond what was read are found by the frame headers (SEEKTABLE, then bisection).
// Seeks and reads must agree: on a clean file, and on a file with a damaged frame, from a freshly
// opened file that has not seen the damage and from one that has read past it.
TEST(FlacFileReader, FarSeeksByFrameHeadersAgreeWithReads) {
  constexpr int64_t kBlock = 1152;
  constexpr int64_t kRead = 1500;
  for (const std::vector<std::string>& seekTable :
       {std::vector<std::string>{"--no-seektable"}, std::vector<std::string>{"-S", "10s"}}) {
    SCOPED_TRACE(seekTable[0]);
    std::vector<std::string> args = {"-5", "-b", "1152"};
    args.insert(args.end(), seekTable.begin(), seekTable.end());
    const std::string path = MakeFlac("far", 16, 1, 8000, 70.0, args);
    const std::vector<float> clean = FlacDecoded(path, 16);
    const int64_t length = int64_t(clean.size());
    auto expectAt = [&](LSoundSource& source, const std::vector<float>& all, int64_t target) {
      SCOPED_TRACE(target);
      source->Seek(target);
      const int64_t n = std::min(kRead, length - target);
      ExpectSamples(ReadFrames(source, n),
                    std::vector<float>(all.begin() + target, all.begin() + target + n));
      EXPECT_EQ(source->GetPosition(), target + n);
    };

    LSoundSource fresh = OpenFlacFile(path.c_str());
    ASSERT_EQ(fresh->GetLength(), length);
    for (int64_t target : {int64_t(300001), int64_t(150000), length - 700, int64_t(140000),
                           int64_t(480000), int64_t(kBlock * 200)})
      expectAt(fresh, clean, target);

    // Frame 278 (at 40 s) made invalid: reads give silence in its place.
    constexpr size_t kDamaged = 278;
    const std::vector<size_t> offsets = FrameOffsets(path);
    ASSERT_GT(offsets.size(), kDamaged + 1);
    std::vector<float> silenced = clean;
    std::fill(silenced.begin() + kDamaged * kBlock, silenced.begin() + (kDamaged + 1) * kBlock,
              0.0f);
    for (const char* how : {"header", "subframe"}) {
      SCOPED_TRACE(how);
      std::vector<uint8_t> bytes = ReadFileBytes(path);
      DamageFrame(bytes, offsets[kDamaged], how);
      LSoundSource fromStart = OpenBytes("far-damaged.flac", bytes);
      ExpectSamples(ReadFrames(fromStart, length), silenced);

      LSoundSource unseen = OpenBytes("far-damaged.flac", bytes);
      for (int64_t target : {int64_t(520000), int64_t(kDamaged * kBlock - 100), int64_t(250000),
                             int64_t(150007), length - 900})
        expectAt(unseen, silenced, target);

      LSoundSource pastDamage = OpenBytes("far-damaged.flac", bytes);
      ReadFrames(pastDamage, 45 * 8000);
      for (int64_t target : {int64_t(520000), length - 900, int64_t(400000), int64_t(200000)})
        expectAt(pastDamage, silenced, target);
    }
  }
}

// From any byte inside a frame, the walker finds the next frame (the last one too, followed by the
// end of the file), whether the STREAMINFO's largest frame size is unknown, true, or far too small
// (the first, short read then cannot settle the answer and the full read does).
TEST(FlacFrameWalker, FindsTheNextFrameWhateverTheStatedFrameSize) {
  const std::string path = MakeFlac("walk", 16, 2, 44100, 2.0, {"-5", "-b", "4608"});
  const std::vector<size_t> offsets = FrameOffsets(path);
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  ASSERT_GT(offsets.size(), 5u);
  FlacStreamInfo info;
  info.Parse(bytes.data() + 8);               // after "fLaC" and the block header
  ASSERT_GT(offsets[2] - offsets[1], 8192u);  // frames longer than the shortest first read
  const int fd = OpenForReading(path.c_str());
  ASSERT_GE(fd, 0);
  for (const uint32_t stated : {info.maxFrameSize, 0u, 1u}) {
    SCOPED_TRACE(stated);
    FlacStreamInfo statedInfo = info;
    statedInfo.maxFrameSize = stated;
    const FlacFrameWalker walker(fd, statedInfo);
    for (size_t k = 0; k + 1 < offsets.size(); ++k) {
      const size_t next = offsets[k + 1];
      for (const size_t from : {offsets[k] + 1, (offsets[k] + next) / 2, next - 1}) {
        FlacFrameHeader header;
        int64_t offset = 0;
        ASSERT_TRUE(walker.FindFrameFrom(int64_t(from), int64_t(bytes.size()), &header, &offset))
            << "from " << from;
        EXPECT_EQ(offset, int64_t(next)) << "from " << from;
        EXPECT_EQ(header.number, k + 1) << "from " << from;
      }
    }
  }
  close(fd);
}

// After damage that hid frame headers, the gap up to the next intact frame's number is filled with
// silence only as far as the skipped bytes could have held frames (each at least 11 bytes here,
// with blocks of 4 samples); a larger gap or a number going backwards is not filled, and the next
// frame follows at once.
TEST(FlacFileReader, GapsAfterLostHeadersAreFilledAsFarAsTheBytesAllow) {
  struct GapCase {
    const char* name;
    uint32_t lostFrames;
    uint32_t nextNumber;
    size_t silence;
  };
  const GapCase cases[] = {
      {"one frame lost", 1, 2, 4},
      {"two frames lost", 2, 3, 8},
      {"a number beyond what the bytes hold", 1, 3, 0},
      {"a number going backwards", 1, 1, 0},
  };
  auto plain = [](int32_t value) {
    return [value](FlacBitWriter& w) { PutConstantSubframe(w, 16, value); };
  };
  for (const GapCase& c : cases) {
    SCOPED_TRACE(c.name);
    FlacStreamBuilder builder(8000, 1, 16, 4 * (c.nextNumber + 1));
    builder.AddFrame(0, 4, 0, 4, plain(111));
    for (uint32_t i = 0; i < c.lostFrames; ++i) {
      const size_t at = builder.AddFrame(1 + i, 4, 0, 4, plain(999));
      builder.Bytes()[at + 3] |= 0xF0;  // a reserved channel code: the header is refused
    }
    builder.AddFrame(c.nextNumber, 4, 0, 4, plain(222));
    LSoundSource source = OpenBytes("gap.flac", builder.Bytes());
    ASSERT_EQ(source.GetStatus(), kSourceUsable);
    std::vector<float> want(4, Scaled(111, 16));
    want.resize(4 + c.silence, 0.0f);
    want.insert(want.end(), 4, Scaled(222, 16));
    want.resize(size_t(source->GetLength()), 0.0f);
    ExpectSamples(ReadFrames(source, source->GetLength()), want);
  }
}

// Every sample size decodes, scaled by 2^(bits-1) - 1. Hand-made frames carry 12 and 20 bits;
// flac encodes 12 and 20 bits from a WAV whose extensible header declares that many valid bits,
// and 32 bits from sox's 32-bit WAV.
TEST(FlacFileReader, DecodesEverySampleSize) {
  for (uint32_t bits : {12u, 20u}) {
    SCOPED_TRACE(bits);
    FlacStreamBuilder builder(11025, 2, bits, 8);
    for (uint32_t frame = 0; frame < 2; ++frame) {
      builder.AddFrame(frame, 4, 1, bits == 12 ? 2 : 5, [bits](FlacBitWriter& w) {
        PutVerbatimSubframe(w, bits, {100, -200, 300, -400});
        PutConstantSubframe(w, bits, 1000);
      });
    }
    LSoundSource source = OpenBytes("odd.flac", builder.Bytes());
    ASSERT_EQ(source.GetStatus(), kSourceUsable);
    EXPECT_EQ(source->GetLength(), 8);
    const float full = float((1 << (bits - 1)) - 1);
    std::vector<float> expected;
    for (int frame = 0; frame < 2; ++frame) {
      for (int left : {100, -200, 300, -400}) {
        expected.push_back(float(double(left) / full));
        expected.push_back(float(1000.0 / full));
      }
    }
    ExpectSamples(ReadFrames(source, 8), expected);
  }

  for (int bits : {12, 20, 32}) {
    SCOPED_TRACE(bits);
    const int container = bits == 12 ? 16 : bits == 20 ? 24 : 32;
    const std::string wav = TempPath("source.wav");
    ASSERT_TRUE(RunSox({"-n", "-r", "16000", "-c", "2", "-b", std::to_string(container), wav,
                        "synth", "0.7", "pinknoise", "sine", "300-3000", "vol", "0.9"}));
    std::vector<int32_t> samples = SoxSignedSamples(wav, container);
    ASSERT_EQ(samples.size(), 22400u);
    const int shift = container - bits;
    std::vector<float> expected;
    const double full = double((int64_t(1) << (bits - 1)) - 1);
    for (int32_t& sample : samples) {
      sample >>= shift;
      expected.push_back(float(double(sample) / full));
    }
    if (shift > 0) {
      // The same samples with the low bits cleared, behind an extensible header that declares
      // `bits` valid bits.
      ByteWriter data;
      for (int32_t sample : samples) {
        const uint32_t word = uint32_t(sample) << shift;
        for (int b = 0; b < container / 8; ++b)
          data.U8(word >> (8 * b));
      }
      ByteWriter fmt;
      fmt.Bytes(FmtBody(0xFFFE, 2, 16000, uint16_t(container))).LE16(22).LE16(uint16_t(bits));
      fmt.LE32(3).LE32(1).LE16(0).LE16(0x10);
      fmt.Bytes({0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
      ByteWriter body;
      body.Text("WAVE").Chunk("fmt ", fmt.Get()).Chunk("data", data.Get());
      ByteWriter file;
      file.Text("RIFF").LE32(uint32_t(body.Size())).Bytes(body.Get());
      ASSERT_TRUE(WriteFileBytes(wav, file.Get()));
    }
    const std::string flac = TempPath("sized.flac");
    ASSERT_EQ(RunTool({"flac", "-s", "-f", wav, "-o", flac}), 0);
    LSoundSource source = OpenFlacFile(flac.c_str());
    ASSERT_EQ(source.GetStatus(), kSourceUsable);
    ASSERT_EQ(source->GetLength(), 11200);
    ExpectSamples(ReadFrames(source, 11200), expected);
  }
}

// Hand-made frames: each case writes one frame; frames between two plain frames show whether the
// case's frame decodes or becomes silence.
struct MadeFrame {
  const char* name;
  uint32_t channels;
  uint32_t blockSize;
  uint32_t channelCode;
  uint32_t sizeCode;
  std::function<void(FlacBitWriter&)> subframes;
  std::vector<float> expected;  // interleaved
};

// What stands in for a frame that does not decode.
std::vector<float> Silence(size_t samples) {
  return std::vector<float>(samples, 0.0f);
}

std::vector<float> Floats16(const std::vector<int32_t>& samples) {
  std::vector<float> out;
  for (int32_t s : samples)
    out.push_back(Scaled(s, 16));
  return out;
}

std::vector<MadeFrame> MadeFrames() {
  const std::vector<int32_t> left = {1000, -2000, 3000, -4000};
  const std::vector<int32_t> right = {-7, 8, 32767, -32768};
  std::vector<int32_t> leftRight;
  std::vector<int32_t> side;
  std::vector<int32_t> mid;
  for (size_t i = 0; i < left.size(); ++i) {
    leftRight.push_back(left[i]);
    leftRight.push_back(right[i]);
    side.push_back(left[i] - right[i]);
    mid.push_back((left[i] + right[i]) >> 1);
  }
  // An order-2 predictor 2s[n-1] - s[n-2] (coefficients 4, -2 with shift 1).
  const std::vector<int32_t> lpcSamples = {10, 20, 35, 40, 41};
  std::vector<int32_t> lpcResiduals;
  for (size_t i = 2; i < lpcSamples.size(); ++i)
    lpcResiduals.push_back(lpcSamples[i] - (2 * lpcSamples[i - 1] - lpcSamples[i - 2]));
  const std::vector<int32_t> ramp = {5, 7, 4, 100, -100, 3, 3, 2};
  std::vector<int32_t> rampResiduals;  // order 1
  for (size_t i = 1; i < ramp.size(); ++i)
    rampResiduals.push_back(ramp[i] - ramp[i - 1]);

  return {
      {"negative constant", 1, 6, 0, 4, [](FlacBitWriter& w) { PutConstantSubframe(w, 16, -1234); },
       Floats16(std::vector<int32_t>(6, -1234))},
      {"constant with wasted bits", 1, 3, 0, 4,
       [](FlacBitWriter& w) { PutConstantSubframe(w, 16, -3, 4); },
       Floats16(std::vector<int32_t>(3, -48))},
      {"escaped partition", 1, 8, 0, 4,
       [=](FlacBitWriter& w) {
         PutFixedSubframe(w, 16, 1, {ramp[0]});
         PutResidual(w, rampResiduals, 1, 8, 1, 0, 9);
       },
       Floats16(ramp)},
      {"rice partitions", 1, 8, 0, 4,
       [=](FlacBitWriter& w) {
         PutFixedSubframe(w, 16, 1, {ramp[0]});
         PutResidual(w, rampResiduals, 2, 8, 1, 3);
       },
       Floats16(ramp)},
      {"lpc order 2", 1, 5, 0, 4,
       [=](FlacBitWriter& w) {
         PutLpcSubframeHead(w, 16, {10, 20}, 4, 1, {4, -2});
         PutResidual(w, lpcResiduals, 0, 5, 2, 2);
       },
       Floats16(lpcSamples)},
      {"left side", 2, 4, 8, 4,
       [=](FlacBitWriter& w) {
         PutVerbatimSubframe(w, 16, left);
         PutVerbatimSubframe(w, 17, side);
       },
       Floats16(leftRight)},
      {"right side", 2, 4, 9, 4,
       [=](FlacBitWriter& w) {
         PutVerbatimSubframe(w, 17, side);
         PutVerbatimSubframe(w, 16, right);
       },
       Floats16(leftRight)},
      {"mid side", 2, 4, 10, 4,
       [=](FlacBitWriter& w) {
         PutVerbatimSubframe(w, 16, mid);
         PutVerbatimSubframe(w, 17, side);
       },
       Floats16(leftRight)},
      {"12-bit frame",
       1,
       4,
       0,
       2,
       [](FlacBitWriter& w) {
         PutVerbatimSubframe(w, 12, {100, 200, 300, 400});
       },
       {100 / 2047.0f, 200 / 2047.0f, 300 / 2047.0f, 400 / 2047.0f}},
      {"partition order 9", 1, 1024, 0, 4,
       [](FlacBitWriter& w) {
         PutFixedSubframe(w, 16, 0, {});
         PutResidual(w, std::vector<int32_t>(1024, 1), 9, 1024, 0, 1);
       },
       Silence(1024)},
      {"more partitions than samples", 1, 4, 0, 4,
       [](FlacBitWriter& w) {
         PutFixedSubframe(w, 16, 0, {});
         PutResidual(w, {1, 1, 1, 1}, 3, 4, 0, 1);
       },
       Silence(4)},
      {"first partition shorter than the order", 1, 8, 0, 4,
       [](FlacBitWriter& w) {
         PutFixedSubframe(w, 16, 4, {1, 2, 3, 4});
         PutResidual(w, {1, 1, 1, 1}, 2, 8, 4, 1);
       },
       Silence(8)},
      {"order above the block size", 1, 3, 0, 4,
       [](FlacBitWriter& w) {
         PutFixedSubframe(w, 16, 4, {1, 2, 3, 4});
       },
       Silence(3)},
      // Its header is refused: the gap up to frame 2 (frames number 4-sample blocks) is silence.
      {"block size 65536", 1, 65536, 0, 4, [](FlacBitWriter& w) { PutConstantSubframe(w, 16, 1); },
       Silence(4)},
      {"reserved subframe type", 1, 4, 0, 4,
       [](FlacBitWriter& w) {
         w.Put(2 << 1, 8);
         w.Put(0, 64);
       },
       Silence(4)},
      {"padding bit set", 1, 4, 0, 4,
       [](FlacBitWriter& w) {
         w.Put(0x80, 8);
         w.Put(0, 16);
       },
       Silence(4)},
  };
}

TEST(FlacFileReader, HandMadeFramesDecodeOrBecomeSilence) {
  for (const MadeFrame& c : MadeFrames()) {
    SCOPED_TRACE(c.name);
    const uint32_t ch = c.channels;
    FlacStreamBuilder builder(8000, ch, 16, 4 + c.blockSize + 4);
    // A plain 16-bit frame before and after: 111 and 222 in every channel.
    auto plain = [ch](int32_t value) {
      return [ch, value](FlacBitWriter& w) {
        for (uint32_t i = 0; i < ch; ++i)
          PutConstantSubframe(w, 16, value);
      };
    };
    builder.AddFrame(0, 4, ch - 1, 4, plain(111));
    builder.AddFrame(1, c.blockSize, c.channelCode, c.sizeCode, c.subframes);
    builder.AddFrame(2, 4, ch - 1, 4, plain(222));
    LSoundSource source = OpenBytes("made.flac", builder.Bytes());
    ASSERT_EQ(source.GetStatus(), kSourceUsable);
    std::vector<float> want(4 * ch, Scaled(111, 16));
    want.insert(want.end(), c.expected.begin(), c.expected.end());
    want.insert(want.end(), 4 * ch, Scaled(222, 16));
    want.resize(size_t(source->GetLength()) * ch, 0.0f);
    ExpectSamples(ReadFrames(source, source->GetLength()), want);
  }
}

TEST(FlacFileReader, AllocationGuard) {
  // The residuals and partition areas of a channel are sized by the stream's block size, not for
  // the largest block in the largest number of partitions: eight channel records once took a
  // 2 MB block and 8 x 64 MiB of areas, which a guard that refuses anything above 1.5 MB turned
  // down. Now they pass it and the stream decodes.
  {
    FakeMemoryMeasures memory(3000000);
    FlacStreamBuilder builder(8000, 8, 16, 4);
    builder.AddFrame(0, 4, 7, 4, [](FlacBitWriter& w) {
      for (int i = 0; i < 8; ++i)
        PutConstantSubframe(w, 16, 5);
    });
    LSoundSource source = OpenBytes("eight.flac", builder.Bytes());
    EXPECT_EQ(source.GetStatus(), kSourceUsable);
    EXPECT_EQ(ReadFrames(source, 4), std::vector<float>(32, Scaled(5, 16)));
  }
  // A guard that refuses anything above 50 MB lets the areas of a one-channel stream through, and
  // FIXED frames decode like CONSTANT and VERBATIM ones.
  {
    FakeMemoryMeasures memory(100000000);
    FlacStreamBuilder builder(8000, 1, 16, 12);
    builder.AddFrame(0, 4, 0, 4, [](FlacBitWriter& w) { PutConstantSubframe(w, 16, 700); });
    builder.AddFrame(1, 4, 0, 4, [](FlacBitWriter& w) {
      PutFixedSubframe(w, 16, 0, {});
      PutResidual(w, {1, 2, 3, 4}, 0, 4, 0, 2);
    });
    builder.AddFrame(2, 4, 0, 4, [](FlacBitWriter& w) {
      PutVerbatimSubframe(w, 16, {1, 2, 3, 4});
    });
    LSoundSource source = OpenBytes("guarded.flac", builder.Bytes());
    ASSERT_EQ(source.GetStatus(), kSourceUsable);
    std::vector<float> want = Floats16({700, 700, 700, 700, 1, 2, 3, 4, 1, 2, 3, 4});
    ExpectSamples(ReadFrames(source, 12), want);
  }
}

}  // namespace
}  // namespace tarvel::test
