/*
 * Checks Md5HexDigest against the RFC 1321 examples, against the md5sum tool on random files, and
 * with null arguments. The comparison with md5sum needs that program to be runnable and a
 * temporary path that can be written.
 */
#include "core/crypto/md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "core/crypto/random_bytes_for_testing.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"

namespace {

std::string Md5(const void* data, uint32_t length) {
  char out[kMd5HexSize];
  // Filled with a non-zero byte so that a missing NUL is not hidden by memory that happens to be
  // zero.
  memset(out, 'x', sizeof out);
  Md5HexDigest(data, length, out);
  return out;
}

TEST(Md5HexDigest, MatchesTheRfc1321TestSuite) {
  struct Case {
    const char* text;
    const char* digest;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Md5(c.text, static_cast<uint32_t>(strlen(c.text))), c.digest) << c.text;
}

TEST(Md5HexDigest, MatchesMd5sumOnRandomFiles) {
  // Sizes around the padding boundaries (55/56 bytes of a block) and several blocks long.
  uint32_t seed = 1;
  for (size_t size : {1, 55, 56, 63, 64, 65, 119, 120, 128, 1000, 100003}) {
    const std::vector<uint8_t> bytes = RandomBytesForTesting(size, seed++);
    const std::string path = tarvel::test::TempPath("random.bin");
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    // Closing flushes what stdio still buffers, so it must come before md5sum reads the file.
    fclose(file);
    std::string output;
    ASSERT_EQ(tarvel::test::RunTool({"md5sum", path}, &output), 0);
    // The digest comes first in md5sum's output, ahead of the file name.
    const std::string reference = output.substr(0, 32);
    ASSERT_EQ(reference.size(), 32u);
    EXPECT_EQ(Md5(bytes.data(), static_cast<uint32_t>(bytes.size())), reference) << size;
  }
}

TEST(Md5HexDigest, NullDataGivesTheEmptyTextAndNullOutIsIgnored) {
  // A null pointer gives no digest at all, whatever the length; the digest of zero bytes would be
  // d41d8cd9... instead.
  EXPECT_EQ(Md5(nullptr, 10), "");
  Md5HexDigest("abc", 3, nullptr);
}

}  // namespace
