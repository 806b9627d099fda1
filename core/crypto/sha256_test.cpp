/*
 * Checks the SHA-256 functions against published digests, the sha256sum tool and messages put
 * together by hand. The Sha256 helper digests a message in one call with a fresh context, and
 * other tests use it as the reference for file digests. The remaining tests drive a context
 * directly, to cover uneven pieces, finished contexts and the limit on the message length. The
 * comparison with sha256sum needs that program to be runnable.
 */
#include "core/crypto/sha256.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/crypto/random_bytes_for_testing.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"

namespace {

std::string Sha256(const void* data, uint32_t length) {
  Sha256Context context;
  char out[kSha256HexSize];
  // Filled with a non-zero byte, so the returned string has the right end only if Sha256Hex wrote
  // the NUL itself.
  memset(out, 'x', sizeof out);
  Sha256Hex(&context, data, length, out);
  return out;
}

const char kMillionADigest[] = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";

TEST(Sha256, MatchesThePublishedVectors) {
  EXPECT_EQ(Sha256("abc", 3), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 448 bits are 56 bytes, the shortest message whose length field no longer fits its own block,
  // so padding adds a second one.
  const char* message448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  EXPECT_EQ(Sha256(message448, static_cast<uint32_t>(strlen(message448))),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(Sha256("", 0), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  const std::string million(1000000, 'a');
  EXPECT_EQ(Sha256(million.data(), static_cast<uint32_t>(million.size())), kMillionADigest);
}

TEST(Sha256, GivesTheSameDigestWhenFedInUnevenPieces) {
  const std::string million(1000000, 'a');
  Sha256Context context;
  size_t offset = 0;
  // The pieces run 1, 4, 13, 40, 121, 364, 72 and so on, between 1 and 1021 bytes. They therefore
  // meet the 64-byte buffer at many fill levels, some ending inside a block and some spanning
  // several.
  for (uint32_t piece = 1; offset < million.size(); piece = piece * 3 % 1021 + 1) {
    const uint32_t take = static_cast<uint32_t>(std::min<size_t>(piece, million.size() - offset));
    ASSERT_TRUE(Sha256Update(&context, million.data() + offset, take));
    offset += take;
  }
  uint32_t words[8];
  ASSERT_TRUE(Sha256Final(&context, words, sizeof words));
  char hex[kSha256HexSize];
  for (int i = 0; i < 8; ++i)
    snprintf(hex + i * 8, 9, "%08x", words[i]);
  EXPECT_STREQ(hex, kMillionADigest);
  EXPECT_EQ(words[0], 0xcdc76e5cu);  // host-order words
}

TEST(Sha256, MatchesSha256sumOnRandomFiles) {
  uint32_t seed = 7;
  // 55 bytes is the longest message padded within one block and 119 the longest within two; their
  // neighbours fall on the other side.
  for (size_t size : {1, 55, 56, 63, 64, 65, 119, 120, 128, 1000, 100003}) {
    const std::vector<uint8_t> bytes = RandomBytesForTesting(size, seed++);
    const std::string path = tarvel::test::TempPath("random.bin");
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    // Must come before the tool runs, because closing flushes the bytes stdio still holds.
    fclose(file);
    std::string output;
    ASSERT_EQ(tarvel::test::RunTool({"sha256sum", path}, &output), 0);
    const std::string reference = output.substr(0, 64);
    ASSERT_EQ(reference.size(), 64u);
    EXPECT_EQ(Sha256(bytes.data(), static_cast<uint32_t>(bytes.size())), reference) << size;
  }
}

TEST(Sha256, FinishedAndCorruptedContextsRefuse) {
  Sha256Context context;
  uint32_t words[8];
  EXPECT_FALSE(Sha256Final(&context, words, 31));  // too little room
  // The refusal comes before any padding, so the same context can still take "abc" below.
  EXPECT_FALSE(context.finished);
  ASSERT_TRUE(Sha256Update(&context, "abc", 3));
  ASSERT_TRUE(Sha256Final(&context, words, sizeof words));
  EXPECT_EQ(words[0], 0xba7816bfu);
  EXPECT_FALSE(Sha256Update(&context, "more", 4));
  // Padding happens once: a second final gives the same digest.
  uint32_t again[8];
  ASSERT_TRUE(Sha256Final(&context, again, sizeof again));
  EXPECT_EQ(memcmp(words, again, sizeof words), 0);
  char hex[kSha256HexSize];
  Sha256Hex(&context, "x", 1, hex);  // the update fails: no digest of other data
  EXPECT_STREQ(hex, "");

  // A message that reaches 2^61 bytes can no longer carry its bit length.
  Sha256Context huge;
  // Sets the counters by hand, since feeding nearly 2^61 bytes is out of reach. Fifteen bytes
  // bring the low word to 0xFFFFFFFF, and two more would carry into a high word already at its
  // maximum.
  huge.byteCountHigh = 0x1FFFFFFF;
  huge.byteCountLow = 0xFFFFFFF0;
  EXPECT_TRUE(Sha256Update(&huge, "0123456789abcde", 15));
  EXPECT_FALSE(Sha256Update(&huge, "xy", 2));
  EXPECT_TRUE(huge.corrupted);
  EXPECT_FALSE(Sha256Final(&huge, words, sizeof words));
  // Even an empty update is refused, because the state of the context is checked before the
  // length.
  EXPECT_FALSE(Sha256Update(&huge, "", 0));
}

}  // namespace

TEST(Sha256, FileDigestsMatchTheBytesTheyRead) {
  // At 200003 bytes the file is longer than three of the 65536-byte chunks it is read in, so the
  // loop over chunks is covered too.
  const std::vector<uint8_t> bytes = RandomBytesForTesting(200003, 11);
  const std::string path = tarvel::test::TempPath("whole.bin");
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  fclose(file);
  char hex[kSha256HexSize];
  ASSERT_TRUE(Sha256HexOfFile(path.c_str(), hex));
  EXPECT_EQ(hex, Sha256(bytes.data(), static_cast<uint32_t>(bytes.size())));

  // The fingerprint digests the size (8 bytes, host order), then the first and the last
  // `endBytes`, or every byte when the file holds no more than twice that.
  auto fingerprintOf = [&](size_t endBytes) {
    const uint64_t size = bytes.size();
    // Built with an explicit length because the size contains zero bytes, at which a C string
    // would end.
    std::string message(reinterpret_cast<const char*>(&size), sizeof size);
    const char* data = reinterpret_cast<const char*>(bytes.data());
    if (bytes.size() <= 2 * endBytes)
      message.append(data, bytes.size());
    else
      message.append(data, endBytes).append(data + bytes.size() - endBytes, endBytes);
    return Sha256(message.data(), static_cast<uint32_t>(message.size()));
  };
  // 100001 and 100002 lie on either side of the switch: twice the first is 200002, one byte short
  // of the file, so one middle byte is left out, while twice the second covers it all.
  for (int64_t endBytes : {1000, 65536, 100001, 100002, 1 << 20}) {
    ASSERT_TRUE(Sha256HexOfFileSizeAndEnds(path.c_str(), endBytes, hex)) << endBytes;
    EXPECT_EQ(hex, fingerprintOf(size_t(endBytes))) << endBytes;
  }
  EXPECT_FALSE(Sha256HexOfFileSizeAndEnds((path + ".missing").c_str(), 1000, hex));
  // `hex` still held the digest of the last round, so this shows that a failed call clears it.
  EXPECT_STREQ(hex, "");
}
