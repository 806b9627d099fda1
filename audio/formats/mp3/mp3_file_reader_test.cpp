#include "audio/formats/mp3/mp3_file_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "audio/formats/format_bytes.h"
#include "audio/formats/mp3/mp3_frame_header.h"
#include "audio/formats/pcm_format.h"
#include "audio/formats/wav_header.h"
#include "audio/formats/wav_reader.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/reader_test_support.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

// A test signal of `seconds` made by sox: two tones, a sweep and some noise, different per channel.
std::string MakeSignal(const std::string& name, int rateHz, int channels, double seconds) {
  const std::string path = TempPath(name);
  const std::string length = std::to_string(seconds);
  std::vector<std::string> args = {"-n",
                                   "-r",
                                   std::to_string(rateHz),
                                   "-c",
                                   std::to_string(channels),
                                   "-b",
                                   "16",
                                   path,
                                   "synth",
                                   length,
                                   "sine",
                                   "440",
                                   "sine",
                                   "550",
                                   "synth",
                                   length,
                                   "sine",
                                   "mix",
                                   "1500-3000",
                                   "synth",
                                   length,
                                   "pinknoise",
                                   "mix",
                                   "vol",
                                   "0.6"};
  EXPECT_TRUE(RunSox(args));
  return path;
}

std::string Lame(const std::string& input,
                 const std::string& name,
                 std::vector<std::string> options) {
  const std::string path = TempPath(name);
  std::vector<std::string> argv = {"lame", "--quiet"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(input);
  argv.push_back(path);
  EXPECT_EQ(RunTool(argv), 0);
  return path;
}

// mpg123's decoding of `path` in `encoding` ("f32", "s16"), gapless unless told otherwise.
template <typename Sample>
std::vector<Sample> Mpg123(const std::string& path, const char* encoding, bool gapless = true) {
  std::vector<std::string> argv = {"mpg123", "-q", "-e", encoding, "-s"};
  if (!gapless)
    argv.push_back("--no-gapless");
  argv.push_back(path);
  std::string out;
  EXPECT_EQ(RunTool(argv, &out), 0);
  std::vector<Sample> samples(out.size() / sizeof(Sample));
  memcpy(samples.data(), out.data(), samples.size() * sizeof(Sample));
  return samples;
}

std::vector<float> Mpg123(const std::string& path, bool gapless = true) {
  return Mpg123<float>(path, "f32", gapless);
}

double SnrDb(const std::vector<float>& reference, const std::vector<float>& test) {
  double signal = 0;
  double noise = 0;
  const size_t n = std::min(reference.size(), test.size());
  for (size_t i = 0; i < n; ++i) {
    signal += double(reference[i]) * reference[i];
    const double d = double(reference[i]) - test[i];
    noise += d * d;
  }
  return noise == 0 ? 200.0 : 10 * std::log10(signal / noise);
}

std::vector<float> ReadAll(const LSoundSource& source) {
  return ReadFrames(source, source->GetLength(), 4000);
}

struct LameCase {
  const char* name;
  int rateHz;
  int channels;
  std::vector<std::string> options;
};

class Mp3AgainstMpg123 : public ::testing::TestWithParam<LameCase> {};

TEST_P(Mp3AgainstMpg123, DecodesWithinBoundAndGaplessLength) {
  const LameCase& c = GetParam();
  const std::string wav = MakeSignal("in.wav", c.rateHz, c.channels, 3.0);
  const std::string mp3 = Lame(wav, "out.mp3", c.options);
  SoxFileInfo info;
  ASSERT_TRUE(SoxInfo(wav, &info));

  LSoundSource source = OpenMp3File(mp3.c_str(), false);
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  EXPECT_EQ(source.GetChannels(), c.channels);
  EXPECT_EQ(source->GetLength(), info.frames);
  const std::vector<float> expected = Mpg123(mp3);
  ASSERT_EQ(expected.size(), size_t(info.frames) * c.channels);
  const std::vector<float> ours = ReadAll(source);
  EXPECT_GE(SnrDb(expected, ours), 80.0);

  // Written as 16-bit samples, ours are mpg123's within one step.
  const std::vector<int16_t> expected16 = Mpg123<int16_t>(mp3, "s16");
  ASSERT_EQ(expected16.size(), ours.size());
  int worst = 0;
  for (size_t i = 0; i < ours.size(); ++i)
    worst = std::max(worst, std::abs(ConvertFloatToInt16(ours[i]) - expected16[i]));
  EXPECT_LE(worst, 1);
}

INSTANTIATE_TEST_SUITE_P(
    LameFiles,
    Mp3AgainstMpg123,
    ::testing::Values(LameCase{"cbr128_stereo", 44100, 2, {"-b", "128", "-m", "s"}},
                      LameCase{"vbr_v2", 44100, 2, {"-V", "2"}},
                      LameCase{"mpeg2_mono", 22050, 1, {"-b", "64"}},
                      LameCase{"mpeg25_8k", 8000, 1, {"-b", "32"}},
                      LameCase{"joint_mid_side", 44100, 2, {"-b", "128", "-m", "f"}}),
    [](const ::testing::TestParamInfo<LameCase>& info) { return std::string(info.param.name); });

// Offset of `text` in `bytes`, or -1.
int64_t Find(const std::vector<uint8_t>& bytes, const char* text) {
  const size_t n = strlen(text);
  for (size_t i = 0; i + n <= bytes.size(); ++i) {
    if (memcmp(bytes.data() + i, text, n) == 0)
      return int64_t(i);
  }
  return -1;
}

// The reader over `path` with explicit options (the hand-off entry point).
LSoundSource OpenWith(const std::string& path, bool gapless) {
  return CreateMp3Source(open(path.c_str(), O_RDONLY | O_CLOEXEC), false, gapless);
}

Mp3FileReader* Reader(const LSoundSource& source) {
  return static_cast<Mp3FileReader*>(source.Get());
}

class Mp3Reader : public ::testing::Test {
 protected:
  // A 3-second stereo VBR file and its bytes.
  void MakeVbr() {
    wav_ = MakeSignal("in.wav", 44100, 2, 3.0);
    vbr_ = Lame(wav_, "vbr.mp3", {"-V", "2"});
    bytes_ = ReadFileBytes(vbr_);
  }
  std::string wav_;
  std::string vbr_;
  std::vector<uint8_t> bytes_;
};

// A LAME tag with delay 576 and padding 1000: the length is frames x 1152 - 1576 and position 0
// is the decoded sample 529 + 576.
TEST_F(Mp3Reader, LameTagDelayAndPaddingAreRemoved) {
  MakeVbr();
  const int64_t lame = Find(bytes_, "LAME");
  ASSERT_GT(lame, 0);
  bytes_[size_t(lame) + 21] = 0x24;  // delay 0x240 = 576, padding 0x3E8 = 1000
  bytes_[size_t(lame) + 22] = 0x03;
  bytes_[size_t(lame) + 23] = 0xE8;
  const std::string path = TempPath("tagged.mp3");
  ASSERT_TRUE(WriteFileBytes(path, bytes_));

  LSoundSource gapless = OpenWith(path, true);
  LSoundSource plain = OpenWith(path, false);
  ASSERT_EQ(gapless.GetStatus(), kSourceUsable);
  EXPECT_EQ(Reader(gapless)->GetEncoderDelay(), 576);
  EXPECT_EQ(Reader(gapless)->GetEncoderPadding(), 1000);
  ASSERT_TRUE(Reader(gapless)->HasCountFromHeader());
  const int64_t frames = Reader(gapless)->GetTotalFrames();
  EXPECT_EQ(gapless->GetLength(), frames * 1152 - 1576);
  EXPECT_EQ(plain->GetLength(), frames * 1152);

  const std::vector<float> withoutDelay = ReadFrames(gapless, 4000);
  std::vector<float> decoded = ReadFrames(plain, 4576);
  decoded.erase(decoded.begin(), decoded.begin() + 2 * 576);
  EXPECT_EQ(withoutDelay, decoded);
}

// Seeking to n and reading gives what reading from 0 and dropping n frames gives, for constant
// (byte estimate) and variable (seek index) bit rates.
TEST_F(Mp3Reader, SeeksAreSampleExact) {
  MakeVbr();
  const std::string cbr = Lame(wav_, "cbr.mp3", {"-b", "128"});
  for (const std::string& path : {cbr, vbr_}) {
    LSoundSource source = OpenMp3File(path.c_str(), false);
    ASSERT_EQ(source.GetStatus(), kSourceUsable);
    const int64_t length = source->GetLength();
    const std::vector<float> all = ReadFrames(source, length);
    const int64_t targets[] = {length - 700, 100, length / 2, 5000, 1151, 0, 23 * 1152 + 17};
    for (int64_t n : targets) {
      source->Seek(n);
      EXPECT_EQ(source->GetPosition(), n);
      const int64_t count = std::min<int64_t>(3000, length - n);
      const std::vector<float> got = ReadFrames(source, count, 1000);
      const std::vector<float> want(all.begin() + 2 * n, all.begin() + 2 * (n + count));
      EXPECT_EQ(got, want) << path << " at " << n;
    }
    // Before the start: the decoder's lead-in, and silence before the first decoded sample.
    const int64_t leadIn = Mp3FileReader::kDecoderDelay + Reader(source)->GetEncoderDelay();
    for (int64_t n : {int64_t(-100), int64_t(-5000)}) {
      source->Seek(n);
      EXPECT_EQ(source->GetPosition(), n);
      const std::vector<float> lead = ReadFrames(source, -n + 200);
      EXPECT_EQ(std::vector<float>(lead.end() - 400, lead.end()),
                std::vector<float>(all.begin(), all.begin() + 400));
      const int64_t silent = -n > leadIn ? -n - leadIn : 0;
      EXPECT_EQ(std::vector<float>(lead.begin(), lead.begin() + 2 * silent),
                std::vector<float>(size_t(2 * silent), 0.0f));
    }
  }
}

// ID3v2 tags in front (here with bytes that look like frame headers) and an ID3v1 tag at the end
// are never decoded, and the length ignores the last 128 bytes.
TEST_F(Mp3Reader, SkipsId3Tags) {
  const std::string wav = MakeSignal("in.wav", 32000, 1, 2.0);
  const std::string bare = Lame(wav, "bare.mp3", {"-b", "32"});
  std::vector<uint8_t> body(700, 'x');
  for (size_t i = 0; i + 4 < body.size(); i += 97) {
    body[i] = 0xFF;
    body[i + 1] = 0xFB;
    body[i + 2] = 0x18;
    body[i + 3] = 0xC4;
  }
  ByteWriter tagged;
  tagged.Text("ID3").U8(3).U8(0).U8(0);
  tagged.U8(0).U8(0).U8(uint32_t(body.size()) >> 7).U8(uint32_t(body.size()) & 0x7F);
  tagged.Bytes(body).Bytes(ReadFileBytes(bare));
  std::vector<uint8_t> v1(128, ' ');
  memcpy(v1.data(), "TAG", 3);
  v1[3] = 0xFF;
  v1[4] = 0xFB;
  tagged.Bytes(v1);
  const std::string path = TempPath("tagged.mp3");
  ASSERT_TRUE(WriteFileBytes(path, tagged.Get()));

  LSoundSource plain = OpenMp3File(bare.c_str(), false);
  LSoundSource source = OpenMp3File(path.c_str(), false);
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  ASSERT_EQ(source->GetLength(), plain->GetLength());
  EXPECT_EQ(ReadFrames(source, source->GetLength()), ReadFrames(plain, plain->GetLength()));
}

// The bytes of a "Xing" header whose frame count is `count`, or without the count field (its flag
// cleared and the fields behind it moved up, the frame keeping its size).
std::vector<uint8_t> WithXingCount(std::vector<uint8_t> bytes, int64_t count) {
  const int64_t xing = Find(bytes, "Xing");
  EXPECT_GT(xing, 0);
  if (count >= 0) {
    for (int i = 0; i < 4; ++i)
      bytes[size_t(xing + 8 + i)] = uint8_t(count >> (24 - 8 * i));
    return bytes;
  }
  bytes[size_t(xing) + 7] &= ~1;
  bytes.erase(bytes.begin() + xing + 8, bytes.begin() + xing + 12);
  // The LAME tag's 36 bytes end well before the frame does.
  const int64_t lameEnd = Find(bytes, "LAME") + 36;
  bytes.insert(bytes.begin() + lameEnd, 4, 0);
  return bytes;
}

// A "Xing" frame count that is missing, or that implies more than 360 or less than 8 kbit/s over
// the file, gives no length: the frames of a short stream are counted instead, and the LAME tag,
// found behind the fields that the header's flags announce, still trims the delay and padding.
TEST_F(Mp3Reader, CountsTheFramesOfAStreamWithoutABelievableXingCount) {
  constexpr int64_t kMissing = -1;
  struct Source {
    int rateHz;
    int channels;
    double seconds;
    std::vector<int64_t> counts;  // besides 40 times the true count
  };
  const Source sources[] = {{44100, 2, 3.0, {1, 0xFFFFFFFF, kMissing}},
                            {16000, 1, 1.0, {0xFFFFFFFF, kMissing}}};
  for (const Source& s : sources) {
    SCOPED_TRACE(s.rateHz);
    const std::string wav = MakeSignal("in.wav", s.rateHz, s.channels, s.seconds);
    const std::string vbr = Lame(wav, "vbr.mp3", {"-V", "2"});
    LSoundSource good = OpenMp3File(vbr.c_str(), false);
    ASSERT_TRUE(Reader(good)->HasCountFromHeader());
    const int64_t length = int64_t(Mpg123(vbr).size()) / s.channels;
    ASSERT_EQ(good->GetLength(), length);
    const std::vector<float> reference = ReadAll(good);
    std::vector<int64_t> counts = s.counts;
    counts.push_back(Reader(good)->GetTotalFrames() * 40);
    for (int64_t count : counts) {
      SCOPED_TRACE(count);
      const std::string path = TempPath("patched.mp3");
      ASSERT_TRUE(WriteFileBytes(path, WithXingCount(ReadFileBytes(vbr), count)));
      LSoundSource source = OpenMp3File(path.c_str(), false);
      ASSERT_EQ(source.GetStatus(), kSourceUsable);
      EXPECT_FALSE(Reader(source)->HasCountFromHeader());
      EXPECT_FALSE(Reader(source)->IsLengthEstimated());
      EXPECT_EQ(Reader(source)->GetEncoderDelay(), Reader(good)->GetEncoderDelay());
      EXPECT_EQ(Reader(source)->GetEncoderPadding(), Reader(good)->GetEncoderPadding());
      EXPECT_EQ(source->GetLength(), length);
      EXPECT_EQ(ReadAll(source), reference);
    }
  }
}

// A stream too long to count at open, without a frame count: its length is estimated, says so,
// and is refined while reading, which ends with the stream's last frame.
TEST_F(Mp3Reader, EstimatesTheLengthOfALongStreamWithoutCount) {
  MakeVbr();
  const std::string barePath = Lame(wav_, "bare.mp3", {"-t", "-V", "2"});
  const std::vector<uint8_t> bare = ReadFileBytes(barePath);
  std::vector<uint8_t> joined;
  int copies = 0;
  for (; joined.size() <= (9u << 20); ++copies)
    joined.insert(joined.end(), bare.begin(), bare.end());
  const std::string path = TempPath("long.mp3");
  ASSERT_TRUE(WriteFileBytes(path, joined));
  LSoundSource one = OpenMp3File(barePath.c_str(), false);
  LSoundSource source = OpenMp3File(path.c_str(), false);
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  EXPECT_TRUE(Reader(source)->IsLengthEstimated());
  bool estimated = false;
  EXPECT_EQ(source->Query(kQueryLengthEstimated, &estimated), 1);
  EXPECT_TRUE(estimated);
  EXPECT_FALSE(Reader(one)->IsLengthEstimated());
  const int64_t frames = Reader(one)->GetTotalFrames() * copies;
  std::vector<float> block(2 * 8192);
  while (source->GetPosition() < source->GetLength()) {
    const int64_t n = std::min<int64_t>(8192, source->GetLength() - source->GetPosition());
    source->Read(block.data(), n);
  }
  EXPECT_EQ(source->GetLength(), frames * 1152);
}

// Free-format frames (bit-rate index 0) are not headers, so such a stream does not open.
TEST_F(Mp3Reader, FreeFormatDoesNotOpen) {
  const std::string wav = MakeSignal("in.wav", 44100, 1, 1.0);
  std::vector<uint8_t> bytes = ReadFileBytes(Lame(wav, "cbr.mp3", {"-b", "128"}));
  for (size_t offset = 0; offset + 4 <= bytes.size();) {
    Mp3FrameHeader header;
    ASSERT_TRUE(header.Parse(bytes.data() + offset));
    const size_t frameBytes = size_t(header.FrameBytes());
    bytes[offset + 2] &= 0x0F;
    offset += frameBytes;
  }
  const std::string path = TempPath("free.mp3");
  ASSERT_TRUE(WriteFileBytes(path, bytes));
  EXPECT_EQ(OpenMp3File(path.c_str(), false).GetStatus(), kSourceBadFormat);
  EXPECT_EQ(OpenMp3File(TempPath("missing.mp3").c_str(), false).GetStatus(), kSourceCannotOpen);
}

// ffmpeg's MP3-in-WAV: the data handed over at the "data" chunk decodes like the same bytes as an
// ".mp3" file, and within the bound of mpg123.
TEST_F(Mp3Reader, OpensMp3InWavFromFfmpeg) {
  const std::string wav = MakeSignal("in.wav", 44100, 2, 2.0);
  const std::string mp3Wav = TempPath("mp3.wav");
  ASSERT_TRUE(RunFfmpeg({"-i", wav, "-c:a", "libmp3lame", "-b:a", "128k", mp3Wav}));
  const int fd = open(mp3Wav.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  WaveHeader header;
  ASSERT_EQ(ReadWaveHeader(fd, &header), 0);
  ASSERT_EQ(header.format.formatTag, kWaveTagMpegLayer3);
  ASSERT_EQ(lseek(fd, header.dataStart, SEEK_SET), header.dataStart);
  LSoundSource source = CreateMp3Source(fd, true, true);
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  EXPECT_EQ(source.GetRate(), 44100);
  EXPECT_EQ(source.GetChannels(), 2);

  const std::vector<uint8_t> bytes = ReadFileBytes(mp3Wav);
  const std::string extracted = TempPath("extracted.mp3");
  ASSERT_TRUE(WriteFileBytes(
      extracted, std::vector<uint8_t>(bytes.begin() + header.dataStart,
                                      bytes.begin() + header.dataStart + header.dataBytes)));
  LSoundSource same = OpenMp3File(extracted.c_str(), false);
  ASSERT_EQ(source->GetLength(), same->GetLength());
  const std::vector<float> ours = ReadAll(source);
  EXPECT_EQ(ours, ReadAll(same));
  // Without an encoder tag mpg123 keeps the decoder delay that the reader removes.
  std::vector<float> reference = Mpg123(extracted);
  ASSERT_GT(reference.size(), size_t(2 * Mp3FileReader::kDecoderDelay));
  reference.erase(reference.begin(), reference.begin() + 2 * Mp3FileReader::kDecoderDelay);
  EXPECT_GE(SnrDb(reference, ours), 80.0);

  // The WAV reader hands the same data over by its format tag.
  LSoundSource viaWav = OpenWavFile(mp3Wav.c_str());
  ASSERT_EQ(viaWav.GetStatus(), kSourceUsable);
  EXPECT_EQ(ReadAll(viaWav), ours);
}

}  // namespace
}  // namespace tarvel::test
