/*
 * Keeps UTF-16 text in a single heap array with a 0 unit after the text. Copies go through Assign,
 * which gets its room from Reserve, the only place here that allocates. Moves hand the array over
 * and leave the source null and zero, so its destructor frees nothing.
 */
#include "core/text/wide_string.h"

#include <cstring>
#include <utility>

#include "core/memory/guarded_new.h"

namespace {

constexpr uint16_t kEmptyUnits[1] = {0};

}  // namespace

LWideString::LWideString(const LWideString& other) {
  Assign(other.data, other.length);
}

LWideString::LWideString(LWideString&& other) noexcept
    : data(std::exchange(other.data, nullptr)),
      length(std::exchange(other.length, 0)),
      capacity(std::exchange(other.capacity, 0)) {}

LWideString& LWideString::operator=(const LWideString& other) {
  if (this != &other)
    Assign(other.data, other.length);
  return *this;
}

LWideString& LWideString::operator=(LWideString&& other) noexcept {
  // Without this check a self-move would free the buffer and then keep the dangling pointer.
  if (this != &other) {
    delete[] data;
    data = std::exchange(other.data, nullptr);
    length = std::exchange(other.length, 0);
    capacity = std::exchange(other.capacity, 0);
  }
  return *this;
}

LWideString::~LWideString() {
  delete[] data;
}

bool LWideString::Reserve(uint64_t n) {
  if (capacity >= n)
    return true;
  uint16_t* grown = GuardedNewArray<uint16_t>(n);
  if (!grown)
    return false;
  if (length)
    memcpy(grown, data, length * sizeof(uint16_t));
  // The old units must be copied before the old array is freed; with no text yet, only this 0 unit
  // is written.
  grown[length] = 0;
  delete[] data;
  data = grown;
  capacity = n;
  return true;
}

// Room is needed for the 0 unit too: assigning 3 units to a new string reserves exactly 4, and a
// later text of 2 units reuses that buffer.
void LWideString::Assign(const uint16_t* units, uint64_t count) {
  if (!units)
    count = 0;
  // A refused copy leaves the text empty (a self-assignment moves within the buffer, which is large
  // enough already).
  if (!Reserve(count + 1)) {
    Empty();
    return;
  }
  length = 0;
  if (count)
    memmove(data, units, count * sizeof(uint16_t));
  length = count;
  data[length] = 0;
}

const uint16_t* LWideString::Units() const {
  return data ? data : kEmptyUnits;
}
