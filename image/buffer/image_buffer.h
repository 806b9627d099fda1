#pragma once

#include <cstdint>

#include "core/text/pointers.h"
#include "image/buffer/image_buffer_store.h"
#include "image/buffer/plane_layout.h"
#include "image/buffer/row_iterator.h"
#include "image/format/image_format.h"
#include "image/image_result.h"

class LWaitInterface;
class SwscaleContextCache;

// A picture or video frame: a pixel-format record and the store that holds its pixels, owned by
// the buffer alone. A buffer starts empty (format -1, no store); AllocateLike, EnsureStore or an
// attachment of outside memory give it pixels; ReleaseStore or destruction frees them. A failed
// allocation always leaves the empty format without a store. A format without a store (after
// ReleaseStore, or a ReshapeLike that could not keep one) gets its memory from EnsureStore, which
// the writing plane getters call. No locks: one thread at a time, or under its owner's lock.
// Colours are 32-bit words 0xAARRGGBB.
class LImageBuffer {
 public:
  LImageBuffer() = default;
  LImageBuffer(const LImageBuffer&) = delete;
  LImageBuffer& operator=(const LImageBuffer&) = delete;

  const LImageFormat& GetFormat() const { return format_; }
  const LImageBufferStore* GetStore() const { return store_.Get(); }

  // A store and a valid format.
  bool IsValid() const { return store_ && format_.IsValid(); }

  // Bytes of all planes (plane_layout.h).
  uint64_t GetByteSize() const { return ImageByteSize(format_); }

  // Bytes of the planes with default strides rounded up to `alignment` (itself rounded up to a
  // power of two, 0 counting as 1): packed rows, and the chroma rows of formats 9 and 10.
  uint64_t GetAlignedByteSize(uint32_t alignment) const;

  // --- Allocation ---

  // Gives this buffer `source`'s format (every field) and memory for it. A zero `stride` takes the
  // source's row stride, or the default when that is 0 too; for formats 9 and 10 a zero chroma
  // stride takes the source's, else (width+1)/2. The store is kept when CanKeepStore allows it (its
  // old pixels stay), else replaced by a new owned store in storage mode 0. An invalid source, a
  // size above 4,294,967,295 bytes or a failed allocation leaves the empty format without a store.
  // Pixels are neither kept nor cleared.
  void AllocateLike(const LImageFormat& source,
                    uint64_t stride,
                    uint64_t uStride,
                    uint64_t vStride);
  void AllocateLikeDefault(const LImageFormat& source) { AllocateLike(source, 0, 0, 0); }

  // AllocateLike, then true when the buffer has a store and a valid format.
  [[nodiscard]] bool AllocateStore(const LImageFormat& format,
                                   uint64_t stride,
                                   uint64_t uStride,
                                   uint64_t vStride);

  // Whether the current store may serve `format` with the given strides: the store owns its memory,
  // the format is valid, the storage modes agree (mode 1 only for formats 9 and 10), the new main
  // plane is within [1/2, 1] of the current one, and the new chroma planes fit in the current ones
  // (together in mode 0, each in mode 1). Format 11's interleaved plane counts as chroma.
  bool CanKeepStore(const LImageFormat& format,
                    uint64_t stride,
                    uint64_t uStride,
                    uint64_t vStride) const;

  // Installs `store` (owned from now on), deleting the previous one unless it is the same object.
  void SetStore(LPtr<LImageBufferStore> store);
  // Deletes the store; the format is kept.
  void ReleaseStore() { store_.Reset(); }

  // Makes sure a valid format has pixel memory: without a store, or with a kind-10 store, a new
  // owned store for the default strides, filled with opaque magenta (0xFFFF00FF) when there was
  // none, cleared when a kind-10 store was replaced; storage mode 0. True when the buffer has
  // pixel memory; when the memory cannot be had, the buffer becomes empty and the answer is false.
  bool EnsureStore();

  // --- Planes and rows ---

  // The main plane for reading; null without memory.
  const uint8_t* GetPlane() const { return PlanePointer(ImagePlane::kMain); }
  // The planes for writing (EnsureStore first); null for an invalid buffer, without memory, or for
  // a plane the format does not have (U: formats 9, 10, 11; V: formats 9, 10).
  uint8_t* GetWritablePlane();
  uint8_t* GetUPlane();
  uint8_t* GetVPlane();
  // The first byte of each plane's last row; null without memory or rows.
  const uint8_t* GetLastRow() const { return LastRowPointer(ImagePlane::kMain); }
  const uint8_t* GetULastRow() const { return LastRowPointer(ImagePlane::kU); }
  const uint8_t* GetVLastRow() const { return LastRowPointer(ImagePlane::kV); }

  // Rows of a plane, each starting `offset` bytes into its row; all zero for an invalid buffer, a
  // buffer without memory, a missing plane or a zero stride.
  LConstRowIterator GetRows(uint64_t offset) const {
    return GetPlaneRows(ImagePlane::kMain, offset);
  }
  LConstRowIterator GetPlaneRows(ImagePlane plane, uint64_t offset) const;
  LRowIterator GetMainPlaneRows(uint64_t offset) { return WritableRows(ImagePlane::kMain, offset); }
  LRowIterator GetUPlaneRows(uint64_t offset) { return WritableRows(ImagePlane::kU, offset); }
  LRowIterator GetVPlaneRows(uint64_t offset) { return WritableRows(ImagePlane::kV, offset); }

  // --- Colour (image_buffer_fill.cpp) ---

  // Fills with `colour`. Packed formats: written with the format's pixel writer, or zeroed when the
  // colour is 0 or has no alpha to keep and black R, G, B; `progress` (may be null) is asked to
  // stop every max(500, height / 100) rows, and a stop leaves the rest unfilled (kCancelled). YUV
  // formats get the colour's Y, U and V (video range for 8, 9, 11; full range for 10) in the
  // buffer's matrix. kFailed
  // for an invalid buffer.
  [[nodiscard]] ImageResult Fill(LWaitInterface* progress, uint32_t colour);
  // Black: zero bytes for formats 0-7, Fill with 0 otherwise (YUV black is 16/128/128 or
  // 0/128/128).
  void Clear();
  // Makes every pixel opaque: formats 0 and 5 premultiply colour by alpha where alpha < 255; format
  // 3 turns transparent pixels into 0x8000. kFailed for an invalid buffer or format 7.
  [[nodiscard]] ImageResult FlattenAlpha();

  // --- Frame transfers (image_buffer_transfers.cpp) ---

  // Copies `source`'s pixels into this buffer; both must have a store and the same format id,
  // width and height (else false, nothing copied). True at once when both share a store. Equal
  // strides outside storage mode 1: one block copy. Otherwise row by row: packed formats the main
  // plane (and format 11 its interleaved plane) with the smaller stride per row; formats 9 and 10
  // width bytes of luma and (width+1)/2 of each chroma plane, refused when any stride is smaller.
  [[nodiscard]] bool CopyPixels(const LImageBuffer& source);
  // Makes this buffer an own copy of `source`: CopyPixels into the current store when the shape
  // matches and the store owns its memory in one block, else into a fresh one
  // (AllocateLikeDefault). False when the source has no store or the copy fails.
  [[nodiscard]] bool CopyFrom(const LImageBuffer& source);
  // Takes over `source`'s format and store when the store is transferable, else copies (CopyFrom).
  // The source ends empty either way. False when nothing could be taken or copied.
  bool MoveFrom(LImageBuffer& source);
  // The hand-over of frames between threads: this buffer and `source` exchange their formats and
  // stores, so `source` ends with this buffer's former picture. A store of `source` that is not
  // its own (outside memory) is first copied into an owned store of the same size and strides, so
  // this buffer always owns what it holds; when that copy fails this buffer ends empty.
  void MoveOrConvertFrom(LImageBuffer& source);
  // Gives this buffer `source`'s format without copying pixels: a store that owns its memory is
  // kept when it has the same shape and is big enough; otherwise AllocateStore keeps or replaces
  // it. An invalid source or a differing storage mode releases the store (the format is taken all
  // the same, and EnsureStore gives it memory later).
  void ReshapeLike(const LImageFormat& source);
  // Shows memory that `store` stands for (usually a decoder's picture, LOutsideImageBufferStore) as
  // this buffer's pixels without copying: `format` with `rowStride` and its plane geometry
  // recomputed (formats 9 and 10 keep the format's chroma strides, 0 meaning the chroma width),
  // storage mode 1 when the store holds a plane table, else 0. A store without memory (or none)
  // leaves the buffer empty.
  void AttachStore(const LImageFormat& format, LPtr<LImageBufferStore> store, uint64_t rowStride);
  // The same over three plane pointers {main, U, V} (storage mode 1); the chroma strides are used
  // for formats 9 and 10 only.
  void CopyFormatAndAttach(const LImageFormat& format,
                           uint8_t* const planes[3],
                           uint64_t rowStride,
                           uint64_t uStride,
                           uint64_t vStride);

  // --- Conversion (image/convert/) ---

  // Fills this buffer, which keeps its format, size and strides, with `source`'s picture in this
  // buffer's pixel format (RGB into YUV with this buffer's matrix, YUV into RGB with the source's;
  // YUV into YUV keeps the source's matrix, which this buffer takes): the converter of the pair
  // [source format][this format], or, for an empty cell, the source's converter into format 0
  // followed by format 0's into this format, through a temporary picture. The current format first
  // gets memory (AllocateLike with its own strides). False, with nothing converted, when the source
  // has no store or an invalid format, the sizes differ, this format is invalid, or no route exists
  // (7, 12 and 13 convert only to themselves; 11 only to 9).
  [[nodiscard]] bool ConvertFrom(const LImageBuffer& source);

  // This buffer becomes (1 - t) x first + t x second, byte by byte in single precision, truncated.
  // All three must have the same format id. Formats 0, 1 (every byte), 2 (field by field) and 9
  // (each plane) are blended as they are; any other format is converted to format 0 and this
  // buffer becomes format 0 of its size. kFailed for differing formats or sizes, t outside [0, 1],
  // an input that cannot be converted, or a plane whose stride is shorter than its row.
  [[nodiscard]] ImageResult Blend(const LImageBuffer& first, const LImageBuffer& second, float t);

  // --- Scaling (image/scale/) ---

  // Fills this buffer, which keeps its format, size and strides (memory is made when it has none),
  // with `source`'s whole picture scaled: packed formats (0-6) by nearest neighbour, YUV formats
  // (8-11) by swscale's bilinear filter with the context in `cache` (may be null). False when the
  // formats differ, either format is invalid, the source has no store or the scale fails.
  [[nodiscard]] bool ScaleFrom(const LImageBuffer& source, SwscaleContextCache* cache);
  // The same with swscale's bicubic filter for YUV formats; this buffer's memory is (re)made for
  // its format first.
  [[nodiscard]] bool ScaleFromBicubic(const LImageBuffer& source, SwscaleContextCache* cache);

  // Tags the buffer's YUV pixels with the matrix they were made with (image/format/yuv_matrix.h);
  // the YUV conversions and fills read it.
  void SetYuvMatrix(YuvMatrix matrix) { format_.yuvMatrix = matrix; }
  // For a YUV `source`: takes its resolved matrix, so that a copy of another size or shape (scaled,
  // cropped, repacked) still reads with the matrix its samples were made with.
  void KeepYuvMatrixOf(const LImageBuffer& source);

  // The empty format (id -1, all sizes, strides and resolutions 0, aspect 1/1) without a store.
  void MakeEmpty();

 private:
  // Pointers without EnsureStore: null without memory or for a missing plane.
  const uint8_t* PlanePointer(ImagePlane plane) const;
  const uint8_t* LastRowPointer(ImagePlane plane) const;
  LRowIterator WritableRows(ImagePlane plane, uint64_t offset);
  bool HasMemory() const { return store_ && store_->GetData() != nullptr; }

  LImageFormat format_;
  LPtr<LImageBufferStore> store_;
};
