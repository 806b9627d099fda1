/*
 * Checks the GSM WAV writer from three sides: the exact bytes of a short file, the quality other
 * decoders get from its output, and its behaviour when the file cannot be created. Sinks live in
 * an inner scope where the finished file is examined, because the last block and the final header
 * are written only on destruction.
 */
#include "audio/formats/gsm/gsm_file_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/formats/format_bytes.h"
#include "audio/formats/gsm/gsm_fixtures_for_testing.h"
#include "audio/formats/wav_reader.h"
#include "tests/support/reader_test_support.h"

namespace tarvel::test {
namespace {

// The 48-byte header with data size `data` and RIFF size `riff` for 8000 Hz.
std::vector<uint8_t> Header(uint32_t riff, uint32_t data) {
  // The RIFF size is passed apart from the data size so that the provisional pair can be spelled
  // out as literal values.
  ByteWriter w;
  w.Text("RIFF").LE32(riff).Text("WAVEfmt ").LE32(20).LE16(49).LE16(1).LE32(8000).LE32(1625);
  w.LE16(65).LE16(0).LE16(2).LE16(320).Text("data").LE32(data);
  return w.Get();
}

TEST(GsmFileWriter, OneHundredSamplesMakeOnePaddedBlock) {
  const std::string path = TempPath("short.wav");
  std::vector<float> samples(100);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = float(i % 20) / 40.0f - 0.25f;
  {
    LSoundSink sink = CreateGsmFileWriter(path.c_str(), 8000);
    ASSERT_FALSE(sink->HasError());
    // Neither piece fills a block, so the second must be appended to the 60 samples already
    // waiting.
    sink->Write(samples.data(), 60);
    sink->Write(samples.data() + 60, 40);
    EXPECT_EQ(sink->GetFramesWritten(), 100);
    // While writing, the header holds the provisional sizes.
    const std::vector<uint8_t> early = ReadFileBytes(path);
    // 100 samples are short of the 320 in a block, so nothing but the header has reached the file
    // yet.
    ASSERT_EQ(early.size(), 48u);
    EXPECT_EQ(early, Header(0xFFFFFFFF, 0xFFFFFFD7));
  }
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  // The 65 data bytes are odd in number, so a zero byte follows to keep the RIFF chunk even; the
  // data size stays 65.
  ASSERT_EQ(bytes.size(), 48u + 65u + 1u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 48), Header(105, 65));
  EXPECT_EQ(bytes.back(), 0);

  LSoundSource source = OpenWavFile(path.c_str());
  ASSERT_EQ(source.GetStatus(), kSourceUsable);
  // The format stores whole blocks, so the 220 padding samples count towards the length read back.
  EXPECT_EQ(source->GetLength(), 320);
}

TEST(GsmFileWriter, WhatItWritesDecodesInSoxAndFfmpeg) {
  const Speech speech = MakeSpeech("speech");
  const std::vector<float> input = Scaled32768(speech.samples);
  const std::string path = TempPath("ours.wav");
  {
    LSoundSink sink = CreateGsmFileWriter(path.c_str(), 8000);
    // Pieces that do not line up with blocks.
    for (size_t done = 0; done < input.size();) {
      // Pieces run from 1000 to 1006 samples, so writes complete a waiting block, encode whole
      // ones directly and leave a remainder.
      const size_t n = std::min<size_t>(input.size() - done, 1000 + done % 7);
      sink->Write(input.data() + done, int64_t(n));
      done += n;
    }
    EXPECT_FALSE(sink->HasError());
  }
  const std::string theirs = TempPath("theirs.gsm");
  ASSERT_TRUE(WriteFileBytes(theirs, Toast(speech.raw)));
  // The reference coder's own round trip sets the bar, as GSM is lossy and the attainable ratio
  // depends on the speech.
  const double libgsmSnr = SnrDb(input, Scaled32768(Untoast(theirs)));

  std::vector<int32_t> bySox = SoxSignedSamples(path, 16);
  // Padding of the last block can only make the decoded audio longer than the input.
  ASSERT_GE(bySox.size(), input.size());
  std::vector<float> soxDecoded;
  for (int32_t s : bySox)
    soxDecoded.push_back(float(s) / 32768.0f);
  const std::string ffmpegWav = TempPath("ffmpeg.wav");
  ASSERT_TRUE(RunFfmpeg({"-i", path, "-c:a", "pcm_s16le", ffmpegWav}));
  std::vector<float> ffmpegDecoded;
  for (int32_t s : SoxSignedSamples(ffmpegWav, 16))
    ffmpegDecoded.push_back(float(s) / 32768.0f);

  const double soxSnr = SnrDb(input, soxDecoded);
  const double ffmpegSnr = SnrDb(input, ffmpegDecoded);
  RecordProperty("libgsm_snr_db", std::to_string(libgsmSnr));
  RecordProperty("sox_snr_db", std::to_string(soxSnr));
  RecordProperty("ffmpeg_snr_db", std::to_string(ffmpegSnr));
  // The encoder may lose at most 1 dB against libgsm, whichever tool decodes.
  EXPECT_GE(soxSnr, libgsmSnr - 1.0);
  EXPECT_GE(ffmpegSnr, libgsmSnr - 1.0);
}

TEST(GsmFileWriter, UncreatableFileSetsTheErrorFlag) {
  LSoundSink sink = CreateGsmFileWriter(TempPath("no/such/folder/x.wav").c_str(), 8000);
  EXPECT_TRUE(sink->HasError());
  std::vector<float> samples(1000, 0.1f);
  sink->Write(samples.data(), 1000);
  // Frames are counted even though none can be stored.
  EXPECT_EQ(sink->GetFramesWritten(), 1000);
}

}  // namespace
}  // namespace tarvel::test
