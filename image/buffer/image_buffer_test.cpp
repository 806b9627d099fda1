/*
 * Checks how an image buffer sizes, allocates, keeps and replaces its memory, and where its planes
 * and rows lie within it. Most tests allocate from a format and then compare sizes, pointers or a
 * byte pattern with values worked out by hand. Whether a store was kept is seen through a flag
 * that reports its deletion, or through its pointer or kind. Two small store classes are also
 * tested directly, without a buffer around them.
 */
#include "image/buffer/image_buffer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/fake_memory_measures.h"
#include "tests/support/image_buffers_for_testing.h"

namespace {

using tarvel::test::AllocateWatched;

// A format-11 shape with the stride it must always be given.
LImageFormat Nv12(int32_t width, int32_t height, uint64_t stride) {
  LImageFormat format = LImageFormat::Make(kImageFormatNv12, width, height);
  // The chroma strides stay 0 because the interleaved plane is walked with the row stride.
  format.SetStrides(stride, 0, 0);
  return format;
}

TEST(ImageBufferTest, ByteSizes) {
  struct Case {
    LImageFormat format;
    uint64_t bytes;
  };
  // Chroma sizes round up, so 5 by 3 pixels have two chroma planes of 3 by 2 and 27 bytes in all,
  // and a single pixel still needs 3. Nine 4-bit pixels take 5 bytes, padded to a stride of 8,
  // which makes 24 for three rows.
  const Case cases[] = {
      {LImageFormat::Make(kImageFormatYuv420, 1, 1), 3},
      {LImageFormat::Make(kImageFormatYuv420, 5, 3), 15 + 2 * 2 * 3},
      {LImageFormat::Make(kImageFormatBgra32, 5, 2), 40},
      {LImageFormat::Make(kImageFormat4Bit, 9, 3), 24},
      // Format 11: luma over an even number of rows, then the interleaved plane of half as many.
      {Nv12(4, 3, 4), 4 * 4 + 4 * 2},
      {Nv12(4, 4, 8), 8 * 4 * 3 / 2},
      {LImageFormat::Make(kImageFormatBgra32, 5, 0), 0},
  };
  for (const Case& c : cases) {
    LImageBuffer buffer;
    buffer.AllocateLikeDefault(c.format);
    EXPECT_EQ(ImageByteSize(c.format), c.bytes) << "format " << c.format.formatId;
    // The size function is checked for the zero-height shape as well, but only a valid format is
    // expected to get memory.
    if (c.format.IsValid()) {
      ASSERT_TRUE(buffer.IsValid());
      EXPECT_EQ(buffer.GetByteSize(), c.bytes);
      EXPECT_GE(buffer.GetStore()->GetSize(), c.bytes);
    }
  }
}

TEST(ImageBufferTest, AlignedByteSize) {
  LImageBuffer buffer;
  buffer.AllocateLikeDefault(LImageFormat::Make(kImageFormatYuv420, 5, 3));
  // The luma stride 5 and the chroma stride 3 both become 16, which gives 48 + 64 = 112 bytes.
  EXPECT_EQ(buffer.GetAlignedByteSize(16), 16u * 3 + 2 * 16 * 2);
  EXPECT_EQ(buffer.GetAlignedByteSize(12), 16u * 3 + 2 * 16 * 2);  // rounded up to 16
  // An alignment of 0 leaves the strides at their plain widths, 15 + 12 = 27 bytes.
  EXPECT_EQ(buffer.GetAlignedByteSize(0), 5u * 3 + 2 * 3 * 2);
  buffer.AllocateLikeDefault(LImageFormat::Make(kImageFormat4Bit, 9, 2));
  EXPECT_EQ(buffer.GetAlignedByteSize(1), 8u * 2);  // whole bytes, then 4, as the default stride
  // The next power of two above 0x80000001 is 2^32, which a 32-bit value cannot hold. The expected
  // size then uses a stride of 0x0FFFFFFF for both rows.
  EXPECT_EQ(buffer.GetAlignedByteSize(0x80000001u), 0x0FFFFFFFu * 2);  // no power of two fits
}

TEST(ImageBufferTest, StoreIsAlignedTo64Bytes) {
  // Tries widths 1, 8, 15, 22, 29 and 36, so the alignment is seen for blocks of different sizes.
  for (int width = 1; width < 40; width += 7) {
    LImageBuffer buffer;
    buffer.AllocateLikeDefault(LImageFormat::Make(kImageFormatBgr24, width, 3));
    ASSERT_TRUE(buffer.IsValid());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.GetPlane()) % 64, 0u);
  }
}

TEST(ImageBufferTest, AllocateLikeKeepsTheStoreWithinHalfToWhole) {
  struct Case {
    int32_t height;
    bool kept;
  };
  // Format 0, width 4 (stride 16), first 100 rows: 1,600 bytes.
  const Case cases[] = {{100, true}, {50, true}, {49, false}, {101, false}, {75, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    LImageBuffer buffer;
    bool deleted = false;
    AllocateWatched(&buffer, LImageFormat::Make(kImageFormatBgra32, 4, 100), &deleted);
    ASSERT_TRUE(buffer.IsValid());
    // The pattern tells kept memory from new memory, as reallocation in place of reuse would not
    // carry it over.
    memset(buffer.GetWritablePlane(), 0x5A, buffer.GetByteSize());
    buffer.AllocateLikeDefault(LImageFormat::Make(kImageFormatBgra32, 4, c.height));
    ASSERT_TRUE(buffer.IsValid());
    EXPECT_EQ(buffer.GetFormat().height, c.height);
    EXPECT_EQ(deleted, !c.kept);
    if (c.kept) {
      EXPECT_EQ(buffer.GetPlane()[buffer.GetByteSize() - 1], 0x5A);  // old pixels stay
    } else {
      EXPECT_EQ(buffer.GetStore()->GetKind(), LImageBufferStore::kKindOwned);
      EXPECT_GE(buffer.GetStore()->GetSize(), buffer.GetByteSize());
    }
  }
}

TEST(ImageBufferTest, StoreIsNotKeptForAShapeWhoseChromaDoesNotFit) {
  LImageBuffer buffer;
  bool deleted = false;
  // 128 bytes, no chroma.
  AllocateWatched(&buffer, LImageFormat::Make(kImageFormatBgra32, 4, 8), &deleted);
  // The main plane alone would fit the old store exactly, so a check that forgot the chroma would
  // keep a block 64 bytes too short.
  const LImageFormat nv12 = Nv12(16, 8, 16);  // the same 128-byte main plane, and 64 of chroma
  EXPECT_FALSE(buffer.CanKeepStore(nv12, 16, 0, 0));
  buffer.AllocateLikeDefault(nv12);
  ASSERT_TRUE(buffer.IsValid());
  EXPECT_TRUE(deleted);
  EXPECT_GE(buffer.GetStore()->GetSize(), 192u);

  // Planar: the chroma planes together must fit as well.
  LImageBuffer planar;
  planar.AllocateLikeDefault(LImageFormat::Make(kImageFormatYuv420, 8, 8));
  // The store holds 64 + 2 * 16 = 96 bytes. Six rows need 48 + 2 * 12 = 72, which lies between
  // half and whole.
  EXPECT_TRUE(planar.CanKeepStore(LImageFormat::Make(kImageFormatYuv420, 8, 6), 0, 0, 0));
  // With chroma strides of 8 each chroma plane takes 32 bytes. Either one would fit behind the 64
  // of luma, but both together need 128.
  EXPECT_FALSE(planar.CanKeepStore(LImageFormat::Make(kImageFormatYuv420, 8, 8), 8, 8, 8));
}

TEST(ImageBufferTest, RefusedOrFailedAllocationLeavesTheEmptyFormat) {
  LImageBuffer buffer;
  // Starts with a valid image to show that a refused request drops the old format and store
  // instead of keeping them.
  buffer.AllocateLikeDefault(LImageFormat::Make(kImageFormatBgra32, 2, 2));
  LImageFormat huge = LImageFormat::Make(kImageFormatBgra32, 65536, 16385);  // 4 GiB + 256 KiB
  buffer.AllocateLikeDefault(huge);
  EXPECT_EQ(buffer.GetFormat(), LImageFormat());
  EXPECT_EQ(buffer.GetStore(), nullptr);

  {
    FakeMemoryMeasures measures(2000000);  // the guard refuses blocks above 1 MB
    // Asks for 1024 * 512 * 4 = 2,097,152 bytes, above the limit set by the faked measures.
    buffer.AllocateLikeDefault(LImageFormat::Make(kImageFormatBgra32, 1024, 512));
    EXPECT_EQ(buffer.GetFormat(), LImageFormat());
    EXPECT_EQ(buffer.GetStore(), nullptr);
    buffer.AllocateLikeDefault(LImageFormat());  // an invalid source empties too
    EXPECT_FALSE(buffer.IsValid());
  }
}

// A placeholder store of the kind that EnsureStore replaces.
class ReplaceableStore : public LImageBufferStore {
 public:
  // The base constructor only stores the address of `bytes_`, so it may be passed before that
  // member is initialised.
  ReplaceableStore() : LImageBufferStore(kKindReplaceable, bytes_, sizeof bytes_) {}
  bool CanReuse(uint32_t, uint64_t) const override { return false; }

 private:
  uint8_t bytes_[64] = {};
};

TEST(ImageBufferTest, EnsureStoreFillsNewMemoryWithMagentaAndClearsAReplacedPlaceholder) {
  LImageBuffer buffer;
  // Without a valid format there is no size to allocate, so the call reports failure.
  EXPECT_FALSE(buffer.EnsureStore());
  buffer.AttachStore(LImageFormat::Make(kImageFormatBgra32, 2, 2), LPtr<LImageBufferStore>(), 8);
  EXPECT_FALSE(buffer.IsValid());  // nothing attached: empty

  LImageBuffer magenta;
  magenta.AllocateLikeDefault(LImageFormat::Make(kImageFormatBgra32, 3, 2));
  // Releasing the store keeps the format, and from that EnsureStore can work out how much to
  // allocate.
  magenta.ReleaseStore();  // a format without memory
  EXPECT_EQ(magenta.GetFormat().width, 3);
  ASSERT_TRUE(magenta.EnsureStore());
  const uint8_t* row = magenta.GetPlane();
  EXPECT_EQ(row[0], 0xFF);  // B
  EXPECT_EQ(row[1], 0x00);  // G
  EXPECT_EQ(row[2], 0xFF);  // R
  EXPECT_EQ(row[3], 0xFF);  // A
  // Offset 4 * 2 + 2 is the red byte of the third pixel, so the fill is seen to reach the end of
  // the last row.
  EXPECT_EQ(magenta.GetLastRow()[4 * 2 + 2], 0xFF);

  LImageBuffer yuv;
  yuv.AllocateLikeDefault(LImageFormat::Make(kImageFormatYuv420, 4, 2));
  // The placeholder takes the place of the store just allocated, while the Yuv420 format stays.
  yuv.SetStore(LPtr<LImageBufferStore>(new ReplaceableStore()));
  ASSERT_EQ(yuv.GetStore()->GetKind(), LImageBufferStore::kKindReplaceable);
  ASSERT_TRUE(yuv.EnsureStore());
  EXPECT_EQ(yuv.GetStore()->GetKind(), LImageBufferStore::kKindOwned);
  EXPECT_EQ(yuv.GetPlane()[0], 16);  // cleared: black
  // Neutral chroma in the second column shows a real clear to black: zeroed memory would give 0
  // here.
  EXPECT_EQ(yuv.GetUPlane()[1], 128);
}

TEST(ImageBufferTest, PlanesAndRowIterators) {
  LImageBuffer buffer;
  LImageFormat format = LImageFormat::Make(kImageFormatYuv420, 5, 3);
  // Three different strides make a mix-up of planes visible. Luma takes 8 * 3 = 24 bytes, U 4 * 2
  // = 8 and V 6 * 2 = 12, 44 in all.
  buffer.AllocateLike(format, 8, 4, 6);
  ASSERT_TRUE(buffer.IsValid());
  const uint8_t* main = buffer.GetPlane();
  EXPECT_EQ(buffer.GetUPlane(), main + 8 * 3);
  EXPECT_EQ(buffer.GetVPlane(), main + 8 * 3 + 4 * 2);
  EXPECT_EQ(buffer.GetLastRow(), main + 8 * 2);
  EXPECT_EQ(buffer.GetULastRow(), main + 8 * 3 + 4);
  EXPECT_EQ(buffer.GetVLastRow(), main + 8 * 3 + 8 + 6);
  EXPECT_EQ(buffer.GetByteSize(), 8u * 3 + 4 * 2 + 6 * 2);

  int rows = 0;
  // The argument is a byte offset into the row: the walk starts at byte 2 and still advances by
  // the full stride.
  for (LConstRowIterator it = buffer.GetRows(2); it.HasRow(); it.Next(), ++rows)
    EXPECT_EQ(it.current, main + 2 + 8 * rows);
  EXPECT_EQ(rows, 3);
  rows = 0;
  for (LRowIterator it = buffer.GetVPlaneRows(0); it.HasRow(); it.Next())
    ++rows;
  // Three image rows have two chroma rows, as the odd row gets one of its own.
  EXPECT_EQ(rows, 2);

  // Packed formats have no chroma planes; buffers without memory have no rows.
  LImageBuffer packed;
  packed.AllocateLikeDefault(LImageFormat::Make(kImageFormatBgr24, 2, 2));
  EXPECT_EQ(packed.GetUPlane(), nullptr);
  EXPECT_FALSE(packed.GetUPlaneRows(0).HasRow());
  packed.ReleaseStore();
  const LConstRowIterator none = packed.GetRows(0);
  EXPECT_EQ(none.first, nullptr);
  EXPECT_EQ(none.stride, 0u);
  EXPECT_EQ(packed.GetLastRow(), nullptr);

  // Format 11: the interleaved plane after an even number of rows, walked with the row stride.
  LImageBuffer nv12;
  // The three luma rows are padded to four, so the chroma starts at byte 32 and its second row at
  // byte 40. There is no V plane because V shares the interleaved one.
  nv12.AllocateLikeDefault(Nv12(4, 3, 8));
  ASSERT_TRUE(nv12.IsValid());
  EXPECT_EQ(nv12.GetUPlane(), nv12.GetPlane() + 8 * 4);
  EXPECT_EQ(nv12.GetULastRow(), nv12.GetPlane() + 8 * 4 + 8);
  EXPECT_EQ(nv12.GetVPlane(), nullptr);
}

TEST(ImageBufferTest, SetStoreOfItsOwnStoreKeepsIt) {
  LImageBuffer buffer;
  buffer.AllocateLikeDefault(LImageFormat::Make(kImageFormatBgra32, 2, 2));
  LImageBufferStore* store = const_cast<LImageBufferStore*>(buffer.GetStore());
  // The new LPtr holds the very pointer the buffer already owns. SetStore has to notice this, or
  // it would delete the store and then keep a dangling pointer to it.
  buffer.SetStore(LPtr<LImageBufferStore>(store));
  EXPECT_EQ(buffer.GetStore(), store);
  EXPECT_TRUE(buffer.IsValid());
}

TEST(ImageBufferTest, StoreReuseRules) {
  LOwnedImageBufferStore owned(100);
  EXPECT_TRUE(owned.CanReuse(LImageBufferStore::kKindOwned, 100));
  // Half the size is still accepted; one byte less would waste more than half of the block.
  EXPECT_TRUE(owned.CanReuse(LImageBufferStore::kKindOwned, 50));
  EXPECT_FALSE(owned.CanReuse(LImageBufferStore::kKindOwned, 49));
  EXPECT_FALSE(owned.CanReuse(LImageBufferStore::kKindOwned, 101));
  EXPECT_FALSE(owned.CanReuse(LImageBufferStore::kKindOutside, 100));
  EXPECT_TRUE(owned.IsTransferable());

  uint8_t memory[16];
  LOutsideImageBufferStore outside(memory, sizeof memory);
  // For outside memory the second argument is an address, not a size, so the same number with the
  // owned kind must be refused.
  EXPECT_TRUE(
      outside.CanReuse(LImageBufferStore::kKindOutside, reinterpret_cast<uint64_t>(memory)));
  EXPECT_FALSE(outside.CanReuse(LImageBufferStore::kKindOwned, reinterpret_cast<uint64_t>(memory)));
  EXPECT_FALSE(outside.IsTransferable());
  EXPECT_EQ(LOwnedImageBufferStore(0).GetData(), nullptr);
}

}  // namespace
