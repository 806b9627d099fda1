/*
 * Tests the audio file calls against the ffmpeg and ffprobe tools, which make the input files,
 * decode reference samples and inspect what was written. The reading tests share a fixture that
 * opens a fresh AAC file and sets its client format before each test. The writing tests go through
 * create, set client format, write and dispose in that order, and look at the finished file after
 * the dispose, because the trailer is written there. Helpers convert between the planar buffers of
 * the calls and the interleaved samples of the reference.
 */
#include "platform/audiofile/ext_audio_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audiofile/aac_bit_rates.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_home.h"

namespace audiofile {
namespace {

using tarvel::test::FfmpegFloatSamples;
using tarvel::test::RunFfmpeg;
using tarvel::test::RunTool;
using tarvel::test::TempPath;

// One float plane per channel, as the client format exchanges them.
struct Planes {
  Planes(uint32_t channels, uint32_t frames)
      : samples(channels, std::vector<float>(frames)), buffers(channels) {
    // The byte size is the plane's capacity, 4 bytes per float: 1024 frames give 4096 bytes.
    for (uint32_t c = 0; c < channels; ++c)
      buffers[c] = audiotypes::AudioBuffer{1, frames * 4, samples[c].data()};
    list = BufferList{channels, buffers.data()};
  }
  // The buffers point into these vectors and the list points into the buffers, so neither may be
  // resized after construction. A copy of the struct would still point at the original's samples.
  std::vector<std::vector<float>> samples;
  std::vector<audiotypes::AudioBuffer> buffers;
  BufferList list;
};

// "rate,channels,codec" of the first stream as ffprobe reports it.
std::string Probe(const std::string& path) {
  std::string out;
  // ffprobe prints the fields in its own order, whatever order they are asked for in, so a result
  // reads like "aac,22050,2".
  RunTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
           "stream=sample_rate,channels,codec_name", "-of", "csv=p=0", path},
          &out);
  // Without its line end the output can be compared as a whole string.
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
    out.pop_back();
  return out;
}

// Reads `frames` frames from the current position into interleaved samples.
std::vector<float> ReadInterleaved(File* file, uint32_t channels, uint32_t frames) {
  // May come back shorter than asked: the loop also ends where the file does, and callers check
  // the size to find that out.
  std::vector<float> out;
  Planes planes(channels, 4096);
  while (out.size() < size_t(frames) * channels) {
    // Samples so far divided by channels gives frames so far. For 5000 frames the first pass asks
    // for 4096 and the second for 904.
    uint32_t want = std::min<uint32_t>(4096, frames - uint32_t(out.size() / channels));
    // Read replaces each byteSize with the bytes it filled, so the full capacity has to be
    // restored before every call; otherwise a short read would limit the ones after it.
    for (audiotypes::AudioBuffer& b : planes.buffers)
      b.byteSize = 4096 * 4;
    EXPECT_EQ(Read(file, &want, &planes.list), kOk);
    // Zero frames with kOk is the end of the file; without this the loop would never finish.
    if (want == 0)
      break;
    for (uint32_t i = 0; i < want; ++i) {
      for (uint32_t c = 0; c < channels; ++c)
        out.push_back(planes.samples[c][i]);
    }
  }
  return out;
}

// Compares a with b starting at sample `from` of b, counted in samples and not frames. Only the
// overlap is compared, and an empty overlap gives 0, so callers check the lengths separately.
float MaxDifference(const std::vector<float>& a, const std::vector<float>& b, size_t from) {
  float worst = 0;
  for (size_t i = 0; i < a.size() && from + i < b.size(); ++i)
    worst = std::max(worst, std::fabs(a[i] - b[from + i]));
  return worst;
}

// Three seconds of stereo AAC, made and opened anew for each test, so a seek or a read in one test
// cannot affect another.
class AudioFileRead : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = TempPath("tone.m4a");
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3",
                           "-ac", "2", "-c:a", "aac", "-b:a", "128k", path_}));
    reference_ = FfmpegFloatSamples(path_);
    // Three seconds of stereo are 3 x 44100 x 2 = 264600 samples; far fewer would mean the
    // reference itself was not decoded, and comparing with it would prove nothing.
    ASSERT_GT(reference_.size(), 100000u);
    ASSERT_EQ(OpenUrl(path_.c_str(), &file_), kOk);
    ASSERT_EQ(SetClientDataFormat(file_, ClientFormat(44100, 2)), kOk);
  }
  void TearDown() override {
    // TearDown also runs when an assertion ended SetUp early. The handle is then still null if the
    // file was not opened, and disposing of null would report kBadParameter.
    if (file_) {
      EXPECT_EQ(Dispose(file_), kOk);
    }
  }

  std::string path_;
  std::vector<float> reference_;
  File* file_ = nullptr;
};

TEST_F(AudioFileRead, DeliversFfmpegsOwnLengthAndSamples) {
  audiotypes::StreamDescription format;
  ASSERT_EQ(GetFileDataFormat(file_, &format), kOk);
  EXPECT_EQ(format.sampleRate, 44100);
  EXPECT_EQ(format.channelsPerFrame, 2u);
  EXPECT_EQ(format.formatId, kFormatAac);

  int64_t length = 0;
  ASSERT_EQ(GetFileLengthFrames(file_, &length), kOk);
  // The container records the 3 s made; ffmpeg decodes on to the end of the last packet.
  const int64_t decodedFrames = int64_t(reference_.size() / 2);
  EXPECT_EQ(length, 3 * 44100);
  // 132300 frames fill 129 packets of 1024 and part of a 130th, so decoding to the end of the last
  // packet overshoots by less than one packet.
  EXPECT_NEAR(double(length), double(decodedFrames), 1024);

  // Reading stops at the recorded length, before the codec's padding in the last packet.
  std::vector<float> all = ReadInterleaved(file_, 2, uint32_t(decodedFrames + 5000));
  // The read asked for 5000 frames more than ffmpeg decodes, so the length here is set by the
  // reader and not by the request.
  EXPECT_EQ(all.size(), size_t(length) * 2);
  EXPECT_LT(MaxDifference(all, reference_, 0), 1e-4f);
}

TEST_F(AudioFileRead, SeeksToExactFramesForwardAndBack) {
  // The order mixes jumps back and forward, with the very first frame among them, so the reader
  // cannot pass by merely decoding onward.
  for (int64_t frame : {70000, 100, 0, 44100, 120000, 50000}) {
    ASSERT_EQ(Seek(file_, frame), kOk) << frame;
    std::vector<float> got = ReadInterleaved(file_, 2, 2048);
    ASSERT_EQ(got.size(), 4096u);
    // The reference is interleaved stereo, so frame 70000 starts at sample 140000. A 440 Hz tone
    // moves by up to 2 pi x 440 / 44100 = 0.063 of its amplitude per frame, so landing one frame
    // off would exceed the tolerance.
    EXPECT_LT(MaxDifference(got, reference_, size_t(frame) * 2), 1e-3f)
        << "after seek to " << frame;
  }
  // Past the end: nothing more comes.
  ASSERT_EQ(Seek(file_, 10000000), kOk);
  uint32_t frames = 100;
  Planes planes(2, 100);
  // A seek past the end succeeds, and it is the read after it that shows the end, as kOk with no
  // frames.
  EXPECT_EQ(Read(file_, &frames, &planes.list), kOk);
  EXPECT_EQ(frames, 0u);
}

TEST_F(AudioFileRead, RefusesAnyOtherClientFormatAndReadsOnlyWithOne) {
  // Each of the three formats departs from the accepted one in a single point: the rate, the
  // missing non-interleaved flag, or the channel count.
  audiotypes::StreamDescription wrongRate = ClientFormat(48000, 2);
  audiotypes::StreamDescription interleaved = ClientFormat(44100, 2);
  interleaved.formatFlags = audiotypes::kFormatFlagIsFloat | audiotypes::kFormatFlagIsPacked;
  audiotypes::StreamDescription mono = ClientFormat(44100, 1);
  for (const audiotypes::StreamDescription& f : {wrongRate, interleaved, mono})
    EXPECT_EQ(SetClientDataFormat(file_, f), kBadClientFormat);

  // The fixture's handle already has its client format, so a second handle is needed to read
  // without one.
  File* fresh = nullptr;
  ASSERT_EQ(OpenUrl(path_.c_str(), &fresh), kOk);
  uint32_t frames = 10;
  Planes planes(2, 10);
  EXPECT_EQ(Read(fresh, &frames, &planes.list), kBadClientFormat);
  // The count goes from 10 to 0 on the error, so a caller cannot take the untouched buffers for
  // sound.
  EXPECT_EQ(frames, 0u);
  EXPECT_EQ(Dispose(fresh), kOk);
}

TEST(AudioFileOpen, FailsOnMissingOrUndecodableFiles) {
  File* file = nullptr;
  EXPECT_EQ(OpenUrl(TempPath("missing.m4a").c_str(), &file), kCannotOpen);
  EXPECT_EQ(file, nullptr);
  ASSERT_TRUE(tarvel::test::WriteFileBytes(TempPath("junk.m4a"), std::vector<uint8_t>(64, 7)));
  // Which error junk gives is left open; the test only requires that it does not open.
  EXPECT_NE(OpenUrl(TempPath("junk.m4a").c_str(), &file), kOk);
  EXPECT_EQ(OpenUrl("", &file), kBadParameter);
  EXPECT_EQ(Dispose(nullptr), kBadParameter);
}

// ffmpeg picks the container from the extension of each name, so the name decides what kind of
// file is opened. The refused ones are files ffmpeg could write, which shows that the container is
// what counts and not whether the sound can be decoded.
TEST(AudioFileOpen, OpensOnlyTheContainersOfTheAudioFileService) {
  const std::vector<std::string> tone = {"-f", "lavfi", "-i", "sine=duration=0.3"};
  struct Case {
    const char* name;
    std::vector<std::string> extra;  // after the tone
    Status expected;
  } cases[] = {
      {"a.wav", {}, kOk},
      {"a.aiff", {}, kOk},
      {"a.caf", {}, kOk},
      {"a.mp3", {}, kOk},
      {"a.aac", {"-c:a", "aac"}, kOk},
      {"a.ac3", {}, kOk},
      {"a.au", {}, kOk},
      {"a.flac", {}, kOk},
      {"a.m4a", {"-c:a", "aac"}, kOk},
      {"a.ogg", {"-c:a", "libvorbis"}, kUnsupportedFileType},
      {"a.opus", {}, kUnsupportedFileType},
      {"a.wma", {}, kUnsupportedFileType},
      {"a.mka", {}, kUnsupportedFileType},
      // MPEG-4 with a picture stream is a video.
      {"v.mp4",
       {"-f", "lavfi", "-i", "testsrc=size=32x24:duration=0.3", "-c:v", "mpeg4", "-c:a", "aac"},
       kUnsupportedFileType},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = tone;
    // ffmpeg applies options to the next file on its command line, so the codec choices must
    // follow the tone's input and precede the output path. The video case adds a second input
    // here.
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const std::string path = TempPath(c.name);
    args.push_back(path);
    ASSERT_TRUE(RunFfmpeg(args)) << c.name;
    // Reset for each case, so a handle left from the case before cannot be disposed of twice.
    File* file = nullptr;
    EXPECT_EQ(OpenUrl(path.c_str(), &file), c.expected) << c.name;
    // Tests the handle and not the expected status, so a file that opens against expectation is
    // still closed.
    if (file) {
      EXPECT_EQ(Dispose(file), kOk);
    }
  }
}

// Writes `frames` frames of a 1 kHz tone at half scale in every channel.
Status WriteTone(File* file, uint32_t channels, int32_t rateHz, uint32_t frames) {
  Planes planes(channels, 1024);
  for (uint32_t done = 0; done < frames;) {
    // The last block is usually short: 22050 frames are 21 blocks of 1024 and one of 546. The
    // buffers keep their full byte size, and the frame count passed to Write tells how much of
    // them is meant.
    uint32_t n = std::min<uint32_t>(1024, frames - done);
    for (uint32_t c = 0; c < channels; ++c) {
      // The phase comes from the position in the whole tone, so blocks join without a jump.
      for (uint32_t i = 0; i < n; ++i)
        planes.samples[c][i] = 0.5f * float(std::sin(2 * M_PI * 1000.0 * (done + i) / rateHz));
    }
    // The first failure ends the tone and goes back to the caller, which lets the full-disk test
    // see the status of the failing write.
    Status status = Write(file, n, &planes.list);
    if (status != kOk)
      return status;
    done += n;
  }
  return kOk;
}

// One round trip: the file to create and the line ffprobe must print for it.
struct WrittenFile {
  const char* name;
  uint32_t fileType;
  audiotypes::StreamDescription format;
  const char* probe;  // what ffprobe reports
};

audiotypes::StreamDescription FileFormat(uint32_t id,
                                         uint32_t flags,
                                         uint32_t bits,
                                         uint32_t channels) {
  // Sets what tells the formats apart and leaves the other fields at their defaults. Tests that
  // need a rate other than 22050 overwrite it afterwards.
  audiotypes::StreamDescription format;
  format.sampleRate = 22050;
  format.formatId = id;
  format.formatFlags = flags;
  format.bitsPerChannel = bits;
  format.channelsPerFrame = channels;
  return format;
}

TEST(AudioFileWrite, WritesEachFileTypeThatFfmpegReadsBack) {
  // Both AAC variants are expected back as plain "aac", since ffprobe's codec name does not tell
  // the profiles apart. The six-channel case covers more than stereo, and the 24-bit AIFF case
  // covers big-endian samples.
  const WrittenFile cases[] = {
      {"a.m4a", kFileTypeM4a, FileFormat(kFormatAac, 0, 0, 2), "aac,22050,2"},
      {"six.m4a", kFileTypeM4a, FileFormat(kFormatAac, 0, 0, 6), "aac,22050,6"},
      {"a.aac", kFileTypeAdts, FileFormat(kFormatAacHe, 0, 0, 1), "aac,22050,1"},
      {"l.m4a", kFileTypeM4a, FileFormat(kFormatAppleLossless, kLosslessFlag24Bit, 0, 2),
       "alac,22050,2"},
      {"s16.wav", kFileTypeWave,
       FileFormat(audiotypes::kFormatLinearPcm,
                  audiotypes::kFormatFlagIsSignedInteger | audiotypes::kFormatFlagIsPacked, 16, 2),
       "pcm_s16le,22050,2"},
      {"a.wav", kFileTypeWave, FileFormat(kFormatALaw, 0, 8, 1), "pcm_alaw,22050,1"},
      {"f.aiff", kFileTypeAiff,
       FileFormat(audiotypes::kFormatLinearPcm,
                  audiotypes::kFormatFlagIsSignedInteger | audiotypes::kFormatFlagIsPacked |
                      audiotypes::kFormatFlagIsBigEndian,
                  24, 1),
       "pcm_s24be,22050,1"},
  };
  for (const WrittenFile& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath(c.name);
    File* file = nullptr;
    ASSERT_EQ(CreateWithUrl(path.c_str(), c.fileType, c.format, kCreateEraseFile, &file), kOk);
    ASSERT_EQ(SetClientDataFormat(file, ClientFormat(22050, c.format.channelsPerFrame)), kOk);
    // As many frames as the sample rate, so one second of sound in each file.
    ASSERT_EQ(WriteTone(file, c.format.channelsPerFrame, 22050, 22050), kOk);
    // The file is complete only after this, so probing and reopening have to wait for it.
    ASSERT_EQ(Dispose(file), kOk);
    EXPECT_EQ(Probe(path), c.probe);

    // Our own reader gets the tone back at the length written.
    ASSERT_EQ(OpenUrl(path.c_str(), &file), kOk);
    ASSERT_EQ(SetClientDataFormat(file, ClientFormat(22050, c.format.channelsPerFrame)), kOk);
    int64_t length = 0;
    ASSERT_EQ(GetFileLengthFrames(file, &length), kOk);
    // M4A records the frames written, ADTS only whole packets with the encoder's priming; ffmpeg
    // decodes M4A up to the end of the last packet.
    if (c.fileType != kFileTypeAdts) {
      EXPECT_EQ(length, 22050);
    }
    // The reference holds the samples of all channels in one row, so dividing by the channel count
    // gives frames.
    const int64_t decoded = int64_t(FfmpegFloatSamples(path).size() / c.format.channelsPerFrame);
    EXPECT_GE(decoded, length);
    // Together with the check above, a margin of 1 means the two lengths are equal, which is asked
    // of the PCM, G.711, Apple Lossless and ADTS files. AAC in M4A may decode up to 1023 frames
    // more, the unused rest of its last packet.
    EXPECT_LT(
        decoded,
        length +
            (c.fileType == kFileTypeM4a && c.format.formatId != kFormatAppleLossless ? 1024 : 1));
    std::vector<float> samples = ReadInterleaved(file, c.format.channelsPerFrame, 22050);
    float peak = 0;
    for (float s : samples)
      peak = std::max(peak, std::fabs(s));
    // The peak is compared and not the samples, so a shift by the encoder's priming does not
    // matter. The 0.05 leaves room for what lossy coding changes.
    EXPECT_NEAR(peak, 0.5f, 0.05f);
    EXPECT_EQ(Dispose(file), kOk);
  }
}

// Goes through a codec the container cannot hold, a bit depth or byte order it does not take, an
// unknown file type and a channel count of zero, then through paths where the file itself cannot
// be made.
TEST(AudioFileWrite, RefusesFormatsTheFileTypeCannotHold) {
  const std::string path = TempPath("x");
  File* file = nullptr;
  const struct {
    uint32_t fileType;
    audiotypes::StreamDescription format;
    Status expected;
  } cases[] = {
      {kFileTypeWave, FileFormat(kFormatAac, 0, 0, 2), kUnsupportedDataFormat},
      {kFileTypeAdts, FileFormat(kFormatAppleLossless, kLosslessFlag16Bit, 0, 2),
       kUnsupportedDataFormat},
      {kFileTypeM4a, FileFormat(kFormatAppleLossless, kLosslessFlag20Bit, 0, 2),
       kUnsupportedDataFormat},
      {kFileTypeWave,
       FileFormat(audiotypes::kFormatLinearPcm,
                  audiotypes::kFormatFlagIsSignedInteger | audiotypes::kFormatFlagIsPacked |
                      audiotypes::kFormatFlagIsBigEndian,
                  16, 2),
       kUnsupportedDataFormat},
      {kFileTypeWave,
       FileFormat(audiotypes::kFormatLinearPcm,
                  audiotypes::kFormatFlagIsSignedInteger | audiotypes::kFormatFlagIsPacked, 12, 2),
       kUnsupportedDataFormat},
      {audiotypes::FourCharCode("MPG3"), FileFormat(audiotypes::kFormatLinearPcm, 0, 16, 2),
       kUnsupportedFileType},
      {kFileTypeM4a, FileFormat(kFormatAac, 0, 0, 0), kUnsupportedDataFormat},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CreateWithUrl(path.c_str(), c.fileType, c.format, kCreateEraseFile, &file),
              c.expected);
    // The handle must be null after every refusal, so callers may test it instead of the status.
    EXPECT_EQ(file, nullptr);
  }
  // An existing file is kept unless erasing is asked for.
  ASSERT_TRUE(tarvel::test::WriteFileBytes(path, {1, 2, 3}));
  EXPECT_EQ(CreateWithUrl(path.c_str(), kFileTypeWave, FileFormat(kFormatALaw, 0, 8, 1), 0, &file),
            kCannotCreate);
  // Still three bytes, so the refusal came before anything truncated the file.
  EXPECT_EQ(tarvel::test::ReadFileBytes(path).size(), 3u);
  // Erasing is allowed here, so the missing folder is the only reason left to refuse.
  EXPECT_EQ(CreateWithUrl(TempPath("no/such/folder.wav").c_str(), kFileTypeWave,
                          FileFormat(kFormatALaw, 0, 8, 1), kCreateEraseFile, &file),
            kCannotCreate);
}

TEST(AudioFileWrite, AacBitRatesFollowTheTableAndTheSettingTakesEffect) {
  BitRateRange ranges[kMaxAacBitRates];
  uint32_t count = AacApplicableBitRates(44100, 2, ranges, kMaxAacBitRates);
  // The ceiling at 44100 Hz stereo is 6 x 44100 x 2 = 529200 bit/s, above the top step of 320000,
  // so the whole table fits.
  ASSERT_EQ(count, 15u);
  EXPECT_EQ(ranges[0].lowest, 32000);
  EXPECT_EQ(ranges[count - 1].highest, 320000);
  // Mono takes half of each step; a low rate caps them at 6 bits per sample and channel.
  EXPECT_EQ(AacApplicableBitRates(44100, 1, ranges, kMaxAacBitRates), 15u);
  // The lowest step for one channel is 32 x 500 x 1 = 16000 bit/s.
  EXPECT_EQ(ranges[0].lowest, 16000);
  count = AacApplicableBitRates(8000, 2, ranges, kMaxAacBitRates);
  // At 8000 Hz stereo the ceiling is 6144 x 8000 x 2 / 1024 = 96000 bit/s. The 96 step meets it
  // exactly and is kept, while 112 is over it and ends the list.
  EXPECT_EQ(ranges[count - 1].highest, 96000);
  // With room for three ranges the list stops there, although more steps would be allowed.
  EXPECT_EQ(AacApplicableBitRates(44100, 2, ranges, 3), 3u);

  // The rate set on the encoder is the rate of the file.
  for (uint32_t bitRate : {64000u, 256000u}) {
    const std::string path = TempPath("rate" + std::to_string(bitRate) + ".m4a");
    File* file = nullptr;
    audiotypes::StreamDescription format = FileFormat(kFormatAac, 0, 0, 2);
    format.sampleRate = 44100;
    ASSERT_EQ(CreateWithUrl(path.c_str(), kFileTypeM4a, format, kCreateEraseFile, &file), kOk);
    ASSERT_EQ(SetClientDataFormat(file, ClientFormat(44100, 2)), kOk);
    // The count is the capacity on entry and was overwritten by earlier calls, so it must be set
    // again before each query.
    count = kMaxAacBitRates;
    ASSERT_EQ(GetApplicableEncodeBitRates(file, ranges, &count), kOk);
    EXPECT_EQ(count, 15u);
    // Constant mode and the rate are set before the first write, since nothing is encoded until
    // then.
    ASSERT_EQ(SetBitRateControlMode(file, kBitRateModeConstant), kOk);
    ASSERT_EQ(SetBitRate(file, bitRate), kOk);
    ASSERT_EQ(WriteTone(file, 2, 44100, 44100 * 4), kOk);
    ASSERT_EQ(Dispose(file), kOk);
    std::string out;
    RunTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=bit_rate",
             "-of", "csv=p=0", path},
            &out);
    // A quarter either way allows 48000 to 80000 for the first rate and 192000 to 320000 for the
    // second. The ranges do not overlap, so an encoder that ignored the setting would fail at
    // least one of them.
    EXPECT_NEAR(std::stod(out), double(bitRate), bitRate * 0.25) << path;
  }
  // PCM has no bit rates to choose.
  File* pcm = nullptr;
  ASSERT_EQ(CreateWithUrl(TempPath("p.wav").c_str(), kFileTypeWave,
                          FileFormat(kFormatMuLaw, 0, 8, 1), kCreateEraseFile, &pcm),
            kOk);
  count = kMaxAacBitRates;
  EXPECT_EQ(GetApplicableEncodeBitRates(pcm, ranges, &count), kPropertyNotSupported);
  EXPECT_EQ(SetBitRate(pcm, 64000), kPropertyNotSupported);
  EXPECT_EQ(Dispose(pcm), kOk);
}

TEST(AudioFileWrite, AFullDiskFailsTheWritesOrTheClose) {
  audiotypes::StreamDescription format = FileFormat(kFormatAac, 0, 0, 2);
  format.sampleRate = 44100;
  {
    // Full from the start: 30 s of sound overflow FFmpeg's 256 KiB output buffer during Write.
    File* file = nullptr;
    ASSERT_EQ(
        CreateWithUrl(TempPath("full.m4a").c_str(), kFileTypeM4a, format, kCreateEraseFile, &file),
        kOk);
    ASSERT_EQ(SetClientDataFormat(file, ClientFormat(44100, 2)), kOk);
    // Set after the file is created and configured, so those steps succeed and the failure falls
    // on the writes.
    tarvel::test::FileSizeLimitForTesting limit(4096);
    Status written = WriteTone(file, 2, 44100, 44100 * 30);
    EXPECT_EQ(written, kWriteFailed);
    // The close reports the failure as well, so a caller that looks only at the status of Dispose
    // still learns that the file is incomplete. The handle is freed all the same.
    EXPECT_EQ(Dispose(file), kWriteFailed);
  }
  {
    // Everything but the end fits: only the close can tell.
    File* file = nullptr;
    const std::string path = TempPath("end.m4a");
    ASSERT_EQ(CreateWithUrl(path.c_str(), kFileTypeM4a, format, kCreateEraseFile, &file), kOk);
    ASSERT_EQ(SetClientDataFormat(file, ClientFormat(44100, 2)), kOk);
    // 1000 frames do not fill one packet of 1024, so there is still sound to encode when the file
    // is closed.
    ASSERT_EQ(WriteTone(file, 2, 44100, 1000), kOk);
    // The limit is the size the file has on disk at this moment, so whatever the close adds beyond
    // it, the last packets and the trailer, cannot be written.
    tarvel::test::FileSizeLimitForTesting limit(tarvel::test::ReadFileBytes(path).size());
    EXPECT_EQ(Dispose(file), kWriteFailed);
  }
}

}  // namespace
}  // namespace audiofile
