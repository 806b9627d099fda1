#pragma once

#include <cstdint>

// MD5 digests (RFC 1321) as text, used to fingerprint transfers and cached files. Stateless free
// function: any thread may call it.

// Size of the output buffer of Md5HexDigest: 32 hexadecimal digits and the NUL.
inline constexpr int kMd5HexSize = 33;

// Writes the MD5 digest of `length` bytes at `data` into `out` as 32 lower-case hexadecimal digits
// and a NUL. A null `data` gives the empty text; a null `out` does nothing.
void Md5HexDigest(const void* data, uint32_t length, char* out);
