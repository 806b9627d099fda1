/*
 * Checks the WAV writers through the bytes they leave on disk and through two readers, sox and the
 * program's own. The tests follow a file through its life: placeholder header, converted samples,
 * continuation, cutting, further data chunks and the finish. Failure cases cover a foreign lock, a
 * missing directory and a full disk. Most expected sizes are the 46 header bytes plus frames times
 * channels times sample width.
 */
#include "audio/codecs/wav_writers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audio/codecs/sample_conversions.h"
#include "audio/formats/pcm_format.h"
#include "audio/formats/wav_reader.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

// The top byte is widened to unsigned before the shift, since a value of 128 or more moved up 24
// bits does not fit a signed int. Nothing checks the length, so callers make sure the bytes exist.
uint32_t LE32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t LE16(const std::vector<uint8_t>& b, size_t at) {
  return uint16_t(b[at] | b[at + 1] << 8);
}

// Samples that cover the ends of the range, values beyond it, tiny ones and a ramp.
std::vector<float> TestSamples(size_t count) {
  std::vector<float> s = {0.0f, 1.0f, -1.0f, 1.5f, -1.5f, 0.5f, -0.5f, 1e-6f, -1e-6f, 0.99999f};
  // The factor 1.2 drives the sine past full scale as well, first around index 157, so clipping is
  // also tested inside the ramp.
  for (size_t i = s.size(); i < count; ++i)
    s.push_back(std::sin(float(i) * 0.01f) * 1.2f);
  // Cuts the ten fixed values when fewer are asked for.
  s.resize(count);
  return s;
}

// Reads a whole file as interleaved floats and reports its length and channel count. It uses
// EXPECT because the ASSERT macros return without a value and do not compile in a function that
// returns one.
std::vector<float> ReadAll(const std::string& path, int64_t* frames, int* channels) {
  LSoundSource source = OpenWavFile(path.c_str());
  EXPECT_EQ(source.GetStatus(), 0);
  *frames = source->GetLength();
  *channels = source.GetChannels();
  std::vector<float> out(size_t(*frames) * *channels);
  // Progress is counted in frames, so the buffer offset is multiplied by the channels. 10000
  // stereo frames are read as 8192 and 1808, the second part landing at float 16384.
  for (int64_t done = 0; done < *frames;) {
    const int64_t n = std::min<int64_t>(8192, *frames - done);
    source->Read(out.data() + done * *channels, n);
    done += n;
  }
  return out;
}

TEST(WavWriters, HeaderOfAFinishedFile) {
  const std::string stereo = TempPath("s16.wav");
  {
    LSoundSink sink = CreateWavWriter(stereo.c_str(), 22050, 2, 16, 0);
    const float frames[6] = {0.1f, -0.1f, 0.2f, -0.2f, 0.3f, -0.3f};
    sink->Write(frames, 3);
    EXPECT_TRUE(FinishSink(sink));
  }
  std::vector<uint8_t> b = ReadFileBytes(stereo);
  // 3 frames x 2 channels x 2 bytes make 12 data bytes, an even length.
  ASSERT_EQ(b.size(), 46u + 12u);  // no pad byte
  EXPECT_EQ(memcmp(b.data(), "RIFF", 4), 0);
  // 12 data bytes + 38, which is also the file size of 58 less the 8 bytes of the RIFF tag and
  // size.
  EXPECT_EQ(LE32(b, 4), 50u);
  EXPECT_EQ(memcmp(b.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(LE32(b, 16), 18u);
  EXPECT_EQ(LE16(b, 20), 1);       // PCM
  EXPECT_EQ(LE16(b, 22), 2);       // channels
  EXPECT_EQ(LE32(b, 24), 22050u);  // rate
  // 22050 frames x 4 bytes per frame.
  EXPECT_EQ(LE32(b, 28), 88200u);  // byte rate
  EXPECT_EQ(LE16(b, 32), 4);       // block align
  EXPECT_EQ(LE16(b, 34), 16);      // bits
  EXPECT_EQ(LE16(b, 36), 0);       // extra size
  EXPECT_EQ(memcmp(b.data() + 38, "data", 4), 0);
  EXPECT_EQ(LE32(b, 42), 12u);

  const std::string mono = TempPath("u8.wav");
  {
    LSoundSink sink = CreateWavWriter(mono.c_str(), 8000, 1, 8, 0);
    const float frames[3] = {0.0f, 1.0f, -1.0f};
    sink->Write(frames, 3);
  }  // the last handle finishes the file too
  b = ReadFileBytes(mono);
  ASSERT_EQ(b.size(), 46u + 3u + 1u);
  // Only the three sample bytes are counted; the pad byte is not part of the data size.
  EXPECT_EQ(LE32(b, 42), 3u);
  EXPECT_EQ(LE32(b, 4), 41u);
  // Unsigned 8-bit audio has its zero at 128 and scales by 127, so +1 becomes 255 and -1 becomes
  // 1, not 0.
  EXPECT_EQ(b[46], 128);
  EXPECT_EQ(b[47], 255);
  EXPECT_EQ(b[48], 1);
  EXPECT_EQ(b[49], 0);  // pad byte
}

TEST(WavWriters, AGrowingFileCarriesPlaceholderSizes) {
  const std::string path = TempPath("growing.wav");
  LSoundSink sink = CreateFloatWavWriter(path.c_str(), 44100, 1, 0);
  const std::vector<float> samples = TestSamples(1000);
  sink->Write(samples.data(), 1000);
  std::vector<uint8_t> b = ReadFileBytes(path);
  // The bytes are visible before the finish, so another reader can follow the file while it is
  // written: 1000 mono floats are 4000 bytes.
  ASSERT_EQ(b.size(), 46u + 4000u);
  EXPECT_EQ(LE32(b, 4), 0xFFFFFFFFu);
  // One more than kFirstChunkMaxBytes, so the real size of a first chunk can never be mistaken for
  // the placeholder.
  EXPECT_EQ(LE32(b, 42), 0xFFFFFFD9u);
  EXPECT_EQ(LE16(b, 20), 3);  // float
  // A reader of the growing file reads on to its end.
  LSoundSource source = OpenWavFile(path.c_str());
  EXPECT_TRUE(source->IsGrowing());
  EXPECT_EQ(source->GetLength(), 1000);
  EXPECT_TRUE(FinishSink(sink));
  // The finish replaces the placeholder with the real length.
  EXPECT_EQ(LE32(ReadFileBytes(path), 42), 4000u);
}

// Every format: sox reads it with the right header values, and our reader returns exactly the
// reader's conversion of each stored code (for float the same bits).
TEST(WavWriters, SoxAndOurReaderReadEveryFormat) {
  const struct {
    const char* name;
    int bits;  // 0: float
    float (*expected)(float);
  } cases[] = {
      {"u8", 8, [](float x) { return (float(FloatToUnsigned8Sample(x)) - 128.0f) / 127.0f; }},
      {"s16", 16, [](float x) { return float(ConvertFloatToInt16(x)) / 32767.0f; }},
      {"s24", 24,
       [](float x) {
         // Rounded to the nearest 24-bit step, saturated.
         const int64_t rounded = (int64_t(FloatToInt32Sample(x)) + 128) & ~int64_t(255);
         // Adding 128 and clearing the low 8 bits rounds to a multiple of 256. The sum is kept in
         // 64 bits because INT32_MAX + 128 would overflow; it rounds to 2147483648, which is then
         // held at 2147483392, the highest 24-bit code in 32-bit position.
         const int32_t top = int32_t(rounded > INT32_MAX ? INT32_MAX & ~255 : rounded);
         return float(double(top) / 2147483647.0);
       }},
      {"s32", 32, [](float x) { return float(double(FloatToInt32Sample(x)) / 2147483647.0); }},
      {"f32", 0, [](float x) { return x; }},
  };
  const std::vector<float> samples = TestSamples(2 * 10000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath(std::string(c.name) + ".wav");
    LSoundSink sink = c.bits ? CreateWavWriter(path.c_str(), 16000, 2, c.bits, 0)
                             : CreateFloatWavWriter(path.c_str(), 16000, 2, 0);
    // 10000 frames split into blocks of 8192 and 1808, so a wrong step of the input pointer
    // between blocks would show in the comparison.
    sink->Write(samples.data(), 10000);  // more than one block
    ASSERT_TRUE(FinishSink(sink));

    SoxFileInfo info;
    ASSERT_TRUE(SoxInfo(path, &info));
    EXPECT_EQ(info.rateHz, 16000);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.frames, 10000);

    int64_t frames = 0;
    int channels = 0;
    const std::vector<float> got = ReadAll(path, &frames, &channels);
    ASSERT_EQ(frames, 10000);
    ASSERT_EQ(channels, 2);
    size_t mismatches = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
      const float want = c.expected(samples[i]);
      // Compares bits, so even 0 and -0 count as different. The counter is raised for each
      // mismatch, but only the first five are printed.
      if (memcmp(&got[i], &want, 4) != 0 && mismatches++ < 5)
        ADD_FAILURE() << "sample " << i << " (" << samples[i] << "): " << got[i] << " vs " << want;
    }
    EXPECT_EQ(mismatches, 0u);
  }
}

TEST(WavWriters, StartFramesContinueAnEarlierFile) {
  const std::string path = TempPath("continued.wav");
  const std::vector<float> first = TestSamples(2000);
  {
    LSoundSink sink = CreateWavWriter(path.c_str(), 8000, 1, 16, 0);
    sink->Write(first.data(), 2000);
  }
  {
    // Reopening with a start frame keeps 1000 frames of 2 bytes from the earlier file and drops
    // the other 1000.
    LSoundSink sink = CreateWavWriter(path.c_str(), 8000, 1, 16, 1000);
    EXPECT_EQ(sink->GetFramesWritten(), 1000);
    // Checked before any Write, which shows that the constructor itself does the cut.
    EXPECT_EQ(ReadFileBytes(path).size(), 46u + 2000u);  // cut after frame 1000
    const std::vector<float> more(500, 0.25f);
    sink->Write(more.data(), 500);
    ASSERT_TRUE(FinishSink(sink));
  }
  int64_t frames = 0;
  int channels = 0;
  std::vector<float> got = ReadAll(path, &frames, &channels);
  ASSERT_EQ(frames, 1500);
  // The kept frames must still be the first file's samples; the new ones follow directly after
  // them.
  for (int i = 0; i < 1000; ++i)
    ASSERT_EQ(got[i], float(ConvertFloatToInt16(first[i])) / 32767.0f) << i;
  for (int i = 1000; i < 1500; ++i)
    ASSERT_EQ(got[i], float(ConvertFloatToInt16(0.25f)) / 32767.0f) << i;

  // Asking for more frames than the file holds continues after the last whole one.
  {
    LSoundSink sink = CreateWavWriter(path.c_str(), 8000, 1, 16, 99999);
    EXPECT_EQ(sink->GetFramesWritten(), 1500);
  }
  // The sink above wrote nothing, yet its destructor finished the file again, with 1500 frames x 2
  // bytes as the data size.
  EXPECT_EQ(LE32(ReadFileBytes(path), 42), 3000u);
}

TEST(WavWriters, TruncateCutsOnlyWhatWasWritten) {
  const std::string path = TempPath("cut.wav");
  // 24-bit stereo has 6 bytes per frame, so the sizes below are 600 bytes for 100 frames, 246 for
  // 41 and 252 for 42.
  LSoundSink sink = CreateWavWriter(path.c_str(), 8000, 2, 24, 0);
  const std::vector<float> samples = TestSamples(200);
  sink->Write(samples.data(), 100);
  sink->Truncate(150);  // more than written: nothing happens
  EXPECT_EQ(sink->GetFramesWritten(), 100);
  EXPECT_EQ(ReadFileBytes(path).size(), 46u + 600u);
  sink->Truncate(41);
  EXPECT_EQ(sink->GetFramesWritten(), 41);
  EXPECT_EQ(ReadFileBytes(path).size(), 46u + 246u);
  // Writing after a cut must go on at the new end, directly behind frame 41, and leave no gap.
  sink->Write(samples.data(), 1);
  ASSERT_TRUE(FinishSink(sink));
  std::vector<uint8_t> b = ReadFileBytes(path);
  EXPECT_EQ(b.size(), 46u + 252u);
  EXPECT_EQ(LE32(b, 42), 252u);
  // The Truncate call that asked for too much was ignored and did not count as an error.
  EXPECT_FALSE(sink->HasError());
}

// Past 4 GiB the data goes on in further chunks. A sparse file stands in for the first 4 GiB.
TEST(WavWriters, DataBeyondTheFirstChunkGoesOnInAFurtherChunk) {
  const std::string path = TempPath("huge.wav");
  const uint64_t firstChunk = WavFileSink::kFirstChunkMaxBytes;
  int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // Ends the file 4 bytes short of the first chunk's limit, room for two 16-bit samples. The
  // stretched file reads as zeros, so the sink has to take its position from the start frame and
  // the file length, not from a header.
  ASSERT_EQ(ftruncate(fd, off_t(46 + firstChunk - 4)), 0);
  close(fd);

  const int64_t startFrames = int64_t(firstChunk - 4) / 2;  // 16-bit mono
  LSoundSink sink = CreateWavWriter(path.c_str(), 8000, 1, 16, startFrames);
  ASSERT_EQ(sink->GetFramesWritten(), startFrames);
  const float samples[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  sink->Write(samples, 4);  // 4 bytes end the first chunk, 4 begin the next
  sink->Write(samples, 1);
  // Five samples were written; this drops the last, leaving two in the first chunk and two in the
  // further one.
  sink->Truncate(startFrames + 4);  // cuts inside the further chunk
  ASSERT_TRUE(FinishSink(sink));

  fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // 46 header bytes, the full first chunk, the 8-byte header of the further chunk and its 4 data
  // bytes.
  EXPECT_EQ(lseek(fd, 0, SEEK_END), off_t(46 + firstChunk + 8 + 4));
  std::vector<uint8_t> head(46);
  ASSERT_EQ(pread(fd, head.data(), 46, 0), 46);
  // The limit 0xFFFFFFD8 + 38 is 0xFFFFFFFE, so the RIFF size still fits in 32 bits. It covers the
  // first chunk only.
  EXPECT_EQ(LE32(head, 4), uint32_t(firstChunk + 38));
  EXPECT_EQ(LE32(head, 42), uint32_t(firstChunk));
  std::vector<uint8_t> tail(16);
  // These 16 bytes straddle the border: the last 4 data bytes of the first chunk, the 8-byte chunk
  // header and 4 data bytes.
  ASSERT_EQ(pread(fd, tail.data(), 16, off_t(46 + firstChunk - 4)), 16);
  close(fd);
  const uint8_t code[2] = {uint8_t(ConvertFloatToInt16(0.5f)),
                           uint8_t(ConvertFloatToInt16(0.5f) >> 8)};
  const uint8_t expected[16] = {code[0], code[1], code[0], code[1], 'd',     'a',    't', 'a', 4, 0,
                                0,       0,       code[0], code[1], code[0], code[1]};
  EXPECT_EQ(memcmp(tail.data(), expected, 16), 0);
  // Offsets leave out the 46-byte file header. A position exactly at the limit still belongs to
  // the first chunk; one byte more adds a chunk header (1 + 8 = 9), and one byte past the second
  // chunk adds two (1 + 16 = 17).
  EXPECT_EQ(WavFileSink::DataOffset(firstChunk), firstChunk);
  EXPECT_EQ(WavFileSink::DataOffset(firstChunk + 1), firstChunk + 9);
  EXPECT_EQ(WavFileSink::DataOffset(firstChunk + WavFileSink::kExtraChunkMaxBytes + 1),
            firstChunk + WavFileSink::kExtraChunkMaxBytes + 17);
}

TEST(WavWriters, AFileLockedElsewhereIsRefusedAndKept) {
  const std::string path = TempPath("locked.wav");
  ASSERT_TRUE(WriteFileBytes(path, std::vector<uint8_t>(100, 9)));
  int holder = open(path.c_str(), O_RDONLY);
  ASSERT_GE(holder, 0);
  // A flock lock belongs to the open file description, so this one conflicts with the sink's
  // shared lock even though both are in the same process.
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  {
    LSoundSink sink = CreateWavWriter(path.c_str(), 8000, 1, 16, 0);
    EXPECT_TRUE(sink->HasError());
    EXPECT_EQ(sink->GetDescriptor(), -1);
    const float x = 0.5f;
    // A failed sink must accept a Write without touching the file.
    sink->Write(&x, 1);
    EXPECT_FALSE(FinishSink(sink));
  }
  // The refusal comes before anything is cut or written, so the foreign bytes survive.
  EXPECT_EQ(ReadFileBytes(path), std::vector<uint8_t>(100, 9));
  close(holder);
  // Opening creates a missing file but not missing directories.
  LSoundSink sink = CreateWavWriter(TempPath("no/such/dir.wav").c_str(), 8000, 1, 16, 0);
  EXPECT_TRUE(sink->HasError());
}

TEST(WavWriters, BitsChooseTheWriter) {
  const struct {
    int bits;
    uint16_t stored;
  } cases[] = {{1, 8}, {8, 8}, {9, 16}, {12, 16}, {16, 16}, {17, 24}, {24, 24}, {25, 32}, {64, 32}};
  for (const auto& c : cases) {
    const std::string path = TempPath("bits" + std::to_string(c.bits) + ".wav");
    { LSoundSink sink = CreateWavWriter(path.c_str(), 8000, 1, c.bits, 0); }
    // Offset 34 holds the bits per sample. The sink was destroyed without a Write, so a file with
    // no frames gets a full header too.
    EXPECT_EQ(LE16(ReadFileBytes(path), 34), c.stored) << c.bits;
  }
  EXPECT_TRUE(CreateWavWriter(TempPath("none.wav").c_str(), 8000, 1, 0, 0)->HasError());
}

// A disk that fills up: during the writes the error flag shows at once; at the finish (here the
// pad byte of an odd data length) FinishSink reports it, so no copy loop can call the file done.
TEST(WavWriters, AFullDiskFailsTheWritesOrTheFinish) {
  const std::vector<float> samples = TestSamples(8192);
  {
    LSoundSink sink = CreateWavWriter(TempPath("full.wav").c_str(), 8000, 1, 16, 0);
    // Set after the sink is made, so the header is already in place and 1000 bytes remain for
    // data.
    FileSizeLimitForTesting limit(46 + 1000);
    // Takes 200 of the 1000 bytes.
    sink->Write(samples.data(), 100);
    EXPECT_FALSE(sink->HasError());
    // Needs 16384 bytes where 800 are left.
    sink->Write(samples.data(), 8192);  // comes back short
    EXPECT_TRUE(sink->HasError());
    EXPECT_FALSE(FinishSink(sink));
  }
  {
    const std::string path = TempPath("pad.wav");
    LSoundSink sink = CreateWavWriter(path.c_str(), 8000, 1, 8, 0);
    // Leaves room for the three data bytes but not for the pad byte, so the writes succeed and
    // only the finish fails.
    FileSizeLimitForTesting limit(46 + 3);
    sink->Write(samples.data(), 3);
    EXPECT_FALSE(sink->HasError());
    EXPECT_FALSE(FinishSink(sink));
    EXPECT_TRUE(sink->HasError());
    // Once finished, the sink takes nothing more.
    EXPECT_EQ(sink->GetDescriptor(), -1);
  }
}

}  // namespace
}  // namespace tarvel::test
