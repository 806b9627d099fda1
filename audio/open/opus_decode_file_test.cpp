// The Opus decode of the sound file opener, on Debian's libopus and libogg, against opusdec: mono,
// stereo and 5.1 files made by opusenc, chained streams, the output gain, and the headers it
// refuses.

#include "audio/open/opus_decode_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/open/open_sound_file_components.h"
#include "audio/open/open_sound_file_converters.h"
#include "audio/open/open_sound_file_fakes_for_testing.h"
#include "audio/open/opus_head.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/reader_test_support.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

constexpr int kPacketSamples = 960;  // opusenc's 20 ms frames

// An Opus file of `channels` tones (one frequency each) of `seconds`, made by opusenc.
std::string MakeOpus(const std::string& name, int channels, double seconds, int serial) {
  std::string wav = TempPath(name + ".wav");
  std::string opus = TempPath(name + ".opus");
  std::vector<std::string> sox = {"-n", "-r", "48000", "-c",    std::to_string(channels),
                                  "-b", "16", wav,     "synth", std::to_string(seconds)};
  // Each channel gets its own frequency (300, 470, 640 Hz and so on), so that swapped channels
  // show up as differences.
  for (int c = 0; c < channels; ++c) {
    sox.push_back("sine");
    sox.push_back(std::to_string(300 + 170 * c));
  }
  sox.insert(sox.end(), {"vol", "0.3"});
  EXPECT_TRUE(RunSox(sox));
  // The caller picks the serial number, so files joined into a chain can have different ones.
  EXPECT_EQ(RunTool({"opusenc", "--quiet", "--serial", std::to_string(serial), wav, opus}), 0);
  return opus;
}

// opusdec's 16-bit samples at 48 kHz without dither, in its WAV channel order.
std::vector<int32_t> Opusdec(const std::string& opus) {
  std::string wav = opus + ".ref.wav";
  EXPECT_EQ(RunTool({"opusdec", "--quiet", "--rate", "48000", "--no-dither", opus, wav}), 0);
  return SoxSignedSamples(wav, 16);
}

// The status starts at -1, which is none of the decoder's results, so a status left unset cannot
// pass for success.
struct Decoded {
  int status = -1;
  int channels = 0;
  std::vector<int32_t> samples;  // 16-bit values
};

// Decodes to a WAV beside the input and reads it back. After a failure the channels and samples
// stay empty, so callers check the status first.
Decoded Decode(const std::string& opus, LWaitInterface* wait = nullptr) {
  Decoded out;
  std::string wav = opus + ".out.wav";
  LSoundSource source =
      OpusDecodeFile(SystemDecoderComponents(), wait, opus.c_str(), wav.c_str(), &out.status);
  if (out.status != 0)
    return out;
  EXPECT_EQ(source.GetRate(), 48000);
  out.channels = source.GetChannels();
  // Undoes the scaling of 16-bit samples to floats: 0.5 becomes 16384.
  for (float x : ReadFrames(source, source->GetLength()))
    out.samples.push_back(int32_t(std::lround(x * 32768.0)));
  return out;
}

// The greatest difference between our samples (channel c of ours at channel order[c] of the
// reference) and the reference's, over the reference's length.
int32_t MaxDifference(const Decoded& ours,
                      const std::vector<int32_t>& reference,
                      const std::vector<int>& order) {
  const size_t channels = order.size();
  int32_t worst = 0;
  // Channel c of the reference is compared with our channel order[c] in the same frame. Our
  // samples must be at least as many as the reference's, since only the reference's length bounds
  // the loop.
  for (size_t i = 0; i + channels <= reference.size(); i += channels)
    for (size_t c = 0; c < channels; ++c)
      worst = std::max(worst, std::abs(ours.samples[i + size_t(order[c])] - reference[i + c]));
  return worst;
}

// Rewrites `bytes` at `offset` of the first packet of the first page (the header) and computes
// the page's checksum again.
void PatchHeader(std::vector<uint8_t>& file, size_t offset, std::vector<uint8_t> bytes) {
  // The page header is 27 bytes plus one size byte per segment, and the sizes add up to the body.
  // A 19-byte header packet in one segment starts at 28 and its page ends at 47.
  const size_t body = 27 + file[26];
  const size_t pageEnd = body + [&] {
    size_t size = 0;
    for (size_t s = 0; s < file[26]; ++s)
      size += file[27 + s];
    return size;
  }();
  std::copy(bytes.begin(), bytes.end(), file.begin() + long(body + offset));
  // The checksum covers the whole page with its own four bytes taken as zero, so they are cleared
  // before the sum is made.
  std::fill(file.begin() + 22, file.begin() + 26, 0);
  uint32_t crc = 0;
  // Ogg's CRC-32 takes the highest bit first, starts from 0 and has no final inversion, so the
  // usual zlib routine would give another value.
  for (size_t i = 0; i < pageEnd; ++i) {
    crc ^= uint32_t(file[i]) << 24;
    for (int bit = 0; bit < 8; ++bit)
      crc = crc & 0x80000000u ? crc << 1 ^ 0x04C11DB7u : crc << 1;
  }
  // The checksum is stored with its lowest byte first.
  for (int k = 0; k < 4; ++k)
    file[22 + size_t(k)] = uint8_t(crc >> (8 * k));
}

TEST(OpusDecodeFile, DecodesAsOpusdecWithoutThePreSkip) {
  struct Case {
    int channels;
    std::vector<int> order;  // our channel of each of opusdec's WAV channels
  } cases[] = {
      {1, {0}},
      {2, {0, 1}},
      {6, {0, 2, 1, 5, 3, 4}},  // mapping family 1: Vorbis order, reordered by opusdec
  };
  // The order table is read from opusdec's side: for 5.1, its second channel (front right) is our
  // channel 2, and its fourth (LFE) is our channel 5.
  for (const Case& c : cases) {
    std::string opus = MakeOpus("tones" + std::to_string(c.channels), c.channels, 0.7, 11);
    std::vector<int32_t> reference = Opusdec(opus);
    RecordingWaitForTesting wait;
    Decoded ours = Decode(opus, &wait);
    ASSERT_EQ(ours.status, 0) << c.channels;
    ASSERT_EQ(ours.channels, c.channels);
    EXPECT_NE(wait.log.find("status0:Decoding tones" + std::to_string(c.channels) +
                            ".opus;status1:Please wait...;"),
              std::string::npos)
        << wait.log;
    // The last read brings the byte count up to the file size, so the progress must reach 1.
    EXPECT_NE(wait.log.find("progress:1;"), std::string::npos) << wait.log;
    // The last page's padding stays: longer than opusdec's by less than one packet.
    const size_t referenceFrames = reference.size() / size_t(c.channels);
    const size_t ourFrames = ours.samples.size() / size_t(c.channels);
    // If opusdec gives 33600 frames for the 0.7 seconds, ours may have from 33600 to 34559.
    EXPECT_GE(ourFrames, referenceFrames);
    EXPECT_LT(ourFrames, referenceFrames + kPacketSamples);
    // One step of 16 bits is allowed for rounding.
    EXPECT_LE(MaxDifference(ours, reference, c.order), 1) << c.channels;
  }
}

TEST(OpusDecodeFile, ChainedStreamsFollowEachOther) {
  std::string first = MakeOpus("first", 2, 0.5, 21);
  std::string second = MakeOpus("second", 2, 0.3, 22);
  std::string mono = MakeOpus("mono", 1, 0.4, 23);
  // Each part is decoded alone first, and these results are what the chained decodes are compared
  // with.
  Decoded a = Decode(first), b = Decode(second), m = Decode(mono);
  ASSERT_EQ(a.status, 0);
  ASSERT_EQ(b.status, 0);
  ASSERT_EQ(m.status, 0);

  // Joining the files byte for byte is enough to make a chained stream, since each part keeps its
  // own headers and end mark.
  auto chain = [](const std::vector<std::string>& parts, const std::string& name) {
    std::vector<uint8_t> bytes;
    for (const std::string& part : parts) {
      std::vector<uint8_t> more = ReadFileBytes(part);
      bytes.insert(bytes.end(), more.begin(), more.end());
    }
    std::string path = TempPath(name);
    EXPECT_TRUE(WriteFileBytes(path, bytes));
    return path;
  };
  // Two links of the same channels: both whole, back to back.
  Decoded both = Decode(chain({first, second}, "both.opus"));
  ASSERT_EQ(both.status, 0);
  std::vector<int32_t> expected = a.samples;
  expected.insert(expected.end(), b.samples.begin(), b.samples.end());
  // Exact equality holds only if the second link starts with a new decoder and drops its own
  // pre-skip. Leftover state from the first link would change the samples.
  EXPECT_EQ(both.samples, expected);

  // A mono link after a stereo one is written into the same file, as stereo.
  Decoded mixed = Decode(chain({first, mono}, "mixed.opus"));
  ASSERT_EQ(mixed.status, 0);
  EXPECT_EQ(mixed.channels, 2);
  // The mono decode has one value per frame and becomes two in the stereo file, hence the doubled
  // count.
  ASSERT_EQ(mixed.samples.size(), a.samples.size() + m.samples.size() * 2);
  EXPECT_TRUE(std::equal(a.samples.begin(), a.samples.end(), mixed.samples.begin()));
  for (size_t i = 0; i < m.samples.size(); ++i) {
    // The mono sample must arrive unscaled in both left and right.
    EXPECT_EQ(mixed.samples[a.samples.size() + 2 * i], m.samples[i]) << i;
    EXPECT_EQ(mixed.samples[a.samples.size() + 2 * i + 1], m.samples[i]) << i;
  }
}

TEST(OpusDecodeFile, AppliesThePatchedOutputGain) {
  std::string opus = MakeOpus("gain", 1, 0.5, 31);
  std::vector<uint8_t> bytes = ReadFileBytes(opus);
  const int16_t gain = -6 * 256;  // -6 dB in Q7.8
  // The gain is at byte 16 of the header, lowest byte first: -1536 is 0xFA00, written as 00 FA.
  PatchHeader(bytes, 16, {uint8_t(gain), uint8_t(uint16_t(gain) >> 8)});
  std::string quieter = TempPath("quieter.opus");
  ASSERT_TRUE(WriteFileBytes(quieter, bytes));

  Decoded plain = Decode(opus), patched = Decode(quieter);
  ASSERT_EQ(patched.status, 0);
  // opusdec applies the header's gain too, so the patched file must still match it.
  EXPECT_LE(MaxDifference(patched, Opusdec(quieter), {0}), 1);
  auto peak = [](const Decoded& d) {
    int32_t p = 0;
    for (int32_t x : d.samples)
      p = std::max(p, std::abs(x));
    return double(p);
  };
  // The peaks' ratio must be 10^-0.3, about 0.501. This check does not depend on opusdec's
  // handling of the gain.
  EXPECT_NEAR(peak(patched) / peak(plain), std::pow(10.0, -6.0 / 20), 0.01);
}

TEST(OpusDecodeFile, RefusesHeadersAndMissingComponents) {
  // Family 0 allows one or two channels only.
  std::string opus = MakeOpus("refused", 1, 0.2, 41);
  std::vector<uint8_t> bytes = ReadFileBytes(opus);
  // Byte 9 is the channel count. PatchHeader renews the checksum, so the page still gets through
  // the Ogg layer and it is the header parser that refuses it.
  PatchHeader(bytes, 9, {3});
  std::string threeChannels = TempPath("three.opus");
  ASSERT_TRUE(WriteFileBytes(threeChannels, bytes));
  EXPECT_EQ(Decode(threeChannels).status, 2);
  EXPECT_EQ(Decode(TempPath("missing.opus")).status, 2);

  FakeComponents none;
  int status = -1;
  LSoundSource source =
      OpusDecodeFile(none, nullptr, opus.c_str(), TempPath("none.wav").c_str(), &status);
  EXPECT_EQ(status, 2);
  // Without the component the source carries its own status, which tells this case from a failed
  // decode.
  EXPECT_EQ(source.GetStatus(), kSourceUnsupportedVariant);
}

// Puts the 8-byte signature before the tail, so tail[0] is the version at byte 8 and tail[1] the
// channel count at byte 9.
std::vector<uint8_t> Head(std::vector<uint8_t> tail) {
  std::vector<uint8_t> head = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd'};
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST(OpusHead, ParsesOrRefusesTheIdentificationHeader) {
  // The tail is version, channels, pre-skip (2 bytes), rate (4), gain (2) and family. Other
  // families add the stream count, the coupled count and one mapping byte per channel. With 1
  // stream, 1 of them coupled, there are 2 decoded channels, so mapping bytes 0 and 1 are valid, 2
  // is refused and 255 means silence.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool accepted;
  } cases[] = {
      {"mono", Head({1, 1, 0x38, 1, 0x80, 0xBB, 0, 0, 0, 0, 0}), true},
      {"stereo", Head({1, 2, 0x38, 1, 0x80, 0xBB, 0, 0, 0, 0, 0}), true},
      {"family 0, 3 channels", Head({1, 3, 0x38, 1, 0x80, 0xBB, 0, 0, 0, 0, 0}), false},
      {"no channels", Head({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), false},
      {"version 16", Head({16, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}), false},
      {"short", Head({1, 1, 0, 0, 0, 0, 0, 0, 0, 0}), false},
      {"family 0, extra byte", Head({1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9}), false},
      {"family 0, extra byte, version 2", Head({2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9}), true},
      {"5.1", Head({1, 6, 0, 0, 0, 0, 0, 0, 0, 0, 1, 4, 2, 0, 4, 1, 2, 3, 5}), true},
      {"no streams", Head({1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1}), false},
      {"more coupled than streams", Head({1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 0, 1}), false},
      {"mapping past the streams", Head({1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 2}), false},
      {"silent channel", Head({1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 255}), true},
      {"mapping cut short", Head({1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0}), false},
  };
  for (const Case& c : cases) {
    OpusHead head;
    EXPECT_EQ(head.Parse(c.bytes.data(), c.bytes.size()), c.accepted) << c.what;
  }
  OpusHead head;
  // The fields are little-endian: 38 01 is 0x0138 = 312, 80 BB 00 00 is 48000, and 00 FA is
  // 0xFA00, which is -1536 as a signed value.
  std::vector<uint8_t> stereo = Head({1, 2, 0x38, 1, 0x80, 0xBB, 0, 0, 0x00, 0xFA, 0});
  ASSERT_TRUE(head.Parse(stereo.data(), stereo.size()));
  EXPECT_EQ(head.preSkip, 312);
  EXPECT_EQ(head.inputRateHz, 48000u);
  EXPECT_EQ(head.outputGainQ8, -1536);
  // Family 0 stores no stream counts, so the parser has to supply them: stereo is one coupled
  // stream.
  EXPECT_EQ(head.streams, 1);
  EXPECT_EQ(head.coupledStreams, 1);
}

}  // namespace
}  // namespace tarvel::test
