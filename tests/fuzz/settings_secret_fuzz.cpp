// The scrambled settings values over arbitrary text: Base64Decode keeps within the room its
// contract names and what it decodes encodes and decodes to the same bytes; an unscrambled value
// scrambled again unscrambles to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/crypto/base64.h"
#include "core/settings/settings_registry_secret.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Exactly the room the contract asks for, so that AddressSanitizer sees a write past it (one
  // more byte only for the empty input, whose room must still be somewhere).
  const size_t room = (size + 3) / 4 * 3;
  std::vector<uint8_t> decoded(room ? room : 1);
  const size_t count = Base64Decode(text.data(), size, decoded.data());
  if (count > room)
    abort();
  LLongString encoded;
  Base64EncodeToString(decoded.data(), count, &encoded, 0);
  std::vector<uint8_t> again((encoded.length + 3) / 4 * 3 + 1);
  if (Base64Decode(encoded.c_str(), encoded.length, again.data()) != count ||
      memcmp(again.data(), decoded.data(), count) != 0)
    abort();

  LLongString plain;
  UnscrambleSettingsValue(text.c_str(), &plain);
  LLongString scrambled;
  ScrambleSettingsValue(plain.c_str(), plain.length, &scrambled);
  LLongString back;
  UnscrambleSettingsValue(scrambled.c_str(), &back);
  if (back.length != plain.length || memcmp(back.c_str(), plain.c_str(), plain.length) != 0)
    abort();
  return 0;
}
