/*
 * Implements the two kinds of pixel memory: a block the store allocates, aligns and frees, and a
 * view of outside memory that it leaves alone.
 */
#include "image/buffer/image_buffer_store.h"

#include <cstdint>

#include "core/memory/alloc_guard.h"

namespace {

constexpr uint64_t kStoreAlignment = 64;

}  // namespace

LOwnedImageBufferStore::LOwnedImageBufferStore(uint64_t n)
    : LImageBufferStore(kKindOwned, nullptr, n) {
  // The upper bound keeps n + 64 from wrapping round to a tiny block.
  if (n == 0 || n > UINT64_MAX - kStoreAlignment) {
    size_ = 0;
    return;
  }
  rawBlock_ = AllocBytes(n + kStoreAlignment);
  if (!rawBlock_) {
    size_ = 0;
    return;
  }
  const uintptr_t address = reinterpret_cast<uintptr_t>(rawBlock_);
  // Rounds up to a multiple of 64: 0x1010 becomes 0x1040, a shift of 48. The shift is at most 63,
  // so n bytes still fit.
  const uintptr_t aligned = (address + kStoreAlignment - 1) & ~uintptr_t(kStoreAlignment - 1);
  data_ = rawBlock_ + (aligned - address);
}

LOwnedImageBufferStore::~LOwnedImageBufferStore() {
  // Frees the block as allocated, since `data_` may point past its start.
  delete[] rawBlock_;
}

bool LOwnedImageBufferStore::CanReuse(uint32_t kind, uint64_t n) const {
  return kind == kKindOwned && n <= size_ && size_ / 2 <= n;
}

LOutsideImageBufferStore::LOutsideImageBufferStore(uint8_t* data, uint64_t size)
    : LImageBufferStore(kKindOutside, data, size) {}

LOutsideImageBufferStore::LOutsideImageBufferStore(uint8_t* main, uint8_t* u, uint8_t* v)
    : LImageBufferStore(kKindOutside, nullptr, 0) {
  holdsPlaneTable_ = true;
  planes_[0] = main;
  planes_[1] = u;
  planes_[2] = v;
  if (main) {
    // The data points into this object, so it is valid only while the store lives.
    data_ = reinterpret_cast<uint8_t*>(planes_);
    size_ = sizeof planes_;
  }
}

bool LOutsideImageBufferStore::CanReuse(uint32_t kind, uint64_t n) const {
  return kind == kKindOutside && reinterpret_cast<uint64_t>(data_) == n;
}
