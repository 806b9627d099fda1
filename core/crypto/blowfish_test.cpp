/*
 * Checks Blowfish against published ECB vectors as single blocks, as whole buffers and with key
 * texts of 1 to 16 bytes. The vectors are hexadecimal text that FromHex turns into bytes. The
 * block checks read those bytes as big-endian words, while the buffer checks pass them through
 * SwapWords first, because the buffer functions take a word's first byte as the least significant.
 * A Blowfish object gets its key before it enciphers anything, and each vector or key length has
 * an object of its own, so no schedule carries over between cases.
 */
#include "core/crypto/blowfish.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/crypto/random_bytes_for_testing.h"

namespace {

// Reads two digits at a time, so "4EF9" gives 0x4E and 0xF9. An odd last digit is dropped, and a
// pair such as "zz" makes std::stoul throw.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  // Written as i + 1 < size because size() - 1 would wrap around to a huge value for an empty
  // text.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Needs four readable bytes; 4E F9 97 45 gives 0x4EF99745. The casts come before the shifts
// because a uint8_t promotes to signed int, where a byte of 0x80 or more shifted by 24 would reach
// the sign bit.
uint32_t BigEndianWord(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

// Turns each 4-byte word around: the published vectors read words big-endian, the buffer
// functions little-endian.
std::vector<uint8_t> SwapWords(std::vector<uint8_t> bytes) {
  // Swapping the outer and the inner pair turns 4E F9 97 45 into 45 97 F9 4E, and doing it twice
  // restores the word. One to three bytes left at the end stay in place.
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    std::swap(bytes[i], bytes[i + 3]);
    std::swap(bytes[i + 1], bytes[i + 2]);
  }
  return bytes;
}

// Each text has 16 hexadecimal digits: an 8-byte key, and one 8-byte block before and after
// encryption.
struct Vector {
  const char* key;
  const char* clear;
  const char* cipher;
};

// Eric Young's ECB test data.
const Vector kEcbVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

TEST(Blowfish, BlocksMatchThePublishedEcbVectors) {
  for (const Vector& v : kEcbVectors) {
    const std::vector<uint8_t> key = FromHex(v.key);
    const std::vector<uint8_t> clear = FromHex(v.clear);
    const std::vector<uint8_t> cipher = FromHex(v.cipher);
    Blowfish blowfish;
    // The key goes in with its length because several vectors contain 00 bytes, where a
    // NUL-terminated text would end early.
    blowfish.SetKeyBytes(key.data(), key.size());
    uint32_t left = BigEndianWord(clear.data());
    uint32_t right = BigEndianWord(clear.data() + 4);
    blowfish.EncryptBlock(&left, &right);
    EXPECT_EQ(left, BigEndianWord(cipher.data())) << v.key;
    EXPECT_EQ(right, BigEndianWord(cipher.data() + 4)) << v.key;
    // Works on the words the encryption has just written, so this checks that decryption undoes it
    // with the same schedule.
    blowfish.DecryptBlock(&left, &right);
    EXPECT_EQ(left, BigEndianWord(clear.data())) << v.key;
    EXPECT_EQ(right, BigEndianWord(clear.data() + 4)) << v.key;
  }
}

TEST(Blowfish, BuffersReadEachWordWithItsFirstByteLeastSignificant) {
  for (const Vector& v : kEcbVectors) {
    const std::vector<uint8_t> key = FromHex(v.key);
    Blowfish blowfish;
    blowfish.SetKeyBytes(key.data(), key.size());
    // Two blocks, so that the second one is found at its offset too.
    std::vector<uint8_t> buffer = SwapWords(FromHex(std::string(v.clear) + v.clear));
    blowfish.EncryptBuffer(buffer.data(), buffer.size());
    // ECB does not chain blocks, so two equal clear blocks must give two equal cipher blocks. For
    // the first vector each is 45 97 F9 4E 78 DD 98 61 in the buffer.
    EXPECT_EQ(buffer, SwapWords(FromHex(std::string(v.cipher) + v.cipher))) << v.key;
    blowfish.DecryptBuffer(buffer.data(), buffer.size());
    EXPECT_EQ(buffer, SwapWords(FromHex(std::string(v.clear) + v.clear))) << v.key;
  }
}

TEST(Blowfish, KeyTextsOfEveryLengthWrapAroundAsPublished) {
  // Eric Young's variable-length keys: the first n bytes of F0 E1 D2 ..., clear FEDCBA9876543210.
  const char* ciphers[] = {
      "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05",
      "B39E44481BDB1E6E", "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82",
      "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
      "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F", "93142887EE3BE15C"};
  const std::vector<uint8_t> fullKey = FromHex("F0E1D2C3B4A5968778695A4B3C2D1E0F");
  for (size_t length = 1; length <= 16; ++length) {
    // The copy gives the key its own NUL right after `length` bytes; a pointer into fullKey would
    // let SetKey read on into the bytes that follow.
    const std::string key(fullKey.begin(), fullKey.begin() + static_cast<long>(length));
    Blowfish blowfish;
    blowfish.SetKey(key.c_str());  // a text: none of these bytes is 0
    // The clear text is written as word values, so no byte order is involved on the way in.
    uint32_t left = 0xFEDCBA98;
    uint32_t right = 0x76543210;
    blowfish.EncryptBlock(&left, &right);
    // The answers are listed by key length from 1 up, hence the index length - 1.
    const std::vector<uint8_t> cipher = FromHex(ciphers[length - 1]);
    EXPECT_EQ(left, BigEndianWord(cipher.data())) << length;
    EXPECT_EQ(right, BigEndianWord(cipher.data() + 4)) << length;
  }
}

TEST(Blowfish, BufferRoundTripsWithASeventeenByteKeyText) {
  Blowfish blowfish;
  blowfish.SetKey("0123456789abcdefg");
  // 296 bytes, which is 37 whole blocks, so nothing is left over in this part.
  const std::vector<uint8_t> clear = RandomBytesForTesting(8 * 37, 3);
  std::vector<uint8_t> buffer = clear;
  blowfish.EncryptBuffer(buffer.data(), buffer.size());
  // Without this check, a cipher that changed nothing would pass the round trip.
  EXPECT_NE(buffer, clear);
  // A second object with the same key text shows that decryption depends on the key alone and not
  // on anything the first object kept.
  Blowfish other;
  other.SetKey("0123456789abcdefg");
  other.DecryptBuffer(buffer.data(), buffer.size());
  EXPECT_EQ(buffer, clear);

  // An incomplete last block is left as it is.
  std::vector<uint8_t> ragged(12, 0x5A);
  // Twelve bytes are one whole block and four bytes over: the first eight must change and the last
  // four must not.
  blowfish.EncryptBuffer(ragged.data(), ragged.size());
  EXPECT_NE(std::vector<uint8_t>(ragged.begin(), ragged.begin() + 8),
            std::vector<uint8_t>(8, 0x5A));
  EXPECT_EQ(std::vector<uint8_t>(ragged.begin() + 8, ragged.end()), std::vector<uint8_t>(4, 0x5A));
}

}  // namespace
