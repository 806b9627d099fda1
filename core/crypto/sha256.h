#pragma once

#include <cstddef>
#include <cstdint>

// SHA-256 (FIPS 180-4), fed in pieces, used for transfer checksums and to check downloaded code
// against pinned digests. A context belongs to its caller and is used by one thread at a time.

// Size of the output buffer of Sha256Hex: 64 hexadecimal digits and the NUL.
inline constexpr int kSha256HexSize = 65;
// Bytes of a digest.
inline constexpr size_t kSha256DigestBytes = 32;

// The running state of one digest. A fresh context holds the initial hash values and is ready for
// the first Sha256Update.
struct Sha256Context {
  uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  uint32_t byteCountLow = 0;
  uint32_t byteCountHigh = 0;  // overflows of byteCountLow
  uint8_t buffer[64] = {};
  uint64_t bufferUsed = 0;
  bool finished = false;
  bool corrupted = false;
};

// Adds `length` bytes. False when the context is finished or corrupted; a message that would
// reach 2^61 bytes (its bit length no longer fits 64 bits) corrupts the context and gives false.
[[nodiscard]] bool Sha256Update(Sha256Context* context, const void* data, uint32_t length);

// Pads the message (once) and finishes the context, then copies the eight state words to `out` as
// 32-bit words in host order. `outBytes` is the room at `out` in bytes; false when it is below 32
// or the context is corrupted.
[[nodiscard]] bool Sha256Final(Sha256Context* context, uint32_t* out, size_t outBytes);

// Update, final, and the digest as 64 lower-case hexadecimal digits and a NUL in `out`; the empty
// text when the context cannot give a digest.
void Sha256Hex(Sha256Context* context, const void* data, uint32_t length, char* out);

// The SHA-256 of the bytes of the file at `path` as 64 lower-case hexadecimal digits and a NUL in
// `out` (kSha256HexSize bytes); false (the empty text) when it cannot be read.
[[nodiscard]] bool Sha256HexOfFile(const char* path, char* out);

// The SHA-256 of the file's size (8 bytes, host order) and of its first and last `endBytes` bytes
// (the whole file when it holds no more than twice that): a fingerprint of a large file's content
// that costs two short reads instead of reading it all. False (the empty text) when it cannot be
// read.
[[nodiscard]] bool Sha256HexOfFileSizeAndEnds(const char* path, int64_t endBytes, char* out);
