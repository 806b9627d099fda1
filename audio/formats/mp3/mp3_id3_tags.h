#pragma once

#include <cstdint>

// ID3 tags around MP3 data, which the reader skips: ID3v2 tags in front of the frames and an ID3v1
// tag in the last 128 bytes. Stateless; any thread.

inline constexpr int kId3v2HeaderBytes = 10;
inline constexpr int kId3v1TagBytes = 128;

// For the 10 header bytes of an ID3v2 tag ("ID3", version, flags, syncsafe size): true with the
// size of the tag body in `bodyBytes`, or false when the header does not qualify (version bytes
// 0xFF, or a size byte with its top bit set), which ends the skipping of tags.
[[nodiscard]] bool Id3v2BodyBytes(const uint8_t* header, int64_t* bodyBytes);

// True when `tail` (the last 128 bytes of a file) is an ID3v1 tag: it begins with "TAG".
bool IsId3v1Tag(const uint8_t* tail);
