/*
 * Computes SHA-256 digests of data that arrives in pieces and of files. Sha256Update counts the
 * bytes, completes a block already begun in the context's buffer, transforms further whole blocks
 * straight from the caller's memory and keeps the rest for the next call. Sha256Final pads once;
 * after that the context takes no more data but can still give its digest. The file functions
 * share HashFile, which feeds ranges of the file to one context and lets Sha256Hex finish it.
 */
#include "core/crypto/sha256.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint64_t kSha256BlockBytes = 64;
constexpr uint64_t kLengthFieldOffset = 56;  // where the bit length goes in the last block
// With the high word at most this, the byte count stays below 2^61, so the shift by 3 that turns
// it into bits still fits 64 bits.
constexpr uint32_t kMaxByteCountHigh = 0x1FFFFFFF;

// First 32 bits of the fractional parts of the cube roots of the first 64 primes.
constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// `n` must be 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit word.
uint32_t RotateRight(uint32_t x, int n) {
  return (x >> n) | (x << (32 - n));
}

// Folds one 64-byte block into `state`. The additions rely on unsigned arithmetic wrapping modulo
// 2^32.
void Sha256Transform(uint32_t state[8], const uint8_t* block) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i) {
    // Assembled byte by byte, so the value does not depend on the host's byte order and `block`
    // needs no alignment. The padded message "abc" starts with the word 0x61626380.
    w[i] = static_cast<uint32_t>(block[i * 4]) << 24 |
           static_cast<uint32_t>(block[i * 4 + 1]) << 16 |
           static_cast<uint32_t>(block[i * 4 + 2]) << 8 | static_cast<uint32_t>(block[i * 4 + 3]);
  }
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = RotateRight(w[i - 15], 7) ^ RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = RotateRight(w[i - 2], 17) ^ RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (int i = 0; i < 64; ++i) {
    const uint32_t sum1 = RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25);
    const uint32_t choose = (e & f) ^ (~e & g);
    const uint32_t t1 = h + sum1 + choose + kRoundConstants[i] + w[i];
    const uint32_t sum0 = RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22);
    const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    const uint32_t t2 = sum0 + majority;
    // The order matters: each variable is handed on before it is overwritten, and `e` needs the
    // old `d`.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // Added to the old state rather than replacing it, which chains this block to those before it.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

// Pads the buffered rest: 0x80, zeros, then the message length in bits, big-endian.
void Pad(Sha256Context* context) {
  const uint64_t bitLength =
      ((static_cast<uint64_t>(context->byteCountHigh) << 32) | context->byteCountLow) << 3;
  // There is room for this byte because Sha256Update never leaves a full buffer behind.
  context->buffer[context->bufferUsed++] = 0x80;
  // With 55 bytes buffered the 0x80 makes 56 and the length still fits this block. With 56 it
  // makes 57, so this block is completed with zeros and the length goes into an extra one.
  if (context->bufferUsed > kLengthFieldOffset) {
    memset(context->buffer + context->bufferUsed, 0, kSha256BlockBytes - context->bufferUsed);
    Sha256Transform(context->state, context->buffer);
    context->bufferUsed = 0;
  }
  memset(context->buffer + context->bufferUsed, 0, kLengthFieldOffset - context->bufferUsed);
  for (int i = 0; i < 8; ++i) {
    context->buffer[kLengthFieldOffset + i] = static_cast<uint8_t>(bitLength >> (56 - 8 * i));
  }
  Sha256Transform(context->state, context->buffer);
  context->bufferUsed = 0;
}

}  // namespace

bool Sha256Update(Sha256Context* context, const void* data, uint32_t length) {
  if (!context || context->finished || context->corrupted)
    return false;
  if (length == 0)
    return true;
  if (!data)
    return false;
  // Summed in 64 bits to expose the carry: 0xFFFFFFF0 + 16 gives 0x100000000, so the high word
  // grows by one and the low word becomes 0.
  const uint64_t newLow = static_cast<uint64_t>(context->byteCountLow) + length;
  if (newLow >> 32) {
    if (context->byteCountHigh >= kMaxByteCountHigh) {
      context->corrupted = true;
      return false;
    }
    ++context->byteCountHigh;
  }
  context->byteCountLow = static_cast<uint32_t>(newLow);

  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  uint64_t left = length;
  if (context->bufferUsed > 0) {
    const uint64_t take = std::min(left, kSha256BlockBytes - context->bufferUsed);
    memcpy(context->buffer + context->bufferUsed, bytes, take);
    context->bufferUsed += take;
    bytes += take;
    left -= take;
    // The piece ran out before the block was full, and all of it is already buffered.
    if (context->bufferUsed < kSha256BlockBytes)
      return true;
    Sha256Transform(context->state, context->buffer);
    context->bufferUsed = 0;
  }
  for (; left >= kSha256BlockBytes; left -= kSha256BlockBytes, bytes += kSha256BlockBytes) {
    Sha256Transform(context->state, bytes);
  }
  // Fewer than 64 bytes remain here, so they fit, and the buffer is never left full.
  memcpy(context->buffer, bytes, left);
  context->bufferUsed = left;
  return true;
}

// The arguments are checked before the padding, so a refused call leaves an unfinished context
// open for more data.
bool Sha256Final(Sha256Context* context, uint32_t* out, size_t outBytes) {
  if (!context || !out || outBytes < kSha256DigestBytes || context->corrupted)
    return false;
  if (!context->finished) {
    Pad(context);
    context->finished = true;
  }
  memcpy(out, context->state, kSha256DigestBytes);
  return true;
}

void Sha256Hex(Sha256Context* context, const void* data, uint32_t length, char* out) {
  if (!out)
    return;
  // Emptied first, so that either failure below leaves the empty text.
  out[0] = 0;
  uint32_t words[8];
  if (!Sha256Update(context, data, length))
    return;
  if (!Sha256Final(context, words, sizeof(words)))
    return;
  // The size 9 covers eight digits and a NUL; each next word overwrites that NUL, and the last one
  // stays at out[64].
  for (int i = 0; i < 8; ++i)
    snprintf(out + i * 8, 9, "%08x", words[i]);
}

namespace {

// Feeds the bytes of `fd` from `offset` on, `length` of them or up to the end of the file when
// `length` is negative.
bool HashFileRange(int fd, off_t offset, off_t length, Sha256Context* context) {
  char chunk[65536];
  while (length != 0) {
    const size_t want = length < 0 || length > off_t(sizeof chunk) ? sizeof chunk : size_t(length);
    // pread takes the position as an argument, so the ranges do not depend on the descriptor's own
    // file offset.
    const ssize_t got = pread(fd, chunk, want, offset);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return false;
    if (got == 0)
      return length < 0;  // a range cut short by the end of the file is not what was asked
    if (!Sha256Update(context, chunk, uint32_t(got)))
      return false;
    offset += got;
    // A negative length stays as it is, so that loop runs until the end of the file.
    if (length > 0)
      length -= got;
  }
  return true;
}

// A negative `endBytes` digests the whole file without its size in front; otherwise the size comes
// first.
bool HashFile(const char* path, int64_t endBytes, char* out) {
  out[0] = 0;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  Sha256Context context;
  bool ok;
  struct stat info {};
  if (endBytes < 0) {
    ok = HashFileRange(fd, 0, -1, &context);
  } else if (fstat(fd, &info) != 0) {
    ok = false;
  } else {
    const uint64_t size = uint64_t(info.st_size);
    ok = Sha256Update(&context, &size, sizeof size);
    // Avoids reading overlapping ends twice. With `endBytes` 1000, a 2000-byte file is read whole,
    // while one of 2001 bytes leaves out only the byte at offset 1000.
    if (ok && info.st_size <= 2 * endBytes)
      ok = HashFileRange(fd, 0, info.st_size, &context);
    else if (ok)
      ok = HashFileRange(fd, 0, endBytes, &context) &&
           HashFileRange(fd, info.st_size - endBytes, endBytes, &context);
  }
  close(fd);
  if (!ok)
    return false;
  // The empty update adds nothing; this call only finishes the context and writes the digits.
  Sha256Hex(&context, nullptr, 0, out);
  return out[0] != 0;
}

}  // namespace

bool Sha256HexOfFile(const char* path, char* out) {
  return HashFile(path, -1, out);
}

bool Sha256HexOfFileSizeAndEnds(const char* path, int64_t endBytes, char* out) {
  return HashFile(path, endBytes, out);
}
