/*
 * Checks the WAV reader end to end, through real files in a temporary directory. One group has sox
 * and ffmpeg encode files and compares the decoded floats with sox's own raw export, bit for bit.
 * The other builds files byte by byte, so that chunk order, lengths and format fields can be odd
 * or wrong, and checks status, length, position and samples. Both scale the expected integers with
 * the divisors the reader is held to, so a change of scaling in the reader has to be matched in
 * the helpers here.
 */
#include "audio/formats/wav_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audio/formats/wav_header.h"
#include "audio/formats/wave_format_names.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/reader_test_support.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

// How the expected values come from sox's raw export of the same file.
enum class Export { kU8, kS16, kS24, kS32, kF32, kF64, kG711 };

// Brings sox's integers to the reader's float scale, where the highest positive value maps to 1.0.
// For unsigned 8-bit, 255 gives (255 - 128) / 127 = 1.0 and 0 gives about -1.008, so the negative
// end passes -1.
std::vector<float> ExpectedFromSox(const std::string& path, Export kind) {
  std::vector<float> expected;
  switch (kind) {
    case Export::kU8:
      for (int32_t b : SoxUnsigned8Samples(path))
        expected.push_back(float(b - 128) / 127.0f);
      break;
    case Export::kS16:
      for (int32_t s : SoxSignedSamples(path, 16))
        expected.push_back(float(s) / 32767.0f);
      break;
    case Export::kS24:
      // A 24-bit value is moved to the top of 32 bits and shares the 32-bit divisor: -1 becomes
      // 0xFFFFFF00, which is -256. The shift is done unsigned because shifting a negative signed
      // value is not portable, and the division in double because a float cannot hold 2147483647.
      for (int32_t s : SoxSignedSamples(path, 24))
        expected.push_back(float(double(int32_t(uint32_t(s) << 8)) / 2147483647.0));
      break;
    case Export::kS32:
      for (int32_t s : SoxSignedSamples(path, 32))
        expected.push_back(float(double(s) / 2147483647.0));
      break;
    case Export::kF32:
      expected = SoxFloatSamples(path, 32);
      break;
    case Export::kF64:
      expected = SoxFloatSamples(path, 64);
      break;
    case Export::kG711:
      // sox exports A-law and u-law as their 16-bit G.711 values.
      for (int32_t s : SoxSignedSamples(path, 16))
        expected.push_back(float(s * 16) / 516096.0f);
      // The G.711 scale equals s / 32256, the largest A-law value, so A-law peaks at exactly 1.0
      // while the u-law peak of 32124 stays near 0.996.
      break;
  }
  return expected;
}

// Reads the whole source and compares it sample by sample with `expected`.
void ExpectExactly(const LSoundSource& source, const std::vector<float>& expected) {
  // With nothing expected the loop below would pass without comparing a sample. A failed ASSERT
  // here leaves only this helper; the calling test goes on.
  ASSERT_FALSE(expected.empty());
  const size_t channels = source.GetChannels();
  // GetLength counts frames, while the expected vector holds interleaved samples, hence the factor
  // of the channel count.
  ASSERT_EQ(source->GetLength() * int64_t(channels), int64_t(expected.size()));
  std::vector<float> got = ReadFrames(source, source->GetLength(), 1000);
  size_t mismatches = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    // The counter moves only when the values differ, since && stops before it otherwise. The first
    // five differences are printed, and the total is still checked after the loop.
    if (got[i] != expected[i] && mismatches++ < 5)
      ADD_FAILURE() << "sample " << i << ": got " << got[i] << ", sox gives " << expected[i];
  }
  EXPECT_EQ(mismatches, 0u);
}

// Searches at every byte offset without walking chunks, so a nested id is found as well. The
// terminating zero of the text is not part of the match.
bool Contains(const std::vector<uint8_t>& bytes, const char* text) {
  return std::search(bytes.begin(), bytes.end(), text, text + strlen(text)) != bytes.end();
}

// One generated file: the command that makes it and what the reader must report for it.
struct MadeWav {
  const char* name;
  bool bySox;                     // else ffmpeg
  std::vector<std::string> args;  // "OUT" stands for the output file
  // Has to match the encoding that args asks for, because it selects both sox's export width and
  // the divisor.
  Export values;
  int rateHz;
  int channels;
  std::vector<const char*> chunks;  // chunks the file must have for the case to mean anything
  // Whether the raw tag in the file is 0xFFFE, which shows that the case really covers the
  // extensible path.
  bool extensible;
};

// The bar separates the expressions of the two channels. The first peaks at 0.9 + 0.09 = 0.99,
// below full scale, so nothing clips; 16000 Hz for 0.2 s makes 3200 frames.
const char kFfmpegNoise[] =
    "aevalsrc=0.9*sin(2*PI*440*t)+0.09*random(0)|0.5*sin(2*PI*1234*t):s=16000:d=0.2";
// Values on a 2^-15 grid, which sox's float import keeps exactly (it drops bits far below that).
const char kFfmpegGrid[] =
    "aevalsrc=floor(32767*sin(2*PI*440*t))/32768|floor(9000*sin(2*PI*1234*t))/32768"
    ":s=16000:d=0.2";

// Builds the table of encodings. Command lines are only assembled here; the test runs them once it
// knows the output path.
std::vector<MadeWav> WavCases() {
  auto sox = [](const char* encoding, const char* bits, const char* channels, const char* rate) {
    // -n means no input file: synth makes 0.3 s of signal, 2400 frames at 8000 Hz.
    std::vector<std::string> args = {"-n", "-r", rate,  "-c",    channels, "-e",        encoding,
                                     "-b", bits, "OUT", "synth", "0.3",    "whitenoise"};
    // Gives the second and third channel a signal of their own, so that swapped or repeated
    // channels show up as mismatches.
    if (std::string(channels) != "1")
      args.insert(args.end(), {"sine", "500"});
    if (std::string(channels) == "3")
      args.insert(args.end(), {"square", "200"});
    return args;
  };
  auto ffmpeg = [](const char* source, const char* codec) {
    return std::vector<std::string>{"-f", "lavfi", "-i", source, "-ac", "2", "-c:a", codec, "OUT"};
  };
  // In these rows sox writes the extensible tag for integers above 16 bits and for three channels,
  // but keeps the plain tag for floats; ffmpeg writes it for every linear format above 16 bits,
  // floats included. A tool that behaves otherwise fails the extensible check, not the decoding.
  return {
      {"sox_u8", true, sox("unsigned-integer", "8", "1", "8000"), Export::kU8, 8000, 1, {}, false},
      {"sox_s16",
       true,
       sox("signed-integer", "16", "2", "11025"),
       Export::kS16,
       11025,
       2,
       {},
       false},
      {"sox_s16_3ch",
       true,
       sox("signed-integer", "16", "3", "8000"),
       Export::kS16,
       8000,
       3,
       {},
       true},
      {"sox_s24",
       true,
       sox("signed-integer", "24", "2", "22050"),
       Export::kS24,
       22050,
       2,
       {"fact"},
       true},
      {"sox_s32", true, sox("signed-integer", "32", "1", "8000"), Export::kS32, 8000, 1, {}, true},
      {"sox_f32",
       true,
       sox("floating-point", "32", "2", "8000"),
       Export::kF32,
       8000,
       2,
       {"fact"},
       false},
      {"sox_f64",
       true,
       sox("floating-point", "64", "1", "8000"),
       Export::kF64,
       8000,
       1,
       {"fact"},
       false},
      {"sox_alaw", true, sox("a-law", "8", "1", "8000"), Export::kG711, 8000, 1, {"fact"}, false},
      {"sox_ulaw", true, sox("u-law", "8", "2", "8000"), Export::kG711, 8000, 2, {"fact"}, false},
      {"ffmpeg_u8", false, ffmpeg(kFfmpegNoise, "pcm_u8"), Export::kU8, 16000, 2, {"LIST"}, false},
      {"ffmpeg_s16",
       false,
       ffmpeg(kFfmpegNoise, "pcm_s16le"),
       Export::kS16,
       16000,
       2,
       {"LIST"},
       false},
      {"ffmpeg_s24",
       false,
       ffmpeg(kFfmpegNoise, "pcm_s24le"),
       Export::kS24,
       16000,
       2,
       {"LIST"},
       true},
      {"ffmpeg_s32",
       false,
       ffmpeg(kFfmpegNoise, "pcm_s32le"),
       Export::kS32,
       16000,
       2,
       {"LIST"},
       true},
      {"ffmpeg_f32",
       false,
       ffmpeg(kFfmpegGrid, "pcm_f32le"),
       Export::kF32,
       16000,
       2,
       {"LIST"},
       true},
      {"ffmpeg_f64",
       false,
       ffmpeg(kFfmpegGrid, "pcm_f64le"),
       Export::kF64,
       16000,
       2,
       {"LIST"},
       true},
      {"ffmpeg_alaw",
       false,
       ffmpeg(kFfmpegNoise, "pcm_alaw"),
       Export::kG711,
       16000,
       2,
       {"LIST"},
       false},
      {"ffmpeg_mulaw",
       false,
       ffmpeg(kFfmpegNoise, "pcm_mulaw"),
       Export::kG711,
       16000,
       2,
       {"LIST"},
       false},
  };
}

// For each row: make the file, confirm that it has the intended shape, then decode it and compare
// with sox's reading of the same file.
TEST(WavReader, DecodesSoxAndFfmpegFilesExactly) {
  for (const MadeWav& c : WavCases()) {
    SCOPED_TRACE(c.name);
    std::string path = TempPath(std::string(c.name) + ".wav");
    std::vector<std::string> args = c.args;
    // Only an argument that is exactly OUT is replaced, and the row itself stays untouched because
    // args is a copy.
    std::replace(args.begin(), args.end(), std::string("OUT"), path);
    ASSERT_TRUE(c.bySox ? RunSox(args) : RunFfmpeg(args));
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    // Guards the case itself: without the extra chunk the file would no longer test skipping it.
    for (const char* chunk : c.chunks)
      EXPECT_TRUE(Contains(bytes, chunk)) << chunk;
    WaveFormatRecord record;
    ASSERT_TRUE(ProbeFileHeader(path.c_str(), &record));
    // The probe reports the tag as stored, whereas OpenWavFile works with the sub-format already
    // applied, so this has to look at the probe's record.
    EXPECT_EQ(record.formatTag == kWaveTagExtensible, c.extensible);

    LSoundSource source = OpenWavFile(path.c_str());
    ASSERT_EQ(source.GetStatus(), kSourceUsable);
    EXPECT_EQ(source.GetRate(), c.rateHz);
    EXPECT_EQ(source.GetChannels(), c.channels);
    EXPECT_FALSE(source->IsGrowing());
    ExpectExactly(source, ExpectedFromSox(path, c.values));
  }
}

// Writes a WAV file of `chunks` after the RIFF/WAVE header and returns its path.
std::string WriteWav(const std::string& name, const ByteWriter& chunks) {
  // The RIFF length counts the 4 bytes of WAVE plus the chunks but not its own 8-byte head: 26
  // bytes of chunks give 30 in a 38-byte file.
  ByteWriter file;
  file.Text("RIFF").LE32(uint32_t(chunks.Size() + 4)).Text("WAVE").Bytes(chunks.Get());
  std::string path = TempPath(name);
  // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
  EXPECT_TRUE(WriteFileBytes(path, file.Get()));
  return path;
}

// The unsigned cast keeps the two's complement bits: -2 becomes 0xFFFE and is stored as FE FF.
std::vector<uint8_t> S16Samples(const std::vector<int16_t>& values) {
  ByteWriter w;
  for (int16_t v : values)
    w.LE16(uint16_t(v));
  return w.Get();
}

// The division is the same one as in the 16-bit branch of ExpectedFromSox, so tests can compare
// whole vectors with == and need no tolerance.
std::vector<float> Scaled16(const std::vector<int16_t>& values) {
  std::vector<float> out;
  for (int16_t v : values)
    out.push_back(float(v) / 32767.0f);
  return out;
}

// The LIST body is 15 bytes long, so it too needs a pad byte. Losing either pad would put the walk
// one byte off, and it would miss the format chunk.
TEST(WavReader, WalksChunksThatSurroundTheFormat) {
  const std::vector<int16_t> values = {1, -2, 300, -32768, 32767, 0, 12345};
  ByteWriter chunks;
  chunks.Chunk("LIST", {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 3, 0, 0, 0, 'a', 'b', 'c'})
      .Chunk("odd ", {9, 9, 9})  // odd length: the next chunk starts after its pad byte
      .Chunk("fmt ", FmtBody(kWaveTagPcm, 1, 8000, 16))
      .Chunk("fact", {7, 0, 0, 0})
      .Chunk("data", S16Samples(values));
  LSoundSource source = OpenWavFile(WriteWav("walk.wav", chunks).c_str());
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  // 14 bytes of mono 16-bit data make 7 frames.
  EXPECT_EQ(source->GetLength(), 7);
  EXPECT_EQ(ReadFrames(source, 7), Scaled16(values));
  // The most negative 16-bit sample reads slightly below -1.
  EXPECT_LT(Scaled16(values)[3], -1.0f);
}

// A record in front of RIFF is stepped over by its padded length, and chunk reading then starts
// from wherever RIFF was found.
TEST(WavReader, SkipsRecordsBeforeTheRiffHeader) {
  ByteWriter chunks;
  chunks.Chunk("fmt ", FmtBody(kWaveTagPcm, 1, 8000, 16)).Chunk("data", S16Samples({5, 6}));
  ByteWriter riff;
  riff.Text("RIFF").LE32(uint32_t(chunks.Size() + 4)).Text("WAVE").Bytes(chunks.Get());

  ByteWriter prefixed;
  // 8 bytes of id and length, 9 of body and 1 of padding put RIFF at offset 18.
  prefixed.Text("JUNK").LE32(9).Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 0}).Bytes(riff.Get());
  std::string path = TempPath("prefixed.wav");
  ASSERT_TRUE(WriteFileBytes(path, prefixed.Get()));
  LSoundSource source = OpenWavFile(path.c_str());
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  EXPECT_EQ(ReadFrames(source, 2), Scaled16({5, 6}));

  // A record too short to skip ends the search.
  ByteWriter tiny;
  // RIFF does stand at offset 12 here, just where a length of 3 rounded up to 4 would lead, yet
  // the file must be refused.
  tiny.Text("JUNK").LE32(3).LE32(0).Bytes(riff.Get());
  ASSERT_TRUE(WriteFileBytes(path, tiny.Get()));
  EXPECT_EQ(OpenWavFile(path.c_str()).GetStatus(), kSourceBadFormat);
}

// Pins the lower limit of the format chunk from both sides, for the open and for the probe.
TEST(WavReader, FormatChunkSizes) {
  // 16 bytes: no extra size field, taken as 0.
  ByteWriter short16;
  short16.Chunk("fmt ", FmtBody(kWaveTagPcm, 1, 8000, 16, 16)).Chunk("data", S16Samples({1}));
  std::string path = WriteWav("fmt16.wav", short16);
  EXPECT_EQ(OpenWavFile(path.c_str()).GetStatus(), kSourceUsable);
  WaveFormatRecord record;
  ASSERT_TRUE(ProbeFileHeader(path.c_str(), &record));
  EXPECT_EQ(record.extraSize, 0);
  EXPECT_EQ(record.sampleRate, 8000u);

  // 12 bytes: too short to hold the format.
  ByteWriter short12;
  std::vector<uint8_t> body = FmtBody(kWaveTagPcm, 1, 8000, 16);
  // The 12 bytes left still hold tag, channels, rate and byte rate, all good values; only block
  // align and sample size are gone. The refusal therefore comes from the length of the chunk.
  body.resize(12);
  short12.Chunk("fmt ", body).Chunk("data", S16Samples({1}));
  path = WriteWav("fmt12.wav", short12);
  EXPECT_EQ(OpenWavFile(path.c_str()).GetStatus(), kSourceBadFormat);
  EXPECT_FALSE(ProbeFileHeader(path.c_str(), &record));
}

// Format chunk for the extensible format with sub-format `first` and GUID tail `tail`.
std::vector<uint8_t> ExtensibleFmt(uint32_t first, const std::vector<uint8_t>& tail) {
  // Field offsets: extra size 22 at 16, valid bits at 18, channel mask at 20, the first GUID field
  // at 24 and the 12-byte tail at 28, for a body of 40 bytes. The 22 extra bytes are 2 + 4 + 16.
  ByteWriter w;
  w.Bytes(FmtBody(kWaveTagExtensible, 1, 8000, 16, 16)).LE16(22).LE16(16).LE32(4).LE32(first);
  w.Bytes(tail);
  return w.Get();
}

// The data chunk is the same for each row, so a different status can only come from the format
// chunk.
TEST(WavReader, StatusByFormat) {
  const std::vector<uint8_t> kGuidTail = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                          0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  std::vector<uint8_t> otherTail = kGuidTail;
  // Changes the last GUID byte alone. The first field still says 1, so this row fails if only that
  // field is compared.
  otherTail[11] = 0x72;
  // Several rows sit on a limit: 196000 Hz opens and 196001 does not, and 256 channels must be
  // refused before the count is narrowed to 8 bits, where it would turn into 0.
  struct Case {
    const char* name;
    std::vector<uint8_t> fmt;
    int32_t status;
  } cases[] = {
      {"pcm 12-bit", FmtBody(kWaveTagPcm, 1, 8000, 12), kSourceUsable},
      {"extensible pcm", ExtensibleFmt(1, kGuidTail), kSourceUsable},
      {"extensible unknown guid", ExtensibleFmt(1, otherTail), kSourceUnknownCodec},
      {"extensible unlisted sub-format", ExtensibleFmt(5, kGuidTail), kSourceUnknownCodec},
      {"ms adpcm", FmtBody(2, 1, 8000, 4), kSourceUnknownCodec},
      {"tag 4", FmtBody(4, 1, 8000, 8), kSourceUnknownCodec},
      {"tag 5", FmtBody(5, 1, 8000, 8), kSourceUnknownCodec},
      {"unknown tag", FmtBody(0x1234, 1, 8000, 16), kSourceUnknownCodec},
      // Malformed headers, not missing codecs.
      {"float 24-bit", FmtBody(kWaveTagFloat, 1, 8000, 24), kSourceBadFormat},
      {"extensible without sub-format", FmtBody(kWaveTagExtensible, 1, 8000, 16), kSourceBadFormat},
      {"truespeech", FmtBody(kWaveTagTrueSpeech, 1, 8000, 1), kSourceUnsupportedVariant},
      {"g726", FmtBody(kWaveTagG726, 1, 8000, 4), kSourceUnsupportedVariant},
      {"ima stereo", FmtBody(kWaveTagImaAdpcm, 2, 8000, 4), kSourceUnsupportedVariant},
      {"no channels", FmtBody(kWaveTagPcm, 0, 8000, 16), kSourceBadFormat},
      {"256 channels", FmtBody(kWaveTagPcm, 256, 8000, 16), kSourceBadFormat},
      {"rate 0", FmtBody(kWaveTagPcm, 1, 0, 16), kSourceBadFormat},
      {"rate 196001", FmtBody(kWaveTagPcm, 1, 196001, 16), kSourceBadFormat},
      {"rate 196000", FmtBody(kWaveTagPcm, 1, 196000, 16), kSourceUsable},
      {"pcm 0 bits", FmtBody(kWaveTagPcm, 1, 8000, 0), kSourceBadFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteWriter chunks;
    chunks.Chunk("fmt ", c.fmt).Chunk("data", S16Samples({100, -100, 200, -200}));
    // Each row overwrites the same file; the source of the previous row has gone out of scope by
    // then.
    LSoundSource source = OpenWavFile(WriteWav("status.wav", chunks).c_str());
    EXPECT_EQ(source.GetStatus(), c.status);
    // The usable rows are all mono, so 2 frames are the first 2 samples.
    if (c.status == kSourceUsable) {
      // 12 bits and the extensible PCM sub-format read as 16-bit PCM.
      EXPECT_EQ(ReadFrames(source, 2), Scaled16({100, -100}));
    }
  }
}

// Separates a file that cannot be opened from one that opens but whose header walk finds no usable
// format and data.
TEST(WavReader, BrokenFiles) {
  EXPECT_EQ(OpenWavFile(TempPath("missing.wav").c_str()).GetStatus(), kSourceCannotOpen);

  std::string path = TempPath("notriff.wav");
  // Taken as a length, four x bytes are 0x78787878, far beyond the 64 bytes of the file.
  ASSERT_TRUE(WriteFileBytes(path, std::vector<uint8_t>(64, 'x')));
  EXPECT_EQ(OpenWavFile(path.c_str()).GetStatus(), kSourceBadFormat);

  ByteWriter noData;
  // The format is good, but the walk runs off the end without meeting a data chunk.
  noData.Chunk("fmt ", FmtBody(kWaveTagPcm, 1, 8000, 16)).Chunk("LIST", {1, 2});
  EXPECT_EQ(OpenWavFile(WriteWav("nodata.wav", noData).c_str()).GetStatus(), kSourceBadFormat);

  ByteWriter noFmt;
  // Samples with no format chunk anywhere cannot be interpreted.
  noFmt.Chunk("data", S16Samples({1, 2}));
  EXPECT_EQ(OpenWavFile(WriteWav("nofmt.wav", noFmt).c_str()).GetStatus(), kSourceBadFormat);

  // A chunk whose rounded length passes 2^31 cannot be skipped.
  ByteWriter huge;
  // 0x7FFFFFFF is odd, so padding takes it to 0x80000000, one more than a signed 32-bit integer
  // holds.
  huge.Text("JUNK").LE32(0x7FFFFFFF).Chunk("fmt ", FmtBody(kWaveTagPcm, 1, 8000, 16));
  EXPECT_EQ(OpenWavFile(WriteWav("huge.wav", huge).c_str()).GetStatus(), kSourceBadFormat);
}

// The position is free to lie outside the samples on either side: frames there read as zeros, and
// reading still moves the position by the number of frames asked for.
TEST(WavReader, ReadsPastTheEndAsZerosAndSeeks) {
  std::vector<int16_t> values;
  for (int i = 0; i < 40; ++i)
    values.push_back(int16_t(i * 100 - 1000));
  ByteWriter chunks;
  chunks.Chunk("fmt ", FmtBody(kWaveTagPcm, 2, 8000, 16)).Chunk("data", S16Samples(values));
  LSoundSource source = OpenWavFile(WriteWav("seek.wav", chunks).c_str());
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  // 40 interleaved samples in two channels are 20 frames.
  ASSERT_EQ(source->GetLength(), 20);
  std::vector<float> all = Scaled16(values);

  // Frames 15 to 19 exist and 20 to 24 do not: 10 real samples, starting at index 30, then 10
  // zeros. The position ends at 25, past the length.
  source->Seek(15);
  std::vector<float> tail = ReadFrames(source, 10);
  EXPECT_EQ(source->GetPosition(), 25);
  EXPECT_EQ(std::vector<float>(tail.begin(), tail.begin() + 10),
            std::vector<float>(all.begin() + 30, all.end()));
  EXPECT_EQ(std::vector<float>(tail.begin() + 10, tail.end()), std::vector<float>(10, 0.0f));

  // Before the start: zeros, then the first frames.
  source->Seek(-3);
  // Frames -3 to -1 give 6 zeros, frames 0 and 1 the first 4 samples, and the position becomes -3
  // + 5 = 2.
  std::vector<float> head = ReadFrames(source, 5);
  EXPECT_EQ(std::vector<float>(head.begin(), head.begin() + 6), std::vector<float>(6, 0.0f));
  EXPECT_EQ(std::vector<float>(head.begin() + 6, head.end()),
            std::vector<float>(all.begin(), all.begin() + 4));
  EXPECT_EQ(source->GetPosition(), 2);

  // Far past the end the seek is not pulled back to the length: 1000 + 3 = 1003.
  source->Seek(1000);
  EXPECT_EQ(ReadFrames(source, 3), std::vector<float>(6, 0.0f));
  EXPECT_EQ(source->GetPosition(), 1003);
}

// Data chunks that directly follow one another are joined. The LIST body is made of sample-like
// values, so a reader that ran on into it would return 99 instead of silence.
TEST(WavReader, FollowingDataChunksFormOneStream) {
  ByteWriter chunks;
  chunks.Chunk("fmt ", FmtBody(kWaveTagPcm, 1, 8000, 16))
      .Chunk("data", S16Samples({1, 2, 3}))
      .Chunk("data", S16Samples({4, 5}))
      .Chunk("LIST", S16Samples({99, 99}));
  LSoundSource source = OpenWavFile(WriteWav("segments.wav", chunks).c_str());
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  EXPECT_EQ(source->GetLength(), 5);
  // Asks for one frame more than the 5 there are, to see what comes after the last data chunk.
  EXPECT_EQ(ReadFrames(source, 6), Scaled16({1, 2, 3, 4, 5, 0}));
  // Frame 2 is the last of the first chunk and frame 3 the first of the second, so this read
  // crosses the chunk header between them.
  source->Seek(2);
  EXPECT_EQ(ReadFrames(source, 2), Scaled16({3, 4}));
}

// A data length of 0xFFFFFFFF marks a recording still in progress. The source is opened once and
// has to notice later changes to the file by itself.
TEST(WavReader, GrowingFileFollowsItsSize) {
  ByteWriter chunks;
  chunks.Chunk("fmt ", FmtBody(kWaveTagPcm, 1, 8000, 16)).Text("data").LE32(0xFFFFFFFF);
  std::string path = WriteWav("growing.wav", chunks);
  // The length is the last field written: 12 bytes of RIFF header plus the chunks, less its own 4
  // bytes.
  const off_t dataLengthField = off_t(chunks.Size() + 12 - 4);
  LSoundSource source = OpenWavFile(path.c_str());
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  EXPECT_TRUE(source->IsGrowing());
  EXPECT_EQ(source->GetLength(), 0);

  int fd = open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  std::vector<uint8_t> first = S16Samples({10, 20, 30});
  // A plain write has no user-space buffer, so the new size is visible to the source at once.
  ASSERT_EQ(write(fd, first.data(), first.size()), ssize_t(first.size()));
  EXPECT_EQ(source->GetLength(), 3);
  EXPECT_EQ(ReadFrames(source, 3), Scaled16({10, 20, 30}));
  // Half a frame more is not a frame yet.
  std::vector<uint8_t> more = S16Samples({40, 50});
  // 6 + 3 = 9 bytes hold four whole frames and half of the fifth.
  ASSERT_EQ(write(fd, more.data(), 3), 3);
  EXPECT_EQ(source->GetLength(), 4);
  ASSERT_EQ(write(fd, more.data() + 3, 1), 1);
  EXPECT_EQ(source->GetLength(), 5);
  // Reading goes on at frame 3, where the previous read stopped, although the file has grown in
  // between.
  EXPECT_EQ(ReadFrames(source, 2), Scaled16({40, 50}));
  EXPECT_TRUE(source->IsGrowing());
  close(fd);

  // The writer finishes: the length field now holds 4 bytes (2 frames) and decides.
  fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  uint8_t length[4] = {4, 0, 0, 0};
  // The descriptor was reopened without O_APPEND for this: on Linux, pwrite to an appending
  // descriptor ignores the offset and writes at the end.
  ASSERT_EQ(pwrite(fd, length, 4, dataLengthField), 4);
  close(fd);
  // The file still holds 10 bytes of samples, but the finished length of 4 now limits it to 2
  // frames.
  EXPECT_EQ(source->GetLength(), 2);
  EXPECT_FALSE(source->IsGrowing());
  source->Seek(0);
  // The third frame reads 0 although the sample 30 is still in the file.
  EXPECT_EQ(ReadFrames(source, 3), Scaled16({10, 20, 0}));
}

// A header may claim more than the file holds; the length is what is there, and it grows as the
// file grows, never beyond the claim.
TEST(WavReader, LengthIsWhatTheFileHolds) {
  const std::string made = TempPath("made.wav");
  ASSERT_TRUE(
      RunSox({"-n", "-r", "8000", "-c", "2", "-b", "16", made, "synth", "1", "sine", "300"}));
  const std::vector<uint8_t> bytes = ReadFileBytes(made);
  // 8000 stereo frames of 4 bytes after a 44-byte header. The header size matters below, where the
  // data length is patched at offset 40.
  ASSERT_EQ(bytes.size(), 44u + 32000u);
  LSoundSource whole = OpenWavFile(made.c_str());
  const std::vector<float> all = ReadFrames(whole, 8000);

  std::vector<uint8_t> claimsMore = bytes;
  // Little-endian 0xF0000000: far more than the file holds, but not the value that marks a growing
  // file.
  claimsMore[40] = 0x00, claimsMore[41] = 0x00, claimsMore[42] = 0x00, claimsMore[43] = 0xF0;
  const std::string path = TempPath("claims.wav");
  ASSERT_TRUE(WriteFileBytes(path, claimsMore));
  LSoundSource source = OpenWavFile(path.c_str());
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  EXPECT_FALSE(source->IsGrowing());
  EXPECT_EQ(source->GetLength(), 8000);
  EXPECT_EQ(ReadFrames(source, 8000), all);

  // Cut to 100 bytes: 14 frames of 4 bytes after the 44-byte header.
  ASSERT_TRUE(WriteFileBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 100)));
  // This copy keeps the header's original claim of 32000 bytes; only the file is shorter.
  source = OpenWavFile(path.c_str());
  EXPECT_EQ(source->GetLength(), 14);
  EXPECT_EQ(ReadFrames(source, 14), std::vector<float>(all.begin(), all.begin() + 28));

  // The rest arrives: the length follows up to the claim (here the true 8000 frames).
  int fd = open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  // Appends from byte 100 on, which restores the original file while the source stays open.
  ASSERT_EQ(write(fd, bytes.data() + 100, bytes.size() - 100), ssize_t(bytes.size() - 100));
  // These 8 bytes would count as two more frames if the length simply followed the file size,
  // giving 8002.
  const uint8_t trailing[8] = {'L', 'I', 'S', 'T', 0, 0, 0, 0};
  ASSERT_EQ(write(fd, trailing, sizeof trailing), ssize_t(sizeof trailing));
  close(fd);
  EXPECT_EQ(source->GetLength(), 8000);
}

// A "data" chunk of length 0: whole chunks right after it are no samples, whatever the RIFF size
// says; a streaming recorder's samples after it run on to a list added at the end, or to the end
// of the file.
TEST(WavReader, AnEmptyDataChunkHoldsNoWholeChunkThatFollows) {
  // Six mono samples take 12 bytes, so the list added after them starts at an even offset.
  const std::vector<int16_t> values = {1000, -1000, 2000, -2000, 30000, -30000};
  ByteWriter list;
  // The list is 420 bytes in all; taken for samples by mistake, it would show up as 210 frames.
  list.Chunk("LIST", ByteWriter().Text("INFO").Chunk("ICMT", std::vector<uint8_t>(400, 'c')).Get());
  const std::vector<uint8_t> samplesThenList =
      ByteWriter().Bytes(S16Samples(values)).Bytes(list.Get()).Get();
  constexpr uint32_t kRightSize = 0;  // stands for the size that matches the file
  struct Case {
    const char* name;
    uint32_t riffSize;
    // Held by reference, so samplesThenList has to stay in scope for as long as the cases are
    // used.
    const std::vector<uint8_t>& afterData;
    std::vector<int16_t> samples;
  };
  const Case cases[] = {
      {"list, right RIFF size", kRightSize, list.Get(), {}},
      {"list, RIFF size 0xFFFFFFFF", 0xFFFFFFFF, list.Get(), {}},
      {"list, RIFF size too small", 40, list.Get(), {}},
      {"samples and list, RIFF size 0xFFFFFFFF", 0xFFFFFFFF, samplesThenList, values},
      {"samples and list, right RIFF size", kRightSize, samplesThenList, values},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteWriter chunks;
    // The data head is written by hand, because its length of 0 must not match the bytes placed
    // after it.
    chunks.Chunk("fmt ", FmtBody(kWaveTagPcm, 1, 8000, 16)).Text("data").LE32(0).Bytes(c.afterData);
    ByteWriter file;
    // WriteWav is not used here since it would fill in the matching RIFF size, and that field is
    // what the rows vary.
    file.Text("RIFF")
        .LE32(c.riffSize == kRightSize ? uint32_t(chunks.Size() + 4) : c.riffSize)
        .Text("WAVE")
        .Bytes(chunks.Get());
    const std::string path = TempPath("empty_data.wav");
    ASSERT_TRUE(WriteFileBytes(path, file.Get()));
    LSoundSource source = OpenWavFile(path.c_str());
    ASSERT_EQ(source.GetStatus(), kSourceUsable);
    ASSERT_EQ(source->GetLength(), int64_t(c.samples.size()));
    EXPECT_EQ(ReadFrames(source, int64_t(c.samples.size())), Scaled16(c.samples));
  }
}

// The name comes from the file's format tag, and a file without a readable format gets the same
// fallback as an unlisted tag.
TEST(WaveFormatNames, NamesTheTagOfAFile) {
  char name[260];
  ByteWriter gsm;
  // 0x31 is 49, the value of kWaveTagGsm610. The data chunk is empty, so no samples are needed to
  // get a name.
  gsm.Chunk("fmt ", FmtBody(0x31, 1, 8000, 0, 20)).Chunk("data", {});
  GetWaveFormatName(WriteWav("gsm.wav", gsm).c_str(), name);
  EXPECT_STREQ(name, "Microsoft GSM 6.10");

  ByteWriter unlisted;
  unlisted.Chunk("fmt ", FmtBody(0x1235, 1, 8000, 0)).Chunk("data", {});
  GetWaveFormatName(WriteWav("unlisted.wav", unlisted).c_str(), name);
  EXPECT_STREQ(name, "Microsoft Unknown Wave Format");

  std::string junk = TempPath("junk.wav");
  ASSERT_TRUE(WriteFileBytes(junk, std::vector<uint8_t>(100, 0)));
  GetWaveFormatName(junk.c_str(), name);
  EXPECT_STREQ(name, "Microsoft Unknown Wave Format");
  GetWaveFormatName(TempPath("missing.wav").c_str(), name);
  EXPECT_STREQ(name, "Microsoft Unknown Wave Format");

  // The table is searched in order: a duplicated tag keeps its first name.
  EXPECT_STREQ(WaveFormatTagName(0x0001), "Microsoft PCM Format");
  // 0x55 is 85, the value of kWaveTagMpegLayer3.
  EXPECT_STREQ(WaveFormatTagName(0x0055), "MPEG-1 Layer 3 (MP3)");
  EXPECT_STREQ(WaveFormatTagName(0xFFFF), "In Development / Unregistered");
}

}  // namespace
}  // namespace tarvel::test
