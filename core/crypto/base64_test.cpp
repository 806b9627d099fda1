/*
 * Checks the Base64 encoders and the decoder against known texts, against the coreutils base64
 * tool and against each other. The helpers size their buffers by the rules the header gives
 * callers, so the tests also exercise those rules. Separate tests cover line breaks, the size
 * calculation, skipped characters and the forms that write to a string or a fixed buffer.
 */
#include "core/crypto/base64.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/crypto/random_bytes_for_testing.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"

namespace {

// The size is an upper bound, so the text is cut to the count the encoder returns.
std::string Encode(const std::vector<uint8_t>& bytes, int flags) {
  std::string out(static_cast<size_t>(Base64EncodedSize(static_cast<int>(bytes.size()), flags)),
                  '\0');
  const size_t written = Base64Encode(bytes.data(), bytes.size(), out.data(), flags);
  return out.substr(0, written);
}

std::vector<uint8_t> Bytes(const char* text) {
  return std::vector<uint8_t>(text, text + strlen(text));
}

// The extra byte keeps the buffer non-null for an empty text. The 0xEE filling would show if the
// decoder counted bytes it had not written.
std::vector<uint8_t> Decode(const std::string& text) {
  std::vector<uint8_t> out((text.size() + 3) / 4 * 3 + 1, 0xEE);
  out.resize(Base64Decode(text.c_str(), text.size(), out.data()));
  return out;
}

// The texts cover all three lengths of the last group. They stay far below 76 characters, so flags
// 0 adds no line break.
TEST(Base64, EncodesTheRfc4648Examples) {
  struct Case {
    const char* clear;
    const char* padded;
    const char* unpadded;
  };
  const Case cases[] = {{"", "", ""},
                        {"f", "Zg==", "Zg"},
                        {"fo", "Zm8=", "Zm8"},
                        {"foo", "Zm9v", "Zm9v"},
                        {"foob", "Zm9vYg==", "Zm9vYg"},
                        {"fooba", "Zm9vYmE=", "Zm9vYmE"},
                        {"foobar", "Zm9vYmFy", "Zm9vYmFy"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Encode(Bytes(c.clear), 0), c.padded);
    EXPECT_EQ(Encode(Bytes(c.clear), kBase64NoPadding), c.unpadded);
    EXPECT_EQ(Decode(c.padded), Bytes(c.clear));
    EXPECT_EQ(Decode(c.unpadded), Bytes(c.clear));
  }
}

TEST(Base64, BreaksLinesAfterEverySeventySixCharactersOfFullGroups) {
  // 57 bytes are 19 full groups, exactly one line of 76 characters. The break follows even though
  // no text comes after it.
  const std::vector<uint8_t> bytes57 = RandomBytesForTesting(57, 1);
  const std::string plain = Encode(bytes57, kBase64NoLineBreaks);
  ASSERT_EQ(plain.size(), 76u);
  EXPECT_EQ(Encode(bytes57, 0), plain + "\r\n");

  const std::vector<uint8_t> bytes114 = RandomBytesForTesting(114, 2);
  const std::string plain114 = Encode(bytes114, kBase64NoLineBreaks);
  EXPECT_EQ(Encode(bytes114, 0), plain114.substr(0, 76) + "\r\n" + plain114.substr(76) + "\r\n");

  // The short last group never gets a line break of its own.
  const std::vector<uint8_t> bytes58 = RandomBytesForTesting(58, 3);
  // The 58th byte starts a short group, padded to 4 characters: 76 + 4 = 80.
  const std::string plain58 = Encode(bytes58, kBase64NoLineBreaks);
  ASSERT_EQ(plain58.size(), 80u);
  EXPECT_EQ(Encode(bytes58, 0), plain58.substr(0, 76) + "\r\n" + plain58.substr(76));
}

TEST(Base64, MatchesCoreutilsOnRandomBytes) {
  // Divided by 3, these sizes leave 1, 2, 0, 1 and 2, so each ending occurs.
  for (size_t size : {1, 2, 3, 100, 1001}) {
    const std::vector<uint8_t> bytes = RandomBytesForTesting(size, static_cast<uint32_t>(size));
    const std::string path = tarvel::test::TempPath("random.bin");
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    fclose(file);
    std::string reference;
    // "-w 0" turns off the tool's own line wrapping, which would differ from the CR LF pairs here.
    ASSERT_EQ(tarvel::test::RunTool({"base64", "-w", "0", path}, &reference), 0);
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ(Encode(bytes, kBase64NoLineBreaks), reference) << size;
    EXPECT_EQ(Decode(Encode(bytes, 0)), bytes) << size;
  }
}

TEST(Base64, EncodedSizeHoldsEveryOutput) {
  EXPECT_EQ(Base64EncodedSize(57, 0), 80);  // 76 characters, CR LF, and two more
  EXPECT_EQ(Base64EncodedSize(57, kBase64NoLineBreaks), 76);
  // Four characters and two more; one byte cannot fill a line, so no CR LF is counted.
  EXPECT_EQ(Base64EncodedSize(1, 0), 6);
  // The values 0 to 3 are all combinations of the two flag bits.
  for (int flags = 0; flags < 4; ++flags) {
    for (int n = 0; n < 400; ++n) {
      const std::vector<uint8_t> bytes(static_cast<size_t>(n), 0xA5);
      // Room for a NUL is promised only when line breaks are on, so only then is it added.
      const size_t needed = Encode(bytes, flags).size() + (flags & kBase64NoLineBreaks ? 0 : 1);
      EXPECT_LE(needed, static_cast<size_t>(Base64EncodedSize(n, flags))) << n << " " << flags;
    }
  }
}

TEST(Base64, DecodingSkipsLineBreaksAndOtherCharacters) {
  const std::vector<uint8_t> bytes = RandomBytesForTesting(9, 4);
  const std::string text = Encode(bytes, 0);  // 12 characters
  // Both breaks fall inside a group of four, so the decoder must keep its partial group across
  // skipped characters.
  EXPECT_EQ(Decode(text.substr(0, 2) + "\r\n" + text.substr(2, 8) + "\r\n" + text.substr(10)),
            bytes);
  EXPECT_EQ(Decode(" Zm9v\tYmFy!="), Bytes("foobar"));
  // The length bounds the text, and so does a NUL.
  std::vector<uint8_t> out(8, 0);
  EXPECT_EQ(Base64Decode("Zm9vYmFy", 4, out.data()), 3u);
  // The 9 covers the text behind the NUL too, yet decoding stops at the NUL with "foo".
  EXPECT_EQ(Base64Decode("Zm9v\0YmFy", 9, out.data()), 3u);
}

TEST(Base64, StringAndBufferForms) {
  const std::vector<uint8_t> bytes = RandomBytesForTesting(300, 5);
  const std::string full = Encode(bytes, 0);

  LLongString text;
  text.AssignCString("old");
  Base64EncodeToString(bytes.data(), bytes.size(), &text, 0);
  EXPECT_EQ(std::string(text.c_str()), full);
  EXPECT_EQ(text.length, full.size());
  // The null input comes with a length of 4 and must still clear the earlier text.
  Base64EncodeToString(nullptr, 4, &text, 0);
  EXPECT_STREQ(text.c_str(), "");

  // The 8 extra bytes act as a guard: the one at index 260, just past the buffer's stated size,
  // must keep its filling.
  char buffer[kBase64BufferSize + 8];
  memset(buffer, 0x7f, sizeof buffer);
  // 300 bytes encode to 400 characters and five CR LF pairs, 410 in all, so the text is cut at
  // 259.
  Base64EncodeToBuffer(bytes.data(), bytes.size(), buffer, 0);
  EXPECT_EQ(std::string(buffer), full.substr(0, kBase64BufferSize - 1));
  EXPECT_EQ(buffer[kBase64BufferSize], 0x7f);
}

}  // namespace
