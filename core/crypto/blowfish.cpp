/*
 * Implements the Blowfish block cipher. Setting a key rebuilds the tables p_ and s_ by running the
 * cipher on its own output; the block functions then only read them. The buffer functions cut
 * bytes into blocks of two words and pass each to the block functions.
 */
#include "core/crypto/blowfish.h"

#include <cstring>
#include <utility>

namespace {

// The casts come before the shifts because a byte promotes to int, where a shift by 24 could reach
// the sign bit.
uint32_t ReadLittleEndian(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void WriteLittleEndian(uint32_t word, uint8_t* bytes) {
  for (int i = 0; i < 4; ++i)
    bytes[i] = static_cast<uint8_t>(word >> (8 * i));
}

}  // namespace

uint32_t Blowfish::Round(uint32_t x) const {
  return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
}

// The key ends at its first NUL; one that contains zero bytes needs SetKeyBytes.
void Blowfish::SetKey(const char* key) {
  if (!key)
    return;
  SetKeyBytes(reinterpret_cast<const uint8_t*>(key), strlen(key));
}

// A null or empty key keeps the current tables; a zero length would also divide by zero below.
void Blowfish::SetKeyBytes(const uint8_t* key, size_t length) {
  if (!key || length == 0)
    return;
  memcpy(p_, kBlowfishInitialP, sizeof(p_));
  memcpy(s_, kBlowfishInitialS, sizeof(s_));
  size_t next = 0;
  for (uint32_t& entry : p_) {
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
      // Key bytes are joined high byte first and reused in a circle: with 5 bytes, the second word
      // takes bytes 4, 0, 1, 2.
      word = (word << 8) | key[next];
      next = (next + 1) % length;
    }
    entry ^= word;
  }
  uint32_t left = 0;
  uint32_t right = 0;
  // Each step encrypts the previous result with the entries replaced so far, so the order, p_
  // before s_, matters.
  for (int i = 0; i < kBlowfishRounds + 2; i += 2) {
    EncryptBlock(&left, &right);
    p_[i] = left;
    p_[i + 1] = right;
  }
  for (auto& box : s_) {
    for (int i = 0; i < 256; i += 2) {
      EncryptBlock(&left, &right);
      box[i] = left;
      box[i + 1] = right;
    }
  }
}

void Blowfish::EncryptBlock(uint32_t* left, uint32_t* right) const {
  uint32_t l = *left;
  uint32_t r = *right;
  for (int i = 0; i < kBlowfishRounds; ++i) {
    l ^= p_[i];
    r ^= Round(l);
    std::swap(l, r);
  }
  // Undoes the last swap of the loop.
  std::swap(l, r);
  r ^= p_[kBlowfishRounds];
  l ^= p_[kBlowfishRounds + 1];
  *left = l;
  *right = r;
}

// The same steps with p_ taken backwards.
void Blowfish::DecryptBlock(uint32_t* left, uint32_t* right) const {
  uint32_t l = *left;
  uint32_t r = *right;
  for (int i = kBlowfishRounds + 1; i > 1; --i) {
    l ^= p_[i];
    r ^= Round(l);
    std::swap(l, r);
  }
  std::swap(l, r);
  r ^= p_[1];
  l ^= p_[0];
  *left = l;
  *right = r;
}

// Works in place, each block on its own. A tail shorter than a block stays unchanged: of 20 bytes,
// the last 4.
void Blowfish::EncryptBuffer(uint8_t* bytes, size_t length) const {
  for (size_t offset = 0; bytes && offset + kBlockBytes <= length; offset += kBlockBytes) {
    uint32_t left = ReadLittleEndian(bytes + offset);
    uint32_t right = ReadLittleEndian(bytes + offset + 4);
    EncryptBlock(&left, &right);
    WriteLittleEndian(left, bytes + offset);
    WriteLittleEndian(right, bytes + offset + 4);
  }
}

void Blowfish::DecryptBuffer(uint8_t* bytes, size_t length) const {
  for (size_t offset = 0; bytes && offset + kBlockBytes <= length; offset += kBlockBytes) {
    uint32_t left = ReadLittleEndian(bytes + offset);
    uint32_t right = ReadLittleEndian(bytes + offset + 4);
    DecryptBlock(&left, &right);
    WriteLittleEndian(left, bytes + offset);
    WriteLittleEndian(right, bytes + offset + 4);
  }
}
