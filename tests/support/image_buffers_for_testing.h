#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "image/buffer/image_buffer.h"

// Image buffers for the image library's tests: allocation with padded strides, random plane
// bytes, and the bytes of a plane's rows gathered for comparison.
namespace tarvel::test {

// Gives `buffer` format `id` at `width` x `height`. With `alignment` above 1 every stride is
// rounded up to it (SetStrideAlignment), so rows end in padding. Format 11 gets a row stride of
// the width rounded up to even (its interleaved chroma rows are that long), then aligned.
inline bool AllocateForTesting(LImageBuffer& buffer,
                               int32_t id,
                               int32_t width,
                               int32_t height,
                               uint32_t alignment = 1) {
  LImageFormat format = LImageFormat::Make(id, width, height);
  if (id == kImageFormatNv12)
    format.rowStride = RoundUpToMultiple((uint64_t(width) + 1) & ~uint64_t(1), alignment);
  else if (alignment > 1)
    format.SetStrideAlignment(alignment);
  return buffer.AllocateStore(format, format.rowStride, format.uStride, format.vStride);
}

// Every byte of the buffer's store, padding included, from `random`.
inline void FillStoreRandom(LImageBuffer& buffer, std::mt19937& random) {
  uint8_t* data = buffer.GetWritablePlane();
  std::uniform_int_distribution<int> byte(0, 255);
  for (uint64_t i = 0; data && i < buffer.GetByteSize(); ++i)
    data[i] = uint8_t(byte(random));
}

// The whole store (storage mode 0), padding included.
inline std::vector<uint8_t> StoreBytes(const LImageBuffer& buffer) {
  const uint8_t* data = buffer.GetPlane();
  return data ? std::vector<uint8_t>(data, data + buffer.GetByteSize()) : std::vector<uint8_t>();
}

// The first `rowBytes` of every row of one plane, one row after another.
inline std::vector<uint8_t> PlaneRowBytes(const LImageBuffer& buffer,
                                          ImagePlane plane,
                                          uint64_t rowBytes) {
  std::vector<uint8_t> bytes;
  for (LConstRowIterator rows = buffer.GetPlaneRows(plane, 0); rows.HasRow(); rows.Next())
    bytes.insert(bytes.end(), rows.current, rows.current + rowBytes);
  return bytes;
}

// Writes `bytes` (rows of `rowBytes`, one after another) into the rows of one plane.
inline void SetPlaneRowBytes(LImageBuffer& buffer,
                             ImagePlane plane,
                             uint64_t rowBytes,
                             const std::vector<uint8_t>& bytes) {
  buffer.EnsureStore();
  LRowIterator rows = plane == ImagePlane::kMain ? buffer.GetMainPlaneRows(0)
                      : plane == ImagePlane::kU  ? buffer.GetUPlaneRows(0)
                                                 : buffer.GetVPlaneRows(0);
  for (uint64_t at = 0; rows.HasRow() && at + rowBytes <= bytes.size(); rows.Next(), at += rowBytes)
    std::copy(bytes.begin() + int64_t(at), bytes.begin() + int64_t(at + rowBytes), rows.current);
}

// A store of memory of its own that says when it is deleted: whether a buffer kept or replaced its
// store, which a comparison of addresses cannot tell once the old store is freed (the allocator may
// give its address to the new one).
class WatchedStore : public LImageBufferStore {
 public:
  WatchedStore(uint64_t size, bool* deleted)
      : LImageBufferStore(kKindOwned, new uint8_t[size], size), deleted_(deleted) {}
  ~WatchedStore() override {
    delete[] data_;
    *deleted_ = true;
  }
  bool CanReuse(uint32_t, uint64_t) const override { return false; }

 private:
  bool* deleted_;
};

// Gives `buffer` `format` on a watched store of the format's size; `deleted` is set when the buffer
// lets the store go.
inline void AllocateWatched(LImageBuffer* buffer, const LImageFormat& format, bool* deleted) {
  buffer->AllocateLikeDefault(format);
  *deleted = false;
  buffer->SetStore(LPtr<LImageBufferStore>(new WatchedStore(buffer->GetByteSize(), deleted)));
}

}  // namespace tarvel::test
