#include "app/shell/setup/install_id.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The address fills the top six bytes and the time's bits 8-23 the low two; the eight bytes go
// little-endian into Base64, whose '+' and '/' become '0'.
TEST(InstallIdTest, TheIdIsTwelveCharactersWithoutPlusOrSlash) {
  struct Case {
    uint8_t address[6];
    int64_t milliseconds;
    const char* id;
  };
  const Case cases[] = {
      // Bytes 00 00 00 00 00 00 00 00.
      {{0, 0, 0, 0, 0, 0}, 0, "AAAAAAAAAAA="},
      // Bytes ff ff ff ff ff ff ff ff: Base64 "//////////8=".
      {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, 0xffff00, "00000000008="},
      // Bytes 34 12 06 05 04 03 02 01: the time's low byte is not used.
      {{1, 2, 3, 4, 5, 6}, 0x1234ff, "NBIGBQQDAgE="},
      // Bytes fb ef 00 00 00 00 00 fb: "++8AAAAAAPs=" with '+' made '0'.
      {{0xfb, 0, 0, 0, 0, 0}, 0xeffb00, "008AAAAAAPs="},
  };
  for (const Case& c : cases) {
    char id[kInstallIdLength + 1];
    FormatInstallId(c.address, c.milliseconds, id);
    EXPECT_STREQ(c.id, id);
  }
}

TEST(InstallIdTest, MakeInstallIdStoresAnIdOfTwelveCharacters) {
  char id[SettingsRegistry::kValueSize];
  EXPECT_FALSE(GetInstallId(id));
  MakeInstallId();
  ASSERT_TRUE(GetInstallId(id));
  EXPECT_EQ(kInstallIdLength, strlen(id));
  EXPECT_EQ(nullptr, strpbrk(id, "+/"));
}

}  // namespace
