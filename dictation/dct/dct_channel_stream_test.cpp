/*
 * Feeds small PCM WAV files through CreateDctSoundSource and compares the samples, rate, length
 * and position that come out with values worked out by hand. Inputs that must be refused are
 * covered too, and the listing of the caches folder shows that the temporary files disappear when
 * the stream is reset or replaced.
 */
#include "dictation/dct/dct_channel_stream.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dictation/dct/dct_file.h"
#include "tests/support/dct_bytes_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

using namespace tarvel::test;

// Names of everything below the caches folder.
std::vector<std::string> CacheEntries() {
  std::vector<std::string> names;
  std::string listing;
  DIR* dir = opendir(TempPath(".cache").c_str());
  // A caches folder that does not exist yet counts as empty.
  if (!dir)
    return names;
  while (dirent* entry = readdir(dir)) {
    // Leaves out "." and "..", which readdir also returns, along with hidden entries.
    if (entry->d_name[0] != '.')
      names.push_back(entry->d_name);
  }
  closedir(dir);
  return names;
}

TEST(DctChannelStreamTest, ChannelsInterleaveAtTheHighestRateWithoutResampling) {
  DctTask task;
  // The channels differ in rate and in length, so one read shows both the choice of the highest
  // rate and the silence after the shorter channel.
  std::vector<uint8_t> a = PcmWavForTesting(8000, {8192, 16384, -8192, 4096});
  std::vector<uint8_t> b = PcmWavForTesting(16000, {-16384, 32767});
  ASSERT_TRUE(task.AddChannel(a.data(), a.size()));
  ASSERT_TRUE(task.AddChannel(b.data(), b.size()));
  LSoundSource stream;
  CreateDctSoundSource(stream, nullptr, task.channels);
  ASSERT_EQ(stream.GetStatus(), kSourceUsable);
  EXPECT_EQ(stream.GetRate(), 16000);
  EXPECT_EQ(stream.GetChannels(), 2);
  EXPECT_EQ(stream->GetLength(), 4);  // the first channel's

  // Four frames of two channels. The second channel has only two samples, so its places in the
  // last two frames, out[5] and out[7], are 0.
  std::vector<float> out(8);
  stream->Read(out.data(), 4);
  auto s = [](int sample) { return sample / 32767.0f; };  // the WAV reader's scale
  EXPECT_EQ(out, (std::vector<float>{s(8192), s(-16384), s(16384), s(32767), s(-8192), 0.0f,
                                     s(4096), 0.0f}));
  EXPECT_EQ(stream->GetPosition(), 4);
  // Both channels must move: frame 1 holds the second sample of each.
  stream->Seek(1);
  stream->Read(out.data(), 1);
  EXPECT_EQ(out[0], s(16384));
  EXPECT_EQ(out[1], s(32767));

  // The channel files live in a private folder that goes with the stream.
  ASSERT_EQ(CacheEntries().size(), 1u);
  stream.Reset();
  EXPECT_TRUE(CacheEntries().empty());
}

TEST(DctChannelStreamTest, OneChannelKeepsItsOwnChannelsAndBadInputsFail) {
  // Four samples in two channels, which is two frames.
  std::vector<uint8_t> stereo = PcmWavForTesting(22050, {1, 2, 3, 4}, 2);
  DctTask one;
  ASSERT_TRUE(one.AddChannel(stereo.data(), stereo.size()));
  LSoundSource stream;
  CreateDctSoundSource(stream, nullptr, one.channels);
  ASSERT_EQ(stream.GetStatus(), kSourceUsable);
  EXPECT_EQ(stream.GetChannels(), 2);
  EXPECT_EQ(stream.GetRate(), 22050);

  DctTask none;
  CreateDctSoundSource(stream, nullptr, none.channels);
  EXPECT_NE(stream.GetStatus(), kSourceUsable);
  DctTask many;
  // One more than the limit of 32 channels.
  for (int i = 0; i < 33; ++i) {
    ASSERT_TRUE(many.AddChannel(stereo.data(), stereo.size()));
  }
  CreateDctSoundSource(stream, nullptr, many.channels);
  EXPECT_NE(stream.GetStatus(), kSourceUsable);
  DctTask garbage;
  // These bytes do reach a temporary file before the WAV reader refuses them, so the last check
  // also covers the cleanup of a failed stream.
  ASSERT_TRUE(garbage.AddChannel(reinterpret_cast<const uint8_t*>("not a wav file"), 14));
  CreateDctSoundSource(stream, nullptr, garbage.channels);
  EXPECT_NE(stream.GetStatus(), kSourceUsable);
  stream.Reset();
  EXPECT_TRUE(CacheEntries().empty());
}

}  // namespace
