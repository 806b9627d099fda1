#pragma once

#include <cstdint>
#include <limits>
#include <memory>

// The time of a packet that has none.
inline constexpr int64_t kNoPacketTime = std::numeric_limits<int64_t>::min();

// Packet flag: the packet starts a key frame.
inline constexpr uint32_t kPacketKeyFrame = 1;

// One encoded packet, as a stream encoder hands it to a container writer. Times are in units of
// timeBaseNum/timeBaseDen seconds. `data` points at the bytes, which `ownedBuffer` holds when the
// encoder gave the packet its own copy; the buffer is freed once the packet is written.
struct EncodedPacket {
  int64_t presentationTime = kNoPacketTime;
  int64_t decodingTime = kNoPacketTime;
  int32_t timeBaseNum = 1;
  int32_t timeBaseDen = 1;
  uint32_t flags = 0;
  const uint8_t* data = nullptr;
  uint64_t size = 0;
  std::unique_ptr<uint8_t[]> ownedBuffer;
};
