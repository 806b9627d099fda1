/*
 * Turns a secret into base64 text and back, both directions using one cipher whose key is set
 * once. Scrambling pads, enciphers and encodes; unscrambling decodes, deciphers and cuts at the
 * NUL that the padding left.
 */
#include "core/settings/settings_registry_secret.h"

#include <cstdint>
#include <cstring>

#include "core/crypto/base64.h"
#include "core/crypto/blowfish.h"
#include "core/text/containers.h"

namespace {

// Stored values can be read back only with the key they were written with, so changing it makes
// existing ones unreadable.
constexpr char kScrambleKey[] = "qorvintalbeska284";

const Blowfish& ScrambleCipher() {
  static const Blowfish cipher = [] {
    Blowfish scheduled;
    scheduled.SetKey(kScrambleKey);
    return scheduled;
  }();
  return cipher;
}

}  // namespace

void ScrambleSettingsValue(const char* value, size_t length, LLongString* out) {
  // Always at least one zero byte: the length is rounded up to the next multiple above it.
  const size_t padded = (length / Blowfish::kBlockBytes + 1) * Blowfish::kBlockBytes;
  // A length of 8 gives (8 / 8 + 1) * 8 = 16 bytes, and a length of 0 gives 8.
  LArray<uint8_t> buffer(padded);
  if (length)
    memcpy(buffer.data, value, length);
  ScrambleCipher().EncryptBuffer(buffer.data, padded);
  Base64EncodeToString(buffer.data, padded, out, 0);
}

void UnscrambleSettingsValue(const char* scrambled, LLongString* out) {
  const size_t textLength = scrambled ? strlen(scrambled) : 0;
  LArray<uint8_t> decoded((textLength + 3) / 4 * 3 + 1);
  const size_t count = Base64Decode(scrambled ? scrambled : "", textLength, decoded.data);
  const size_t rounded =
      (count + Blowfish::kBlockBytes - 1) / Blowfish::kBlockBytes * Blowfish::kBlockBytes;
  LArray<uint8_t> plain(rounded + 1);
  if (count)
    memcpy(plain.data, decoded.data, count);
  ScrambleCipher().DecryptBuffer(plain.data, rounded);
  // Damaged input may decipher to bytes without a NUL, so the search is bounded by the deciphered
  // blocks.
  const size_t length = strnlen(reinterpret_cast<const char*>(plain.data), rounded);
  out->Empty();
  out->AppendBytes(reinterpret_cast<const char*>(plain.data), length);
}
