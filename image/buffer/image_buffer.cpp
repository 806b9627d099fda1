/*
 * Keeps a picture's format record and its pixel store in step. Allocation settles the strides,
 * then decides whether the present store can serve the new format, and only then overwrites the
 * format or replaces the store. The writing getters go through EnsureStore, which creates missing
 * memory, while reading and row access work with what is there and answer null or zero. Plane
 * addresses come either from offsets into one block or from a table of pointers, depending on the
 * storage mode.
 */
#include "image/buffer/image_buffer.h"

#include <utility>

namespace {

// Sizes above this are refused: stores count their bytes in 32 bits where they meet the codecs.
constexpr uint64_t kMaxStoreBytes = 4294967295u;

// Aligned strides that do not fit in 32 bits become this.
constexpr uint64_t kOversizedAlignedStride = 0x10000000;
// An alignment that cannot be rounded up to a power of two in 32 bits becomes this.
constexpr uint64_t kOversizedAlignment = 0x0FFFFFFF;

// The strides AllocateLike uses: zero arguments take the source's, then the defaults.
void ResolveStrides(const LImageFormat& source,
                    uint64_t* stride,
                    uint64_t* uStride,
                    uint64_t* vStride) {
  // The caller's stride wins, then the source's, then the computed one. Other than planar formats
  // leave the chroma arguments untouched.
  if (*stride == 0)
    *stride = source.rowStride != 0 ? source.rowStride : source.ComputeMainStride();
  if (!IsPlanarImageFormat(source.formatId))
    return;
  // Rounds up, so a width of 5 has 3 chroma samples; widening first keeps the + 1 from
  // overflowing.
  const uint64_t chromaWidth = (uint64_t(source.width) + 1) / 2;
  if (*uStride == 0)
    *uStride = source.uStride != 0 ? source.uStride : chromaWidth;
  if (*vStride == 0)
    *vStride = source.vStride != 0 ? source.vStride : chromaWidth;
}

// Saturates, so a huge plane stays huge in size comparisons instead of wrapping to a small number.
uint64_t PlaneBytes(const LImageFormat& format, ImagePlane plane) {
  const PlaneGeometry geometry = GetPlaneGeometry(format, plane);
  return SaturatingMultiply(geometry.stride, geometry.rows);
}

}  // namespace

void LImageBuffer::MakeEmpty() {
  format_ = LImageFormat();
  store_.Reset();
}

uint64_t LImageBuffer::GetAlignedByteSize(uint32_t alignment) const {
  // Held in 64 bits so that the doubling ends for large alignments too: 24 gives 32, and
  // 0x80000001 gives 0x100000000, which is then replaced.
  uint64_t step = 1;
  while (step < alignment)
    step <<= 1;
  if (step > 0x80000000u)
    step = kOversizedAlignment;
  auto align = [step](uint64_t bytes) {
    const uint64_t rounded = RoundUpToMultiple(bytes, step);
    return rounded > 0xFFFFFFFFu ? kOversizedAlignedStride : rounded;
  };
  uint64_t size = SaturatingMultiply(align(format_.ComputeMainStride()), format_.height);
  if (IsPlanarImageFormat(format_.formatId)) {
    // A width of 101 has 51 chroma bytes per row, or 64 at an alignment of 32. A negative width
    // counts as 0.
    const uint64_t chromaStride = align((uint64_t(format_.width > 0 ? format_.width : 0) + 1) / 2);
    size += 2 * SaturatingMultiply(chromaStride, format_.ChromaRows());
  }
  return size;
}

void LImageBuffer::AllocateLike(const LImageFormat& source,
                                uint64_t stride,
                                uint64_t uStride,
                                uint64_t vStride) {
  if (!source.IsValid()) {
    MakeEmpty();
    return;
  }
  ResolveStrides(source, &stride, &uStride, &vStride);
  // Must be asked before format_ is overwritten, because it compares the new shape with the
  // current one.
  const bool keep = CanKeepStore(source, stride, uStride, vStride);
  const int32_t storageMode = format_.storageMode;
  format_ = source;
  format_.SetStrides(stride, uStride, vStride);
  if (keep) {
    format_.storageMode = storageMode;
    return;
  }
  // The old store goes before the new one is made, so the two are not held at the same time.
  store_.Reset();
  const uint64_t size = GetByteSize();
  if (size > kMaxStoreBytes) {
    MakeEmpty();
    return;
  }
  store_.Reset(new LOwnedImageBufferStore(size));
  format_.storageMode = kStoragePlanesInBlock;
  if (!HasMemory())
    MakeEmpty();
}

bool LImageBuffer::AllocateStore(const LImageFormat& format,
                                 uint64_t stride,
                                 uint64_t uStride,
                                 uint64_t vStride) {
  AllocateLike(format, stride, uStride, vStride);
  return IsValid();
}

bool LImageBuffer::CanKeepStore(const LImageFormat& format,
                                uint64_t stride,
                                uint64_t uStride,
                                uint64_t vStride) const {
  // Only memory the store owns is written anew: a view of a decoder's picture is never reused.
  if (!HasMemory() || !store_->IsTransferable() || !format_.IsValid())
    return false;
  LImageFormat wanted = format;
  wanted.SetStrides(stride, uStride, vStride);
  if (format_.storageMode != wanted.storageMode)
    return false;
  if (wanted.storageMode == kStoragePlaneTable && !IsPlanarImageFormat(wanted.formatId))
    return false;
  const uint64_t currentMain = MainPlaneBytes(format_);
  const uint64_t wantedMain = MainPlaneBytes(wanted);
  // A current plane of 1,000,000 bytes serves 500,000 to 1,000,000. Smaller pictures get a new
  // store rather than hold on to memory over twice their size.
  if (wantedMain > currentMain || wantedMain < currentMain / 2)
    return false;
  // In one block the chroma planes share their space, so their sum decides; with a plane table
  // each has to fit its own memory.
  if (wanted.storageMode == kStoragePlanesInBlock)
    return ChromaPlaneBytes(wanted) <= ChromaPlaneBytes(format_);
  return PlaneBytes(wanted, ImagePlane::kU) <= PlaneBytes(format_, ImagePlane::kU) &&
         PlaneBytes(wanted, ImagePlane::kV) <= PlaneBytes(format_, ImagePlane::kV);
}

void LImageBuffer::SetStore(LPtr<LImageBufferStore> store) {
  if (store.Get() == store_.Get()) {
    // Both pointers own the same object here; without the detach, the parameter would delete it on
    // return and leave store_ dangling.
    store.Detach();  // already ours
    return;
  }
  store_ = std::move(store);
}

bool LImageBuffer::EnsureStore() {
  const bool replaceable = store_ && store_->GetKind() == LImageBufferStore::kKindReplaceable;
  // An existing store of another kind is left alone, even one without memory, and the answer only
  // reports whether there are pixels.
  if (!format_.IsValid() || (store_ && !replaceable))
    return HasMemory();
  LImageFormat withDefaults = format_;
  withDefaults.ComputeStrides();
  withDefaults.storageMode = kStoragePlanesInBlock;
  const uint64_t size = ImageByteSize(withDefaults);
  LPtr<LImageBufferStore> store(new LOwnedImageBufferStore(size > kMaxStoreBytes ? 0 : size));
  if (!store->GetData()) {
    MakeEmpty();
    return false;
  }
  // Format and store are installed before the fill, which writes through them.
  format_ = withDefaults;
  store_ = std::move(store);
  if (replaceable)
    Clear();
  else
    (void)Fill(nullptr, 0xFFFF00FF);  // cannot stop without a progress object
  return true;
}

const uint8_t* LImageBuffer::PlanePointer(ImagePlane plane) const {
  if (!HasMemory() || !format_.IsValid())
    return nullptr;
  // A chroma plane the format lacks has no rows. The main plane is exempt from this test.
  if (plane != ImagePlane::kMain && GetPlaneGeometry(format_, plane).rows < 1)
    return nullptr;
  const uint8_t* data = store_->GetData();
  // Here the store's data is an array of plane pointers, indexed by the plane's enum value, and
  // not pixels.
  if (format_.storageMode == kStoragePlaneTable)
    return reinterpret_cast<uint8_t* const*>(data)[int(plane)];
  return data + PlaneOffset(format_, plane);
}

const uint8_t* LImageBuffer::LastRowPointer(ImagePlane plane) const {
  const uint8_t* first = PlanePointer(plane);
  const PlaneGeometry geometry = GetPlaneGeometry(format_, plane);
  if (!first || geometry.rows < 1)
    return nullptr;
  // With 480 rows of 640 bytes the last row starts at 479 x 640 = 306,560.
  return first + (geometry.rows - 1) * geometry.stride;
}

uint8_t* LImageBuffer::GetWritablePlane() {
  // May replace the store and reset the strides to their defaults, so pointers and strides read
  // earlier have to be fetched again.
  EnsureStore();
  return const_cast<uint8_t*>(PlanePointer(ImagePlane::kMain));
}

uint8_t* LImageBuffer::GetUPlane() {
  EnsureStore();
  return const_cast<uint8_t*>(PlanePointer(ImagePlane::kU));
}

uint8_t* LImageBuffer::GetVPlane() {
  EnsureStore();
  return const_cast<uint8_t*>(PlanePointer(ImagePlane::kV));
}

LConstRowIterator LImageBuffer::GetPlaneRows(ImagePlane plane, uint64_t offset) const {
  const uint8_t* first = PlanePointer(plane);
  const uint8_t* last = LastRowPointer(plane);
  const uint64_t stride = GetPlaneGeometry(format_, plane).stride;
  if (!first || !last || stride == 0)
    return {};
  // The offset shifts the first, last and current pointers alike, so stepping by the stride still
  // lands on last. It is not checked against the row's length.
  return {first + offset, last + offset, first + offset, stride};
}

// Does not call EnsureStore, unlike the plane getters: a buffer without memory yields a zero
// iterator, so memory has to be provided first.
LRowIterator LImageBuffer::WritableRows(ImagePlane plane, uint64_t offset) {
  const LConstRowIterator rows = GetPlaneRows(plane, offset);
  return {const_cast<uint8_t*>(rows.first), const_cast<uint8_t*>(rows.last),
          const_cast<uint8_t*>(rows.current), rows.stride};
}
