#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Input and output of our codec tools, which talk to the program over pipes: exact reads and
// writes that retry on EINTR, and messages framed by a 32-bit big-endian length.

// Reads exactly `size` bytes; false at the end of the input or on an error.
bool ReadExactly(int fd, void* out, size_t size);
// Writes all `size` bytes; false on an error.
bool WriteExactly(int fd, const void* data, size_t size);

enum class MessageRead { kMessage, kEnd, kError };
// Reads one framed message into `out`: kEnd when the input ends before a length, kError when the
// length is above `maxBytes` or the message is cut short.
MessageRead ReadFramedMessage(int fd, std::vector<uint8_t>* out, uint32_t maxBytes);
// Writes one framed message.
bool WriteFramedMessage(int fd, const void* data, uint32_t size);

// A float sample (full scale 1.0) as a rounded, saturated 16-bit sample.
int16_t FloatToInt16(float sample);
