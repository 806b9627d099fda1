// The codec tool processes: command lines, the AMR and AAC encoder framing, the length-prefixed
// decoder pipes and the AMR decoder's frame counting. The tools here are small scripts installed
// as components in a test folder; each records its arguments and answers with fixed output, so
// that every framing case (a header with half a frame, a zero or oversized length) can be made.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "audio/processes/aac_encoder_process.h"
#include "audio/processes/amr_decoder_process.h"
#include "audio/processes/amr_encoder_process.h"
#include "audio/processes/audio_encoder_thread.h"
#include "audio/processes/pipe_fd.h"
#include "core/components/system_components.h"
#include "tests/support/temp_home.h"
#include "tests/support/tool_folder_for_testing.h"
#include "tests/support/wait_until.h"

namespace {

using tarvel::test::TempPath;
using tarvel::test::ToolFolder;

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A process whose test can wait until the tool has written `count` bytes (the tool writes them
// at once; this only waits for the pipe to show them).
template <class Process>
class PendingBytes : public Process {
 public:
  void WaitForBytes(size_t count) {
    EXPECT_TRUE(tarvel::test::WaitUntil([&] { return this->BytesAvailable() >= count; }));
  }
  size_t Pending() const { return this->BytesAvailable(); }
};

}  // namespace

TEST(AmrEncoderProcess, ModesGiveTheirWordAndFrameSize) {
  ToolFolder tools;
  // The header and two frames of 21 bytes, after the input has ended.
  tools.Install("amrenc3x64", "cat >/dev/null; printf '#!AMR\\n'; head -c 42 /dev/zero");
  AmrEncoderProcess encoder;
  ASSERT_TRUE(encoder.Start(7950));
  uint8_t samples[320] = {};
  EXPECT_TRUE(encoder.Write(samples, sizeof samples));
  encoder.Close();
  EXPECT_EQ(tools.Arguments("amrenc3x64"), "MR795\n-\n-\n");
  uint8_t frame[64];
  EXPECT_EQ(encoder.ReadPacketBlocking(frame, sizeof frame), 21u);
  EXPECT_EQ(encoder.ReadPacketBlocking(frame, sizeof frame), 21u);
  EXPECT_EQ(encoder.ReadPacketBlocking(frame, sizeof frame), 0u);

  struct Case {
    int bitRate;
    const char* word;
    int frameBytes;
  } cases[] = {{4750, "MR475", 13}, {7400, "MR74", 20}, {8000, "MR74", 20}, {12200, "MR122", 32}};
  for (const Case& c : cases) {
    const AmrMode& mode = AmrEncoderProcess::ModeForBitRate(c.bitRate);
    EXPECT_STREQ(mode.word, c.word) << c.bitRate;
    EXPECT_EQ(mode.frameBytes, c.frameBytes) << c.bitRate;
  }
  EXPECT_FALSE(encoder.MakeHeader(frame));
}

TEST(AmrEncoderProcess, ReadPacketWaitsForAWholeFrameAndConsumesNothingMeanwhile) {
  ToolFolder tools;
  // The header and half a frame, then the rest of the frame once the input ends.
  tools.Install("amrenc3x64",
                "printf '#!AMR\\n'; head -c 10 /dev/zero; cat >/dev/null; "
                "head -c 10 /dev/zero");
  PendingBytes<AmrEncoderProcess> encoder;
  ASSERT_TRUE(encoder.Start(7400));
  encoder.WaitForBytes(16);
  uint8_t frame[64];
  EXPECT_EQ(encoder.ReadPacket(frame, sizeof frame), 0u);
  EXPECT_EQ(encoder.Pending(), 16u);
  encoder.Close();
  EXPECT_EQ(encoder.ReadPacketBlocking(frame, sizeof frame), 20u);
}

TEST(AmrEncoderProcess, MissingToolFailsTheStart) {
  ToolFolder tools;
  AmrEncoderProcess encoder;
  EXPECT_FALSE(encoder.Start(7400));
  uint8_t frame[64];
  EXPECT_EQ(encoder.ReadPacket(frame, sizeof frame), 0u);
  EXPECT_FALSE(encoder.Write(frame, 4));
}

TEST(AacEncoderProcess, ArgumentsAndAudioSpecificConfig) {
  ToolFolder tools;
  tools.Install("aacenc4", "cat >/dev/null");
  AacEncoderProcess encoder;
  ASSERT_TRUE(encoder.Start(48000, 7, 400, false));
  encoder.Close();
  EXPECT_EQ(tools.Arguments("aacenc4"), "-C\n6\n-R\n48000\n-b\n320\n-X\n-Z\n-o\n-\n-\n");
  ASSERT_TRUE(encoder.Start(44100, 2, 128, true));
  encoder.Close();
  EXPECT_EQ(tools.Arguments("aacenc4"), "-C\n2\n-R\n44100\n-b\n128\n-r\n-X\n-Z\n-o\n-\n-\n");

  struct Case {
    int rate, channels;
    uint8_t first, second;
  } cases[] = {{44100, 2, 0x12, 0x10},
               {22050, 1, 0x13, 0x88},
               {48000, 6, 0x11, 0xb0},
               {96000, 7, 0x10, 0x40},
               {8000, 8, 0x15, 0xb8}};
  for (const Case& c : cases) {
    uint8_t config[2];
    AacEncoderProcess::WriteAudioSpecificConfig(config, c.rate, c.channels);
    EXPECT_EQ(config[0], c.first) << c.rate << " " << c.channels;
    EXPECT_EQ(config[1], c.second) << c.rate << " " << c.channels;
  }
  uint8_t header[kCodecHeaderBytes];
  memset(header, 0xff, sizeof header);
  EXPECT_EQ(encoder.MakeHeader(header), 2u);
  EXPECT_EQ(header[0], 0x12);
  EXPECT_EQ(header[2], 0);
  EXPECT_EQ(header[kCodecHeaderBytes - 1], 0);
}

TEST(AacEncoderProcess, LengthPrefixedPackets) {
  ToolFolder tools;
  // A zero length (skipped), a packet of 3 bytes, then a negative length and a packet of 2.
  tools.Install("aacenc4",
                "printf '\\000\\000\\000\\000\\003\\000\\000\\000abc'; cat >/dev/null; "
                "printf '\\377\\377\\377\\377\\002\\000\\000\\000de'");
  PendingBytes<AacEncoderProcess> encoder;
  ASSERT_TRUE(encoder.Start(44100, 2, 128, false));
  encoder.WaitForBytes(11);
  uint8_t packet[16];
  ASSERT_EQ(encoder.ReadPacket(packet, sizeof packet), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(packet), 3), "abc");
  EXPECT_EQ(encoder.ReadPacket(packet, sizeof packet), 0u);
  encoder.Close();
  ASSERT_EQ(encoder.ReadPacketBlocking(packet, sizeof packet), 2u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(packet), 2), "de");
  EXPECT_EQ(encoder.ReadPacketBlocking(packet, sizeof packet), 0u);
  EXPECT_TRUE(encoder.IsOutputDrained());
}

TEST(AacEncoderProcess, AnOversizedLengthSetsTheErrorFlag) {
  ToolFolder tools;
  tools.Install("aacenc4",
                "printf '\\001\\000\\001\\000'; head -c 65537 /dev/zero; cat >/dev/null");
  PendingBytes<AacEncoderProcess> encoder;
  ASSERT_TRUE(encoder.Start(44100, 2, 128, false));
  encoder.WaitForBytes(4);
  static uint8_t packet[65536];
  EXPECT_EQ(encoder.ReadPacket(packet, sizeof packet), 0u);
  EXPECT_TRUE(encoder.HasError());
  EXPECT_FALSE(encoder.IsRunning());
  EXPECT_EQ(encoder.ReadPacketBlocking(packet, sizeof packet), 0u);
}

TEST(PipeFd, FramedMessagesBothWaysAndBoundedLengths) {
  ToolFolder tools;
  // The AC-3 stand-in here echoes its framed input back.
  tools.Install("a52dec3", "cat");
  Ac3DecoderProcess decoder;
  ASSERT_TRUE(decoder.Start());
  const uint8_t message[] = {1, 2, 3, 4, 5};
  ASSERT_TRUE(decoder.WriteFramed(message, sizeof message));
  ASSERT_TRUE(decoder.WriteFramed(message, 0));  // nothing is sent
  ASSERT_TRUE(decoder.WriteFramed(message, 3));
  uint8_t out[8] = {};
  ASSERT_EQ(decoder.ReadFramed(out, sizeof out), 5u);
  EXPECT_EQ(memcmp(out, message, 5), 0);
  EXPECT_EQ(tools.Arguments("a52dec3"), "-o\nraw\n");
  // A message larger than the buffer closes the pipes.
  EXPECT_EQ(decoder.ReadFramed(out, 2), 0u);
  EXPECT_FALSE(decoder.IsRunning());
  EXPECT_FALSE(decoder.WriteFramed(message, 1));
}

TEST(PipeFd, AacDecoderStartsWithItsStreamArguments) {
  ToolFolder tools;
  tools.Install("aacdec3", "cat >/dev/null");
  AacDecoderProcess decoder;
  ASSERT_TRUE(decoder.Start(22050, 77));
  decoder.Close();
  EXPECT_EQ(tools.Arguments("aacdec3"), "-s\n22050\n-l\n77\n-d\n-w\n-\n");
  EXPECT_EQ(AacDecoderProcess::DecodedRate(22050), 44100);
  EXPECT_EQ(AacDecoderProcess::DecodedRate(24000), 48000);
  EXPECT_EQ(AacDecoderProcess::DecodedRate(32000), 32000);
}

TEST(AmrDecoderProcess, CountsFramesByTheirHeaders) {
  ToolFolder tools;
  // Checks the file header, then answers 320 bytes for each of the three frames below.
  tools.Install("amrdec2",
                "test \"$(head -c 6)\" = '#!AMR' || exit 1; "
                "head -c 960 /dev/zero; cat >/dev/null");
  AmrDecoderProcess decoder;
  ASSERT_TRUE(decoder.Start());
  uint8_t frames[20 + 32 + 1] = {};
  frames[0] = 4 << 3;        // MR74: 20 bytes with the header
  frames[20] = 7 << 3;       // MR122: 32
  frames[52] = 15 << 3 | 4;  // no data: the header alone
  ASSERT_TRUE(decoder.Write(frames, sizeof frames));
  EXPECT_EQ(decoder.PendingFrames(), 3u);
  static uint8_t pcm[4 * 320];
  EXPECT_EQ(decoder.Read(pcm, sizeof pcm), 960u);
  EXPECT_EQ(tools.Arguments("amrdec2"), "-x\n-\n-\n");
  EXPECT_EQ(decoder.PendingFrames(), 0u);
  EXPECT_EQ(AmrDecoderProcess::FrameBytes(8 << 3), 6u);
  EXPECT_EQ(AmrDecoderProcess::FrameBytes(0), 13u);
}

TEST(AmrDecoderProcess, ACutLastFrameIsNeitherSentNorAwaited) {
  ToolFolder tools;
  // Answers one frame's samples, then keeps its input open as the real tool does while it waits
  // for the rest of a cut frame.
  tools.Install("amrdec2", "head -c 6 >/dev/null; head -c 320 /dev/zero; cat >/dev/null");
  AmrDecoderProcess decoder;
  ASSERT_TRUE(decoder.Start());
  uint8_t packet[20 + 5] = {};
  packet[0] = 4 << 3;   // MR74: 20 bytes with the header
  packet[20] = 7 << 3;  // MR122 needs 32 bytes; 5 are here
  size_t frames = 0;
  EXPECT_EQ(AmrDecoderProcess::WholeFrames(packet, sizeof packet, &frames), 20u);
  EXPECT_EQ(frames, 1u);
  ASSERT_TRUE(decoder.Write(packet, sizeof packet));
  // A count of 2 would make Read wait for samples the tool never writes.
  ASSERT_EQ(decoder.PendingFrames(), 1u);
  static uint8_t pcm[2 * 320];
  EXPECT_EQ(decoder.Read(pcm, sizeof pcm), 320u);
  EXPECT_EQ(AmrDecoderProcess::WholeFrames(packet, 0, &frames), 0u);
  EXPECT_EQ(frames, 0u);
}

namespace {

class RecordingPacketWriter : public AudioPacketWriter {
 public:
  void WriteAudioPacket(const uint8_t* packet, size_t size) override {
    packets.emplace_back(reinterpret_cast<const char*>(packet), size);
  }
  std::vector<std::string> packets;
};

}  // namespace

TEST(CodecProcessThread, PassesEveryPacketToItsWriter) {
  ToolFolder tools;
  // Answers each 4 input bytes with one packet holding them.
  tools.Install("aacenc4",
                "while chunk=$(dd bs=4 count=1 2>/dev/null) && [ -n \"$chunk\" ]; do "
                "printf '\\004\\000\\000\\000%s' \"$chunk\"; done");
  auto pipe = std::make_unique<AacEncoderProcess>();
  ASSERT_TRUE(pipe->Start(22050, 1, 64, false));
  RecordingPacketWriter writer;
  {
    CodecProcessThread thread(std::move(pipe), &writer);
    thread.Start();
    EXPECT_EQ(thread.GetFrameSamples(), 1024);
    EXPECT_EQ(thread.GetSampleFormat(), kCodecSampleS16);
    uint8_t header[kCodecHeaderBytes];
    EXPECT_EQ(thread.MakeHeader(header), 2u);
    EXPECT_EQ(header[1], 0x88);
    const uint8_t samples[] = "abcdefgh";
    ASSERT_TRUE(thread.Write(samples, 8));
    thread.Finish();
    EXPECT_TRUE(thread.IsFinished());
  }
  ASSERT_EQ(writer.packets.size(), 2u);
  EXPECT_EQ(writer.packets[0], "abcd");
  EXPECT_EQ(writer.packets[1], "efgh");
}

namespace {

std::string RunOutput(const std::string& command) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[256];
  while (pipe && fgets(buffer, sizeof buffer, pipe))
    text += buffer;
  if (pipe)
    pclose(pipe);
  return text;
}

}  // namespace

// Our amrenc3x64 tool (built beside the test) through the process; ffmpeg reads the result.
TEST(AmrEncoderProcess, RealToolEncodesWhatFfmpegDecodes) {
  std::string pcm = TempPath("tone.raw");
  ASSERT_EQ(RunOutput("sox -n -r 8000 -c 1 -b 16 -e signed -t raw '" + pcm +
                      "' synth 1 sine 440 && echo made"),
            "made\n");
  std::string input = ReadText(pcm);
  ASSERT_EQ(input.size(), 16000u);
  for (int bitRate : {7950, 12200}) {
    AmrEncoderProcess encoder;
    ASSERT_TRUE(encoder.Start(bitRate));
    ASSERT_TRUE(encoder.Write(reinterpret_cast<const uint8_t*>(input.data()), input.size()));
    encoder.Close();
    std::string amr = "#!AMR\n";
    uint8_t frame[64];
    size_t size, frames = 0;
    while ((size = encoder.ReadPacketBlocking(frame, sizeof frame)) > 0) {
      EXPECT_EQ(size, encoder.FrameBytes());
      amr.append(reinterpret_cast<char*>(frame), size);
      ++frames;
    }
    EXPECT_EQ(frames, 50u);
    std::string path = TempPath("tone.amr");
    std::ofstream(path, std::ios::binary) << amr;
    std::string samples = RunOutput("ffmpeg -v error -i '" + path + "' -f s16le - | wc -c");
    EXPECT_EQ(samples, "16000\n") << bitRate;
  }
}

namespace {

// The samples of a raw 16-bit file.
std::vector<int16_t> ReadSamples(const std::string& path) {
  std::string bytes = ReadText(path);
  std::vector<int16_t> samples(bytes.size() / 2);
  memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// The same length, and a difference at least 20 dB below the signal: ffmpeg's AMR decoder is not
// the reference decoder, so the samples agree closely but not to the bit.
void ExpectCloseTo(const std::vector<int16_t>& actual, const std::vector<int16_t>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  double signal = 0, difference = 0;
  for (size_t i = 0; i < actual.size(); ++i) {
    signal += double(expected[i]) * expected[i];
    difference += double(actual[i] - expected[i]) * (actual[i] - expected[i]);
  }
  EXPECT_GT(signal, 0);
  EXPECT_LT(difference * 100, signal);
}

}  // namespace

// Our amrdec2 and amrdec3x64 tools decode an AMR file made by our encoder, and one made by sox,
// as ffmpeg decodes it.
TEST(AmrDecoderProcess, RealToolsDecodeAsFfmpegDoes) {
  std::string folder =
      RunOutput("dirname \"$(readlink -f /proc/" + std::to_string(getpid()) + "/exe)\"");
  folder.pop_back();
  std::string pcm = TempPath("voice.raw");
  ASSERT_EQ(RunOutput("sox -n -r 8000 -c 1 -b 16 -e signed -t raw '" + pcm +
                      "' synth 0.5 sine 300-900 && echo made"),
            "made\n");
  const std::string ours = TempPath("ours.amr"), sox = TempPath("sox.amr");
  ASSERT_EQ(RunOutput("'" + folder + "/amrenc3x64' MR102 '" + pcm + "' '" + ours +
                      "' && sox -r 8000 -c 1 -b 16 -e signed -t raw '" + pcm + "' -t amr-nb '" +
                      sox + "' && echo made"),
            "made\n");
  for (const std::string& amr : {ours, sox}) {
    std::string reference = TempPath("reference.raw");
    ASSERT_EQ(
        RunOutput("ffmpeg -y -v error -i '" + amr + "' -f s16le '" + reference + "' && echo made"),
        "made\n");
    std::vector<int16_t> expected = ReadSamples(reference);
    const size_t frames = expected.size() / AmrDecoderProcess::kFrameSamples;
    ASSERT_GE(frames, 25u) << amr;

    std::string whole = TempPath("whole.raw");
    RunOutput("'" + folder + "/amrdec3x64' '" + amr + "' '" + whole + "'");
    ExpectCloseTo(ReadSamples(whole), expected);

    std::string file = ReadText(amr);
    AmrDecoderProcess decoder;
    ASSERT_TRUE(decoder.Start());
    ASSERT_TRUE(decoder.Write(reinterpret_cast<const uint8_t*>(file.data()) + 6, file.size() - 6));
    EXPECT_EQ(decoder.PendingFrames(), frames) << amr;
    std::vector<int16_t> streamed(frames * AmrDecoderProcess::kFrameSamples);
    ASSERT_EQ(decoder.Read(reinterpret_cast<uint8_t*>(streamed.data()), streamed.size() * 2),
              streamed.size() * 2);
    ExpectCloseTo(streamed, expected);
  }
}

// Our a52dec3 tool decodes AC-3 frames (made by ffmpeg at a constant 768 bytes a frame) as ffmpeg
// decodes the whole file, within one step of rounding.
TEST(PipeFd, RealAc3ToolDecodesAsFfmpegDoes) {
  std::string ac3 = TempPath("tone.ac3"), reference = TempPath("ac3.raw");
  ASSERT_EQ(RunOutput("ffmpeg -v error -f lavfi -i 'sine=frequency=500:duration=0.2' -ac 2 -ar "
                      "48000 -c:a ac3 -b:a 192k '" +
                      ac3 + "' && ffmpeg -v error -i '" + ac3 + "' -f s16le '" + reference +
                      "' && echo made"),
            "made\n");
  std::string file = ReadText(ac3);
  ASSERT_EQ(file.size() % 768, 0u);
  Ac3DecoderProcess decoder;
  ASSERT_TRUE(decoder.Start());
  std::vector<int16_t> decoded;
  static uint8_t frame[65536];
  for (size_t at = 0; at < file.size(); at += 768) {
    ASSERT_TRUE(decoder.WriteFramed(reinterpret_cast<const uint8_t*>(file.data()) + at, 768));
    size_t size = decoder.ReadFramed(frame, sizeof frame);
    ASSERT_EQ(size, 1536u * 2 * 2);
    const int16_t* samples = reinterpret_cast<const int16_t*>(frame);
    decoded.insert(decoded.end(), samples, samples + size / 2);
  }
  std::vector<int16_t> expected = ReadSamples(reference);
  ASSERT_EQ(decoded.size(), expected.size());
  int worst = 0;
  for (size_t i = 0; i < decoded.size(); ++i)
    worst = std::max(worst, std::abs(decoded[i] - expected[i]));
  EXPECT_LE(worst, 1);
}

// The decoder reads one answer to each packet it writes, so our a52dec3 tool answers a packet it
// cannot decode with an empty message instead of none, and goes on decoding the packets after it.
TEST(PipeFd, RealAc3ToolAnswersAPacketItCannotDecodeWithNoSamples) {
  std::string ac3 = TempPath("answered.ac3");
  ASSERT_EQ(RunOutput("ffmpeg -v error -f lavfi -i 'sine=frequency=500:duration=0.1' -ac 2 -ar "
                      "48000 -c:a ac3 -b:a 192k '" +
                      ac3 + "' && echo made"),
            "made\n");
  const std::string file = ReadText(ac3);
  ASSERT_GE(file.size(), 2 * 768u);
  const std::string good = file.substr(0, 768);
  const std::string noSync(768, '\x55');  // no AC-3 sync word: the decoder refuses it
  const std::string packets[] = {good, noSync, noSync, good};
  const size_t answers[] = {1536 * 2 * 2, 0, 0, 1536 * 2 * 2};
  PendingBytes<Ac3DecoderProcess> decoder;
  ASSERT_TRUE(decoder.Start());
  static uint8_t samples[65536];
  for (size_t i = 0; i < std::size(packets); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(decoder.WriteFramed(reinterpret_cast<const uint8_t*>(packets[i].data()),
                                    packets[i].size()));
    // Awaited: the answer's length; a tool that sends none would leave the read blocked for good.
    decoder.WaitForBytes(4);
    ASSERT_GE(decoder.Pending(), 4u) << "no answer to the packet";
    EXPECT_EQ(decoder.ReadFramed(samples, sizeof samples), answers[i]);
    EXPECT_TRUE(decoder.IsRunning());
  }
}
