#pragma once

#include <cstdint>

// The pixel memory of an image buffer. The buffer owns its store alone (LPtr) and deletes it when
// it is replaced or released. A store's data pointer is the first pixel byte, or, for a buffer in
// storage mode 1, a table of three plane pointers {main, U, V}.
//
// Kinds: 1, a block the store allocated itself (aligned to 64 bytes); 3, a view of memory that
// someone else owns (a decoder's picture), which it never frees; 10, a placeholder that
// LImageBuffer::EnsureStore replaces with memory of its own. Only stores that own their memory
// are transferable: such a store may pass from one buffer to another, while a frame over outside
// memory must be copied before it is kept. No locks: used by one thread at a time.
class LImageBufferStore {
 public:
  static constexpr uint32_t kKindOwned = 1;
  static constexpr uint32_t kKindOutside = 3;
  static constexpr uint32_t kKindReplaceable = 10;

  virtual ~LImageBufferStore() = default;
  LImageBufferStore(const LImageBufferStore&) = delete;
  LImageBufferStore& operator=(const LImageBufferStore&) = delete;

  // Whether this store can serve a request of `kind` with `n`: for an owned store a size in bytes
  // (n <= size and size / 2 <= n), for an outside store the address of the memory (equal to data).
  virtual bool CanReuse(uint32_t kind, uint64_t n) const = 0;

  uint8_t* GetData() const { return data_; }
  uint32_t GetKind() const { return kind_; }
  uint64_t GetSize() const { return size_; }
  bool IsTransferable() const { return kind_ == kKindOwned; }
  // True when the data is a table of three plane pointers (storage mode 1).
  bool HoldsPlaneTable() const { return holdsPlaneTable_; }

 protected:
  LImageBufferStore(uint32_t kind, uint8_t* data, uint64_t size)
      : data_(data), kind_(kind), size_(size) {}

  uint8_t* data_;
  uint32_t kind_;
  uint64_t size_;
  bool holdsPlaneTable_ = false;
};

// A store that allocates its own block: n + 64 bytes through the allocation guard, the data pointer
// rounded up to a multiple of 64. The data pointer is null for n = 0 or when the allocation was
// refused or failed.
class LOwnedImageBufferStore final : public LImageBufferStore {
 public:
  explicit LOwnedImageBufferStore(uint64_t n);
  ~LOwnedImageBufferStore() override;

  bool CanReuse(uint32_t kind, uint64_t n) const override;

 private:
  uint8_t* rawBlock_ = nullptr;
};

// A store over memory that the caller owns and keeps alive as long as the store: one block
// (storage mode 0) or three plane pointers (storage mode 1, the table kept in the store). Its data
// pointer is null when there is no memory (no block, or no main plane). Derived classes may hold a
// reference to the memory's owner (a decoder's frame) and drop it in their destructor.
class LOutsideImageBufferStore : public LImageBufferStore {
 public:
  // A view of one block of `size` bytes at `data` (null: no memory).
  LOutsideImageBufferStore(uint8_t* data, uint64_t size);
  // A plane table {main, u, v}; the store has no memory when `main` is null.
  LOutsideImageBufferStore(uint8_t* main, uint8_t* u, uint8_t* v);

  bool CanReuse(uint32_t kind, uint64_t n) const override;

 private:
  uint8_t* planes_[3] = {nullptr, nullptr, nullptr};
};
