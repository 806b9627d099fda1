// Frame transfers between LImageBuffers: copies, moves, reshaping, and attaching outside memory.
// Video sources hand their frames on with these.

#include "image/buffer/image_buffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// A block copy of this many bytes or more is refused (sizes are 32-bit where stores meet codecs).
constexpr uint64_t kMaxBlockCopyBytes = 0xFFFFFFFFu;

// Copies `rowBytes` of every row of one plane, until either plane's rows end.
void CopyRows(LRowIterator to, LConstRowIterator from, uint64_t rowBytes) {
  for (; to.HasRow() && from.HasRow(); to.Next(), from.Next())
    memcpy(to.current, from.current, rowBytes);
}

bool SameShape(const LImageFormat& a, const LImageFormat& b) {
  return a.formatId == b.formatId && a.width == b.width && a.height == b.height;
}

}  // namespace

bool LImageBuffer::CopyPixels(const LImageBuffer& source) {
  if (store_ && store_.Get() == source.store_.Get())
    return true;
  if (!HasMemory() || !source.HasMemory() || !SameShape(format_, source.format_))
    return false;
  const LImageFormat& from = source.format_;
  if (format_.storageMode != kStoragePlaneTable && from.storageMode != kStoragePlaneTable &&
      format_.rowStride == from.rowStride && format_.uStride == from.uStride &&
      format_.vStride == from.vStride) {
    const uint64_t size = source.GetByteSize();
    if (size < kMaxBlockCopyBytes)
      memcpy(store_->GetData(), source.store_->GetData(), size);
    return true;
  }
  if (!IsPlanarImageFormat(format_.formatId)) {
    CopyRows(GetMainPlaneRows(0), source.GetRows(0), std::min(format_.rowStride, from.rowStride));
    if (format_.formatId == kImageFormatNv12) {
      // The interleaved chroma plane: (height+1)/2 rows of the smaller plane stride.
      const uint64_t chromaStride = std::min(GetPlaneGeometry(format_, ImagePlane::kU).stride,
                                             GetPlaneGeometry(from, ImagePlane::kU).stride);
      CopyRows(GetUPlaneRows(0), source.GetPlaneRows(ImagePlane::kU, 0), chromaStride);
    }
    return true;
  }
  const uint64_t width = uint64_t(format_.width);
  const uint64_t chromaWidth = (width + 1) / 2;
  if (format_.rowStride < width || from.rowStride < width || format_.uStride < chromaWidth ||
      format_.vStride < chromaWidth || from.uStride < chromaWidth || from.vStride < chromaWidth)
    return false;
  CopyRows(GetMainPlaneRows(0), source.GetRows(0), width);
  CopyRows(GetUPlaneRows(0), source.GetPlaneRows(ImagePlane::kU, 0), chromaWidth);
  CopyRows(GetVPlaneRows(0), source.GetPlaneRows(ImagePlane::kV, 0), chromaWidth);
  return true;
}

bool LImageBuffer::CopyFrom(const LImageBuffer& source) {
  if (!source.store_)
    return false;
  if (store_.Get() == source.store_.Get())
    return true;
  // Outside memory (a decoder's picture) is never written: such a buffer gets a store of its own.
  if (!IsValid() || !SameShape(format_, source.format_) || !store_->IsTransferable() ||
      format_.storageMode == kStoragePlaneTable) {
    AllocateLikeDefault(source.format_);
    if (!IsValid())
      return false;
  }
  return CopyPixels(source);
}

bool LImageBuffer::MoveFrom(LImageBuffer& source) {
  if (&source == this)
    return IsValid();
  bool moved = false;
  if (source.IsValid() && source.store_->IsTransferable()) {
    format_ = source.format_;
    store_ = std::move(source.store_);
    moved = true;
  } else if (source.IsValid()) {
    moved = CopyFrom(source);
  }
  source.MakeEmpty();
  return moved;
}

void LImageBuffer::MoveOrConvertFrom(LImageBuffer& source) {
  if (&source == this)
    return;
  if (source.store_ && !source.store_->IsTransferable()) {
    LImageBuffer own;
    const bool copied = source.format_.IsValid() &&
                        own.AllocateStore(source.format_, source.format_.rowStride,
                                          source.format_.uStride, source.format_.vStride) &&
                        own.CopyPixels(source);
    if (!copied)
      own.MakeEmpty();
    source.format_ = own.format_;
    source.store_ = std::move(own.store_);
  }
  std::swap(format_, source.format_);
  std::swap(store_, source.store_);
}

void LImageBuffer::ReshapeLike(const LImageFormat& source) {
  const bool canKeep = source.IsValid() && format_.storageMode == source.storageMode;
  // As in CanKeepStore, only a store that owns its memory is kept for new pixels.
  if (canKeep && store_ && store_->IsTransferable() && SameShape(format_, source)) {
    const uint64_t have = GetByteSize() >= (uint64_t(1) << 32) ? 0 : GetByteSize();
    if (have >= ImageByteSize(source)) {
      format_ = source;
      return;
    }
  }
  // AllocateStore keeps a store that can take the new shape, else makes a fresh one (storage mode
  // 0, which a fresh block needs whatever the source's mode).
  if (canKeep && AllocateStore(source, source.rowStride, source.uStride, source.vStride))
    return;
  store_.Reset();
  format_ = source;
}

void LImageBuffer::AttachStore(const LImageFormat& format,
                               LPtr<LImageBufferStore> store,
                               uint64_t rowStride) {
  format_ = format;
  format_.rowStride = rowStride;
  format_.ComputePlaneStrides(rowStride, format.uStride, format.vStride);
  SetStore(std::move(store));
  if (!store_ || !store_->GetData()) {
    MakeEmpty();
    return;
  }
  format_.storageMode = store_->HoldsPlaneTable() ? kStoragePlaneTable : kStoragePlanesInBlock;
}

void LImageBuffer::CopyFormatAndAttach(const LImageFormat& format,
                                       uint8_t* const planes[3],
                                       uint64_t rowStride,
                                       uint64_t uStride,
                                       uint64_t vStride) {
  LImageFormat withChroma = format;
  const bool planar = IsPlanarImageFormat(format.formatId);
  withChroma.uStride = planar ? uStride : 0;
  withChroma.vStride = planar ? vStride : 0;
  AttachStore(
      withChroma,
      LPtr<LImageBufferStore>(new LOutsideImageBufferStore(planes[0], planes[1], planes[2])),
      rowStride);
}
