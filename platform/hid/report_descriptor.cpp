/*
 * Walks a HID report descriptor item by item, carrying the latest usage page and the first usage
 * until a collection item ends the walk, and writes the outputs only then, so they stay untouched
 * when the result is false.
 */
#include "platform/hid/report_descriptor.h"

namespace hid {
namespace {

// Item types and tags of the short items that name a usage.
constexpr uint8_t kTypeMain = 0, kTypeGlobal = 1, kTypeLocal = 2;
constexpr uint8_t kTagCollection = 0x0A, kTagUsagePage = 0x00, kTagUsage = 0x00;
constexpr uint8_t kLongItemPrefix = 0xFE;

}  // namespace

bool ParsePrimaryUsage(const uint8_t* bytes, size_t length, uint16_t* usagePage, uint16_t* usage) {
  uint32_t page = 0;
  uint32_t firstUsage = 0;
  bool haveUsage = false;
  size_t at = 0;
  while (at < length) {
    const uint8_t prefix = bytes[at++];
    if (prefix == kLongItemPrefix) {
      // at never exceeds length, so the subtraction cannot wrap. The two bytes are the long item's
      // data size and its tag.
      if (length - at < 2)
        return false;
      const size_t size = bytes[at];
      at += 2;
      if (length - at < size)
        return false;
      at += size;
      continue;
    }
    // Size code 3 means four bytes. The bytes 05 01 make a global item of size 1, type 1 and tag
    // 0, so page becomes 1.
    const size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
    if (length - at < size)
      return false;
    uint32_t value = 0;
    for (size_t i = 0; i < size; ++i)
      value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    at += size;
    const uint8_t type = (prefix >> 2) & 3;
    const uint8_t tag = prefix >> 4;
    if (type == kTypeGlobal && tag == kTagUsagePage) {
      page = value;
    } else if (type == kTypeLocal && tag == kTagUsage && !haveUsage) {
      // A four-byte usage carries its own page in the high half.
      firstUsage = value;
      haveUsage = true;
      if (size == 4)
        page = value >> 16;
    } else if (type == kTypeMain && tag == kTagCollection) {
      *usagePage = static_cast<uint16_t>(page);
      *usage = static_cast<uint16_t>(firstUsage);
      return true;
    }
  }
  return false;
}

}  // namespace hid
