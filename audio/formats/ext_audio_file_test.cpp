/*
 * Checks the platform audio file reader, the format helpers and the writer against independent
 * tools. Reader tests generate a file with FFmpeg, SoX, lame or a fixture helper, decode it a
 * second time through FfmpegFloatSamples, and compare lengths and samples with what the source
 * gives. Writer tests go the other way: they write a tone through a sink and inspect the result
 * with ffprobe, SoX or the reader. Reads and writes go in blocks of 8192 frames, because one Read
 * delivers no more sound than that.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audio/codecs/ext_audio_file_writer.h"
#include "audio/formats/ext_audio_file_format.h"
#include "audio/formats/ext_audio_file_reader.h"
#include "audio/stream/sound_sink.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

// "rate,channels" of the first audio stream as ffprobe reports it.
std::string Probe(const std::string& path) {
  std::string out;
  RunTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
           "stream=sample_rate,channels", "-of", "csv=p=0", path},
          &out);
  // The tool ends its line with a newline, which would spoil the comparison with strings such as
  // "8000,1".
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
    out.pop_back();
  return out;
}

// Gives each test a fresh two-second stereo AAC file at 22050 Hz, an open source over it and
// FFmpeg's own decode as the reference. The reference is interleaved, so frame n starts at index 2
// * n.
class ExtAudioFileReading : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = TempPath("speech.m4a");
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=22050:duration=2",
                           "-ac", "2", "-c:a", "aac", "-b:a", "96k", path_}));
    reference_ = FfmpegFloatSamples(path_);
    source_ = OpenExtAudioFile(path_.c_str());
  }

  std::string path_;
  std::vector<float> reference_;
  LSoundSource source_;
};

TEST_F(ExtAudioFileReading, ReadsFfmpegsSamplesAtTheFilesFormat) {
  ASSERT_EQ(source_.GetStatus(), kSourceUsable);
  EXPECT_EQ(source_.GetRate(), 22050);
  EXPECT_EQ(source_.GetChannels(), 2);
  EXPECT_EQ(source_.GetMaxAmplitude(), 16.0f);
  const int64_t length = source_->GetLength();
  // Two seconds at 22050 Hz. The next check allows FFmpeg's decode to differ by up to 1024 frames,
  // one AAC packet.
  EXPECT_EQ(length, 44100);
  EXPECT_NEAR(double(length), double(reference_.size() / 2), 1024);
  std::vector<float> got(size_t(length) * 2);
  // 44100 frames take five reads of 8192 and a last one of 3140; the min keeps that last read
  // inside the vector.
  for (int64_t done = 0; done < length; done += 8192)
    source_->Read(got.data() + done * 2, std::min<int64_t>(8192, length - done));
  EXPECT_EQ(source_->GetPosition(), length);
  float worst = 0;
  for (size_t i = 0; i < got.size(); ++i)
    worst = std::max(worst, std::fabs(got[i] - reference_[i]));
  EXPECT_LT(worst, 1e-4f);
}

TEST_F(ExtAudioFileReading, ALargeReadGivesAtMost8192FramesOfSound) {
  // Filled with ones so that the zeros expected at the end must have been written by Read.
  std::vector<float> out(10000 * 2, 1.0f);
  source_->Read(out.data(), 10000);
  EXPECT_EQ(source_->GetPosition(), 10000);
  for (size_t i = 0; i < 8192 * 2; ++i)
    ASSERT_EQ(out[i], reference_[i]) << i;
  // The last 10000 - 8192 = 1808 frames are padding, yet the position checked above counts them.
  for (size_t i = 8192 * 2; i < out.size(); ++i)
    ASSERT_EQ(out[i], 0.0f) << i;
}

// The position follows the caller's numbers even where the file cannot: 30000 plus a read of 100
// gives 30100, and a target past the end is reported unchanged.
TEST_F(ExtAudioFileReading, SeekReportsThePositionAskedFor) {
  source_->Seek(30000);
  std::vector<float> out(100 * 2);
  source_->Read(out.data(), 100);
  EXPECT_EQ(source_->GetPosition(), 30100);
  for (size_t i = 0; i < out.size(); ++i)
    ASSERT_NEAR(out[i], reference_[30000 * 2 + i], 1e-3f) << i;
  source_->Seek(90000);  // beyond the end
  EXPECT_EQ(source_->GetPosition(), 90000);
  // The file itself was moved only to its end, so there is nothing left to decode and the whole
  // request is padding.
  source_->Read(out.data(), 100);
  EXPECT_EQ(out, std::vector<float>(200, 0.0f));
}

TEST(ExtAudioFileReader, UnopenableFilesGiveStatusOne) {
  // The missing file fails inside the reader's constructor, while the empty and null paths are
  // turned away before a reader is made.
  EXPECT_EQ(OpenExtAudioFile(TempPath("missing.m4a").c_str()).GetStatus(), kSourceSilent);
  EXPECT_EQ(OpenExtAudioFile("").GetStatus(), kSourceSilent);
  EXPECT_EQ(OpenExtAudioFile(nullptr).GetStatus(), kSourceSilent);
  LSoundSource failed = OpenExtAudioFile(TempPath("missing.m4a").c_str());
  std::vector<float> out(8, 1.0f);
  // Read counts frames, so dividing by the channel count makes the request cover exactly the eight
  // floats of the vector.
  failed->Read(out.data(), 8 / failed.GetChannels());
  EXPECT_EQ(out, std::vector<float>(8, 0.0f));
}

// An RF64 file whose ds64 chunk claims a terabyte: the length is what the file holds.
TEST(ExtAudioFileReader, LengthOfFixedSizeSamplesIsWhatTheFileHolds) {
  const std::string path = TempPath("claims.wav");
  ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "sine=f=440:d=0.5:r=22050", "-c:a", "pcm_s16le",
                         "-rf64", "always", path}));
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  // The patch below uses fixed offsets that hold only when FFmpeg wrote the RF64 layout, so this
  // is checked first.
  ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RF64");
  // ds64 body at 20: RIFF size, data size and sample count, 64 bits each.
  for (size_t field : {28u, 36u}) {
    // The fields are little-endian, so byte 5 weighs 2^(8 * 5). Offsets 28 and 36 are the data
    // size and the sample count; the RIFF size at 20 stays as written.
    for (size_t b = 0; b < 8; ++b)
      bytes[field + b] = b == 5 ? 0x01 : 0x00;  // 2^40
  }
  ASSERT_TRUE(WriteFileBytes(path, bytes));
  LSoundSource source = OpenExtAudioFile(path.c_str());
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  // Half a second at 22050 Hz, unaffected by the patched sizes.
  EXPECT_EQ(source->GetLength(), 11025);
}

// A length the container claims is never made up with silence: the length is what decodes, known
// before a read asks past it. A G.726 WAV whose "fact" chunk claims 149 hours (its samples are
// counted in the file) and an MPEG-4 file whose later packets are out of time give what FFmpeg
// decodes of them; one of which no packet decodes does not open, with status 20.
TEST(ExtAudioFileReader, TheLengthIsWhatDecodesNotWhatTheContainerClaims) {
  const std::string g726 = TempPath("claims.wav");
  ASSERT_GT(WriteG726WavClaimingForTesting(g726, 0xFFFFFF00u), 0);
  const std::string halfInTime = TempPath("half.mp4");
  ASSERT_TRUE(WriteMp4WithPacketsOutOfTimeForTesting(halfInTime, 4));
  for (const std::string& path : {g726, halfInTime}) {
    SCOPED_TRACE(path);
    const std::vector<float> reference = FfmpegFloatSamples(path);
    // An empty reference would let the comparisons below pass without a single sample being read.
    ASSERT_FALSE(reference.empty());
    LSoundSource source = OpenExtAudioFile(path.c_str());
    ASSERT_EQ(source.GetStatus(), kSourceUsable);
    // With one channel, the number of floats in the reference is also the number of frames that
    // GetLength reports.
    ASSERT_EQ(source.GetChannels(), 1);
    ASSERT_EQ(source->GetLength(), int64_t(reference.size()));
    std::vector<float> got(reference.size());
    for (size_t done = 0; done < got.size(); done += 8192)
      source->Read(got.data() + done, int64_t(std::min<size_t>(8192, got.size() - done)));
    EXPECT_EQ(got, reference);
  }
  const std::string soundless = TempPath("soundless.mp4");
  ASSERT_TRUE(WriteMp4WithPacketsOutOfTimeForTesting(soundless, 0));
  EXPECT_EQ(OpenExtAudioFile(soundless.c_str()).GetStatus(), kSourceNoSound);
}

// MP3s through the platform reader keep FFmpeg's gapless handling: the encoder delay and padding
// that its demuxer marks are neither read nor counted in the length. Encoded by lame, by FFmpeg's
// encoder, and with junk before the first frame (where FFmpeg finds no encoder tag).
TEST(ExtAudioFileReader, Mp3sKeepFfmpegsGaplessLength) {
  const std::string wav = TempPath("tone.wav");
  ASSERT_TRUE(RunSox({"-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "1", "sine", "440",
                      "vol", "0.5"}));
  const std::string byLame = TempPath("lame.mpga");
  ASSERT_EQ(RunTool({"lame", "--quiet", wav, byLame}), 0);
  const std::string byFfmpeg = TempPath("ffmpeg.mpga");
  ASSERT_TRUE(RunFfmpeg({"-i", wav, "-c:a", "libmp3lame", "-f", "mp3", byFfmpeg}));
  // The filler byte 0x41 cannot be taken for the start of an MPEG audio frame, whose sync begins
  // with 0xFF.
  std::vector<uint8_t> junk(3000, 0x41);
  const std::vector<uint8_t> lame = ReadFileBytes(byLame);
  junk.insert(junk.end(), lame.begin(), lame.end());
  const std::string withJunk = TempPath("junk.mpga");
  ASSERT_TRUE(WriteFileBytes(withJunk, junk));
  for (const std::string& path : {byLame, byFfmpeg, withJunk}) {
    SCOPED_TRACE(path);
    const std::vector<float> reference = FfmpegFloatSamples(path);
    LSoundSource source = OpenExtAudioFile(path.c_str());
    ASSERT_EQ(source.GetStatus(), kSourceUsable);
    ASSERT_EQ(source->GetLength(), int64_t(reference.size()));
    std::vector<float> got(reference.size());
    for (size_t done = 0; done < got.size(); done += 8192)
      source->Read(got.data() + done, int64_t(std::min<size_t>(8192, got.size() - done)));
    EXPECT_EQ(got, reference);
  }
  // MP3 codes 1152 samples a frame at this rate, and 44100 is not a multiple of that, so an exact
  // 44100 shows that delay and padding were cut. The file with junk is left out here because its
  // encoder tag is not found.
  EXPECT_EQ(FfmpegFloatSamples(byLame).size(), 44100u);
  EXPECT_EQ(FfmpegFloatSamples(byFfmpeg).size(), 44100u);
}

TEST(ExtAudioFormat, InitAndTheFileFormat) {
  ExtAudioFormat format;
  format.Init(16000, 2, 24, ExtAudioFormat::kCodecPcm);
  EXPECT_EQ(format.fileType, audiofile::kFileTypeWave);
  audiotypes::StreamDescription file = FileFormatFor(format);
  EXPECT_EQ(file.formatId, audiotypes::kFormatLinearPcm);
  // Signed integer (4) plus packed (8). In the float case below, float (1) plus packed (8) makes
  // 9, and big-endian adds 2.
  EXPECT_EQ(file.formatFlags, 12u);
  EXPECT_EQ(file.bytesPerFrame, 6u);
  EXPECT_EQ(file.bytesPerPacket, 6u);
  EXPECT_EQ(file.framesPerPacket, 1u);
  EXPECT_EQ(file.bitsPerChannel, 24u);
  format.Init(16000, 1, 32, ExtAudioFormat::kCodecFloat);
  // Set after Init, which clears this flag.
  format.bigEndian = 1;
  EXPECT_EQ(FileFormatFor(format).formatFlags, 9u + 2u);
  format.Init(8000, 1, 8, ExtAudioFormat::kCodecMuLaw);
  EXPECT_EQ(format.dataFormat, audiofile::kFormatMuLaw);
  format.Init(8000, 1, 8, 49);  // not a codec Init knows: the data format stays
  EXPECT_EQ(format.dataFormat, audiofile::kFormatMuLaw);
  format.dataFormat = audiofile::kFormatAac;
  EXPECT_EQ(FileFormatFor(format).framesPerPacket, 1024u);
  format.dataFormat = audiofile::kFormatAppleLossless;
  // The flag is still 1 from the float Init above, since neither the mu-law codec nor the unknown
  // one touches it, and the bit-depth flags of Apple Lossless are given only when it is 0.
  format.isFloat = 0;
  for (uint8_t bits : {16, 20, 24, 32}) {
    format.bitsPerSample = bits;
    EXPECT_EQ(FileFormatFor(format).formatFlags, bits == 16   ? 1u
                                                 : bits == 20 ? 2u
                                                 : bits == 24 ? 3u
                                                              : 4u);
  }
}

TEST(ExtAudioFormat, NearestApplicableBitRate) {
  // In ascending order, as the search expects. The single-value range in the middle shows that
  // equal bounds work, and 256000 shows that the upper bound belongs to its range.
  const audiofile::BitRateRange ranges[] = {{32000, 64000}, {96000, 96000}, {128000, 256000}};
  const struct {
    uint32_t wanted;
    uint32_t expected;
  } cases[] = {
      {300000, 256000},  // above every range
      {48000, 48000},    // inside one
      {16000, 32000},    // below the first
      {80000, 96000},    // between two: the next one's lowest
      {256000, 256000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NearestApplicableBitRate(c.wanted, ranges, 3), c.expected) << c.wanted;
  // Without ranges there is nothing to fit to, so the wanted rate comes back as it is.
  EXPECT_EQ(NearestApplicableBitRate(300000, nullptr, 0), 300000u);
}

// Writes one second of a tone and finishes; the format as the writer was made with it.
ExtAudioFormat WriteOneSecond(const std::string& path, ExtAudioFormat format) {
  LSoundSink sink = CreateExtAudioFileWriter(path.c_str(), format);
  EXPECT_FALSE(sink->HasError());
  // Taken from the format after the writer was made, not before: the callers compare the returned
  // rate with the file's, and a request for 6000 Hz is expected to end up as 8000 Hz in the file.
  const int64_t frames = format.sampleRate;
  std::vector<float> tone(size_t(frames) * format.channels);
  // The integer division turns the sample index into a frame index, so the channels of one frame
  // carry the same value.
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = 0.3f * std::sin(float(i / format.channels) * 0.05f);
  for (int64_t done = 0; done < frames; done += 8192)
    sink->Write(tone.data() + done * format.channels, std::min<int64_t>(8192, frames - done));
  EXPECT_EQ(sink->GetFramesWritten(), frames);
  EXPECT_TRUE(FinishSink(sink));
  return format;
}

// Leaves the bit depth at 0, since FileFormatFor does not use it for AAC.
ExtAudioFormat AacFormat(uint32_t rateHz, uint8_t channels, uint32_t dataFormat) {
  ExtAudioFormat format;
  format.sampleRate = rateHz;
  format.channels = channels;
  format.fileType = audiofile::kFileTypeM4a;
  format.dataFormat = dataFormat;
  format.bitRateKbps = 128;
  return format;
}

TEST(ExtAudioFileWriter, RateAndChannelRulesShowInTheFile) {
  // Three rules are visible in the probe strings: 6000 Hz is raised to 8000, high-efficiency AAC
  // brings six channels down to two, and plain AAC keeps all six.
  const struct {
    const char* name;
    ExtAudioFormat format;
    const char* probe;
  } cases[] = {
      {"low.m4a", AacFormat(6000, 1, audiofile::kFormatAac), "8000,1"},
      {"he.m4a", AacFormat(44100, 6, audiofile::kFormatAacHe), "44100,2"},
      {"lc.m4a", AacFormat(44100, 6, audiofile::kFormatAac), "44100,6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath(c.name);
    ExtAudioFormat written = WriteOneSecond(path, c.format);
    EXPECT_EQ(Probe(path), c.probe);
    LSoundSource back = OpenExtAudioFile(path.c_str());
    EXPECT_EQ(back.GetStatus(), kSourceUsable);
    EXPECT_EQ(back.GetRate(), int32_t(written.sampleRate));
    // One second was written, so the length in frames equals the rate. A reader that counted
    // encoder delay or padding would give more.
    EXPECT_EQ(back->GetLength(), int64_t(written.sampleRate));
  }
  ExtAudioFormat wav;
  wav.Init(11025, 1, 16, ExtAudioFormat::kCodecPcm);
  WriteOneSecond(TempPath("plain.wav"), wav);
  // The PCM file is read back with SoX, which checks the header independently of the platform
  // layer.
  SoxFileInfo info;
  ASSERT_TRUE(SoxInfo(TempPath("plain.wav"), &info));
  EXPECT_EQ(info.rateHz, 11025);
  EXPECT_EQ(info.frames, 11025);
}

// The error flag must be up as soon as the writer is made, before any write: for an empty path,
// for a directory that does not exist, and for a file type that cannot hold the data format.
TEST(ExtAudioFileWriter, FailuresSetTheErrorFlag) {
  ExtAudioFormat format = AacFormat(44100, 2, audiofile::kFormatAac);
  EXPECT_TRUE(CreateExtAudioFileWriter("", format)->HasError());
  EXPECT_TRUE(CreateExtAudioFileWriter(TempPath("no/dir/x.m4a").c_str(), format)->HasError());
  format.fileType = audiofile::kFileTypeWave;  // WAV cannot hold AAC
  EXPECT_TRUE(CreateExtAudioFileWriter(TempPath("x.wav").c_str(), format)->HasError());
}

// A disk that fills up during the writes or only when the file is closed: either way FinishSink
// reports it, so a render cannot call the file written.
TEST(ExtAudioFileWriter, AFullDiskFailsTheWritesOrTheFinish) {
  std::vector<float> tone(8192 * 2);
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = 0.3f * std::sin(float(i) * 0.01f);
  {
    ExtAudioFormat format = AacFormat(44100, 2, audiofile::kFormatAac);
    LSoundSink sink = CreateExtAudioFileWriter(TempPath("full.m4a").c_str(), format);
    // Declared after the sink, so the file is created without the limit, while the writes and the
    // finish run under it.
    FileSizeLimitForTesting limit(4096);
    // The 200 blocks are an upper bound that keeps the loop finite. They hold about 37 seconds of
    // sound, which at 128 kbit/s is far more than 4096 bytes.
    for (int block = 0; block < 200 && !sink->HasError(); ++block)
      sink->Write(tone.data(), 8192);
    EXPECT_TRUE(sink->HasError());
    EXPECT_FALSE(FinishSink(sink));
  }
  {
    const std::string path = TempPath("end.m4a");
    ExtAudioFormat format = AacFormat(44100, 2, audiofile::kFormatAac);
    LSoundSink sink = CreateExtAudioFileWriter(path.c_str(), format);
    sink->Write(tone.data(), 8192);
    EXPECT_FALSE(sink->HasError());
    // The limit equals the file's present size, so the first byte by which finishing would extend
    // the file fails. The check before it makes sure the write itself had succeeded.
    FileSizeLimitForTesting limit(ReadFileBytes(path).size());
    EXPECT_FALSE(FinishSink(sink));
    EXPECT_TRUE(sink->HasError());
  }
}

}  // namespace
}  // namespace tarvel::test
