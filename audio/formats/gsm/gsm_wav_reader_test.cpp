/*
 * Tests the WAV-GSM reader on files from sox and ffmpeg and on hand-built WAV files. Speech is
 * encoded by an outside tool, DataOf cuts out the data chunk, and WavWith wraps chosen bytes of it
 * in a header whose declared size can differ from the real one. The cases cover decoded quality,
 * seeking, length and the takeover of an open descriptor.
 */
#include "audio/formats/gsm/gsm_wav_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "audio/formats/format_bytes.h"
#include "audio/formats/gsm/gsm_fixtures_for_testing.h"
#include "audio/formats/wav_header.h"
#include "audio/formats/wav_reader.h"
#include "tests/support/reader_test_support.h"

namespace tarvel::test {
namespace {

// A WAV-GSM file as sox or ffmpeg writes it.
std::string Encode(const Speech& speech, bool bySox) {
  const std::string path = TempPath(bySox ? "sox_gsm.wav" : "ffmpeg_gsm.wav");
  if (bySox)
    EXPECT_TRUE(RunSox({speech.wav, "-e", "gsm-full-rate", path}));
  else
    EXPECT_TRUE(RunFfmpeg({"-i", speech.wav, "-c:a", "libgsm_ms", path}));
  return path;
}

// The data chunk of a WAV file.
std::vector<uint8_t> DataOf(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  WaveHeader header;
  EXPECT_EQ(ReadWaveHeader(fd, &header), 0);
  close(fd);
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  return std::vector<uint8_t>(bytes.begin() + header.dataStart,
                              bytes.begin() + header.dataStart + header.dataBytes);
}

// A WAV file with format tag 49 around `data`, declaring `declared` data bytes.
std::string WavWith(const std::string& name, const std::vector<uint8_t>& data, uint32_t declared) {
  ByteWriter fmt;
  // Mono at 8000 Hz; 1625 bytes per second is 8000 / 320 = 25 blocks of 65 bytes. The last two
  // fields are the size of the format extension, 2 bytes, and its content, 320 samples per block.
  fmt.LE16(kWaveTagGsm610).LE16(1).LE32(8000).LE32(1625).LE16(65).LE16(0).LE16(2).LE16(320);
  ByteWriter w;
  // The RIFF size counts the bytes really written, while the data chunk below carries `declared`,
  // so a wrong claim sits in that one field.
  w.Text("RIFF").LE32(uint32_t(4 + 8 + fmt.Size() + 8 + data.size())).Text("WAVE");
  w.Chunk("fmt ", fmt.Get());
  w.Text("data").LE32(declared).Bytes(data);
  const std::string path = TempPath(name);
  EXPECT_TRUE(WriteFileBytes(path, w.Get()));
  return path;
}

TEST(WavGsmReader, ReadsWhatSoxAndFfmpegWrite) {
  const Speech speech = MakeSpeech("speech");
  for (bool bySox : {true, false}) {
    SCOPED_TRACE(bySox ? "sox" : "ffmpeg");
    const std::string path = Encode(speech, bySox);
    LSoundSource source = OpenWavFile(path.c_str());
    ASSERT_EQ(source.GetStatus(), kSourceUsable);
    EXPECT_EQ(source.GetRate(), 8000);
    EXPECT_EQ(source.GetChannels(), 1);
    EXPECT_EQ(source->GetLength(), int64_t(DataOf(path).size() / 65 * 320));
    // sox decodes WAV-GSM with libgsm.
    std::vector<int32_t> reference = SoxSignedSamples(path, 16);
    std::vector<float> expected;
    // Scales the 16-bit reference to the reader's range of -1 to 1.
    for (int32_t s : reference)
      expected.push_back(float(s) / 32768.0f);
    const std::vector<float> got = ReadFrames(source, source->GetLength(), 1000);
    // The decoders need not agree bit for bit, so a signal-to-noise floor is checked instead of
    // equality.
    const double snr = SnrDb(expected, got);
    RecordProperty(bySox ? "sox_snr_db" : "ffmpeg_snr_db", std::to_string(snr));
    EXPECT_GE(snr, kMinDecodeSnrDb);

    // Frames before 0 read as silence. The 200 after them must equal the first read exactly, so
    // seeking back has to restore the decoder's starting state too.
    source->Seek(-100);
    std::vector<float> want(100, 0.0f);
    want.insert(want.end(), got.begin(), got.begin() + 200);
    EXPECT_EQ(ReadFrames(source, 300), want);
  }
}

TEST(WavGsmReader, LengthFromTheDataChunk) {
  const std::vector<uint8_t> data = DataOf(Encode(MakeSpeech("short"), true));
  // The largest case below takes 196 bytes from this buffer.
  ASSERT_GE(data.size(), 200u);
  struct Case {
    size_t bytes;
    uint32_t declared;
    int64_t length;
  } cases[] = {
      {65, 65, 320},          {130, 130, 640},
      {129, 129, 320},        {195, 130, 640},         // only the declared bytes count
      {195, 0xFFFFFFFF, 960},                          // a file still being written: up to its end
      {196, 0xFFFFFF01, 960}, {130, 0xF0000000, 640},  // a huge claim: what the file holds
      {140, 650, 640},                                 // a cut-off file: its whole blocks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::string path =
        WavWith("made.wav", std::vector<uint8_t>(data.begin(), data.begin() + c.bytes), c.declared);
    LSoundSource source = OpenWavFile(path.c_str());
    ASSERT_EQ(source.GetStatus(), kSourceUsable);
    EXPECT_EQ(source->GetLength(), c.length);
  }
  // A cut-off file that grows: the length follows it up to the claim.
  const std::string path =
      WavWith("grows.wav", std::vector<uint8_t>(data.begin(), data.begin() + 65), 130);
  LSoundSource source = OpenWavFile(path.c_str());
  EXPECT_EQ(source->GetLength(), 320);
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  // The file now holds 195 data bytes, three blocks, but the claim of 130 stops the length at two.
  ASSERT_EQ(write(fd, data.data() + 65, 130), 130);
  close(fd);
  EXPECT_EQ(source->GetLength(), 640);
}

TEST(WavGsmReader, TakesOverTheDescriptorAtTheDataStart) {
  const std::vector<uint8_t> data = DataOf(Encode(MakeSpeech("handover"), true));
  const std::string path = WavWith("handover.wav", data, uint32_t(data.size()));
  const int fd = OpenForReading(path.c_str());
  WaveHeader header;
  ASSERT_EQ(ReadWaveHeader(fd, &header), 0);
  // The reader takes its data start from the descriptor's current offset.
  ASSERT_EQ(lseek(fd, header.dataStart, SEEK_SET), header.dataStart);
  // A rate unlike the 8000 in the header shows that the argument is used. The source now owns fd,
  // so the test does not close it.
  LSoundSource direct = CreateWavGsmReader(fd, header.dataBytes, 11025);
  EXPECT_EQ(direct.GetRate(), 11025);
  EXPECT_EQ(direct.GetMaxAmplitude(), 1.0f);
  LSoundSource viaWav = OpenWavFile(path.c_str());
  EXPECT_EQ(ReadFrames(direct, 1000), ReadFrames(viaWav, 1000));
}

}  // namespace
}  // namespace tarvel::test
