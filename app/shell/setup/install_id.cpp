/*
 * Builds the install identifier by packing the hardware address and part of the time into 64 bits
 * and encoding them as text, then stores it in the settings, where an empty value means none was
 * made.
 */
#include "app/shell/setup/install_id.h"

#include <sys/time.h>

#include <cstdlib>

#include "core/crypto/base64.h"
#include "transfer/net/host_queries.h"

namespace {

constexpr char kSoftwareKey[] = "Software";
constexpr char kInstallIdName[] = "IID";

bool IsAllZero(const uint8_t address[6]) {
  for (int i = 0; i < 6; ++i)
    if (address[i] != 0)
      return false;
  return true;
}

}  // namespace

void FormatInstallId(const uint8_t address[6],
                     int64_t milliseconds,
                     char (&out)[kInstallIdLength + 1]) {
  uint64_t value = 0;
  for (int i = 0; i < 6; ++i)
    value |= uint64_t(address[i]) << (56 - 8 * i);
  // 0x1234ff gives 0x1234, so this part changes every 256 ms and repeats after 2^24 ms, about 4.7
  // hours.
  value |= (uint64_t(milliseconds) >> 8) & 0xffff;
  uint8_t bytes[8];
  for (int i = 0; i < 8; ++i)
    bytes[i] = uint8_t(value >> (8 * i));
  // Eight bytes encode to twelve characters, which fit with the terminator.
  char encoded[16] = {};
  const size_t length = Base64Encode(bytes, sizeof bytes, encoded, kBase64NoLineBreaks);
  size_t i = 0;
  for (; i < length && i < kInstallIdLength; ++i)
    out[i] = (encoded[i] == '+' || encoded[i] == '/') ? '0' : encoded[i];
  out[i] = 0;
}

void MakeInstallId() {
  uint8_t address[6] = {};
  (void)GetEn0MacAddress(address);  // none: zeros, replaced below
  if (IsAllZero(address)) {
    const int first = rand();
    const int second = rand();
    for (int i = 0; i < 3; ++i) {
      address[i] = uint8_t(first >> (8 * i));
      address[3 + i] = uint8_t(second >> (8 * i));
    }
  }
  timeval now = {};
  gettimeofday(&now, nullptr);
  const int64_t milliseconds = int64_t(now.tv_sec) * 1000 + now.tv_usec / 1000;
  char id[kInstallIdLength + 1];
  FormatInstallId(address, milliseconds, id);
  SettingsRegistry::SetUserString(kSoftwareKey, kInstallIdName, id);
}

bool GetInstallId(char (&out)[SettingsRegistry::kValueSize]) {
  SettingsRegistry::GetUserString(kSoftwareKey, kInstallIdName, "", out);
  return out[0] != 0;
}
