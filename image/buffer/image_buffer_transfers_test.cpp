#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/buffer/image_buffer.h"
#include "tests/support/image_buffers_for_testing.h"

namespace {

// Fills every byte of every plane row with a value that tells plane, row and column apart.
void Pattern(LImageBuffer& buffer, uint64_t rowBytes, uint64_t chromaBytes) {
  uint8_t seed = 1;
  for (LRowIterator rows = buffer.GetMainPlaneRows(0); rows.HasRow(); rows.Next(), seed += 7) {
    for (uint64_t i = 0; i < rowBytes; ++i)
      rows.current[i] = uint8_t(seed + i);
  }
  for (LRowIterator rows = buffer.GetUPlaneRows(0); rows.HasRow(); rows.Next(), seed += 11) {
    for (uint64_t i = 0; i < chromaBytes; ++i)
      rows.current[i] = uint8_t(seed * 3 + i);
  }
  for (LRowIterator rows = buffer.GetVPlaneRows(0); rows.HasRow(); rows.Next(), seed += 13) {
    for (uint64_t i = 0; i < chromaBytes; ++i)
      rows.current[i] = uint8_t(seed * 5 + i);
  }
}

// True when both buffers hold the same `rowBytes` / `chromaBytes` of every row of every plane.
bool SamePixels(const LImageBuffer& a,
                const LImageBuffer& b,
                uint64_t rowBytes,
                uint64_t chromaBytes) {
  for (ImagePlane plane : {ImagePlane::kMain, ImagePlane::kU, ImagePlane::kV}) {
    const uint64_t bytes = plane == ImagePlane::kMain ? rowBytes : chromaBytes;
    LConstRowIterator x = a.GetPlaneRows(plane, 0);
    LConstRowIterator y = b.GetPlaneRows(plane, 0);
    for (; x.HasRow() && y.HasRow(); x.Next(), y.Next()) {
      if (memcmp(x.current, y.current, bytes) != 0)
        return false;
    }
    if (x.HasRow() != y.HasRow())
      return false;
  }
  return true;
}

// A decoder's picture: planes in memory the test owns, with strides of their own.
struct OutsidePicture {
  std::vector<uint8_t> luma, chroma, chroma2;
  uint8_t* planes[3] = {};
};

TEST(ImageBufferTransfersTest, CopyPixelsAcrossStridesAndRefusesShortChromaStrides) {
  LImageBuffer a;
  LImageBuffer b;
  a.AllocateLike(LImageFormat::Make(kImageFormatYuv420, 5, 5), 8, 4, 4);
  b.AllocateLike(LImageFormat::Make(kImageFormatYuv420, 5, 5), 6, 3, 5);
  Pattern(a, 5, 3);
  ASSERT_TRUE(b.CopyPixels(a));
  EXPECT_TRUE(SamePixels(a, b, 5, 3));

  // Same strides: one block; then packed rows with the smaller stride.
  LImageBuffer c;
  c.AllocateLike(LImageFormat::Make(kImageFormatYuv420, 5, 5), 8, 4, 4);
  ASSERT_TRUE(c.CopyPixels(a));
  EXPECT_TRUE(SamePixels(a, c, 8, 4));
  LImageBuffer packedA;
  LImageBuffer packedB;
  packedA.AllocateLike(LImageFormat::Make(kImageFormatBgr24, 3, 4), 12, 0, 0);
  packedB.AllocateLike(LImageFormat::Make(kImageFormatBgr24, 3, 4), 9, 0, 0);
  Pattern(packedA, 9, 0);
  ASSERT_TRUE(packedB.CopyPixels(packedA));
  EXPECT_TRUE(SamePixels(packedA, packedB, 9, 0));

  // A chroma stride below (width+1)/2: refused, nothing copied.
  LImageBuffer narrow;
  narrow.AllocateLike(LImageFormat::Make(kImageFormatYuv420, 5, 5), 8, 2, 4);
  Pattern(narrow, 5, 2);
  LImageBuffer untouched;
  untouched.AllocateLike(LImageFormat::Make(kImageFormatYuv420, 5, 5), 8, 2, 4);
  Pattern(untouched, 5, 2);
  EXPECT_FALSE(a.CopyPixels(narrow));
  EXPECT_FALSE(narrow.CopyPixels(a));
  EXPECT_TRUE(SamePixels(narrow, untouched, 5, 2));

  // Different shapes, or no store.
  LImageBuffer other;
  other.AllocateLikeDefault(LImageFormat::Make(kImageFormatYuv420, 5, 4));
  EXPECT_FALSE(other.CopyPixels(a));
  LImageBuffer empty;
  EXPECT_FALSE(empty.CopyPixels(a));
  EXPECT_TRUE(a.CopyPixels(a));
}

TEST(ImageBufferTransfersTest, CopyFromAnAttachedNv12PictureKeepsLumaAndChroma) {
  constexpr int kWidth = 6;
  constexpr int kHeight = 5;
  constexpr uint64_t kStride = 16;  // a decoder's padded line size
  OutsidePicture picture;
  picture.luma.resize(kStride * kHeight);
  picture.chroma.resize(kStride * 3);
  for (size_t i = 0; i < picture.luma.size(); ++i)
    picture.luma[i] = uint8_t(i);
  for (size_t i = 0; i < picture.chroma.size(); ++i)
    picture.chroma[i] = uint8_t(200 - i);
  picture.planes[0] = picture.luma.data();
  picture.planes[1] = picture.chroma.data();

  LImageBuffer frame;
  frame.CopyFormatAndAttach(LImageFormat::Make(kImageFormatNv12, kWidth, kHeight), picture.planes,
                            kStride, 7, 7);
  ASSERT_TRUE(frame.IsValid());
  EXPECT_EQ(frame.GetFormat().storageMode, kStoragePlaneTable);
  EXPECT_EQ(frame.GetFormat().uStride, 0u);  // chroma strides are for formats 9 and 10 only
  EXPECT_FALSE(frame.GetStore()->IsTransferable());

  LImageBuffer own;
  own.AllocateLike(LImageFormat::Make(kImageFormatNv12, kWidth, kHeight), 8, 0, 0);
  ASSERT_TRUE(own.CopyFrom(frame));
  EXPECT_EQ(own.GetFormat().storageMode, kStoragePlanesInBlock);
  EXPECT_TRUE(own.GetStore()->IsTransferable());
  EXPECT_TRUE(SamePixels(own, frame, kWidth, kWidth));
  EXPECT_EQ(own.GetUPlane()[1], 199);
  EXPECT_EQ(own.GetULastRow()[0], uint8_t(200 - 2 * kStride));  // third chroma row of the picture

  // Copying into a buffer over a decoder's picture writes into a store of its own instead.
  std::vector<uint8_t> decoderBytes(kStride * kHeight, 0x33);
  LImageBuffer attached;
  attached.AttachStore(LImageFormat::Make(kImageFormatBgra32, 4, kHeight),
                       LPtr<LImageBufferStore>(
                           new LOutsideImageBufferStore(decoderBytes.data(), decoderBytes.size())),
                       kStride);
  ASSERT_TRUE(attached.IsValid());
  LImageBuffer source;
  source.AllocateLike(LImageFormat::Make(kImageFormatBgra32, 4, kHeight), kStride, 0, 0);
  memset(source.GetWritablePlane(), 0x44, source.GetByteSize());
  ASSERT_TRUE(attached.CopyFrom(source));
  EXPECT_TRUE(attached.GetStore()->IsTransferable());
  EXPECT_EQ(decoderBytes[0], 0x33);
  EXPECT_EQ(attached.GetPlane()[0], 0x44);

  LImageBuffer empty;
  EXPECT_FALSE(own.CopyFrom(empty));
}

TEST(ImageBufferTransfersTest, MoveFromHandsOwnedStoresOverAndCopiesAttachedOnes) {
  LImageBuffer owned;
  owned.AllocateLikeDefault(LImageFormat::Make(kImageFormatRgb24, 3, 3));
  memset(owned.GetWritablePlane(), 0x5C, owned.GetByteSize());
  const LImageBufferStore* store = owned.GetStore();
  LImageBuffer destination;
  destination.AllocateLikeDefault(LImageFormat::Make(kImageFormatBgra32, 9, 9));
  ASSERT_TRUE(destination.MoveFrom(owned));
  EXPECT_EQ(destination.GetStore(), store);
  EXPECT_EQ(destination.GetFormat().formatId, kImageFormatRgb24);
  EXPECT_EQ(owned.GetFormat(), LImageFormat());
  EXPECT_EQ(owned.GetStore(), nullptr);

  OutsidePicture picture;
  picture.luma.assign(8 * 4, 10);
  picture.chroma.assign(4 * 2, 20);
  picture.chroma2.assign(4 * 2, 30);
  picture.planes[0] = picture.luma.data();
  picture.planes[1] = picture.chroma.data();
  picture.planes[2] = picture.chroma2.data();
  LImageBuffer decoded;
  decoded.CopyFormatAndAttach(LImageFormat::Make(kImageFormatYuv420, 6, 4), picture.planes, 8, 4,
                              4);
  ASSERT_TRUE(decoded.IsValid());
  LImageBuffer kept;
  ASSERT_TRUE(kept.MoveFrom(decoded));
  EXPECT_FALSE(decoded.IsValid());
  EXPECT_EQ(decoded.GetFormat().formatId, kImageFormatNone);
  ASSERT_TRUE(kept.IsValid());
  EXPECT_TRUE(kept.GetStore()->IsTransferable());
  EXPECT_EQ(kept.GetFormat().storageMode, kStoragePlanesInBlock);
  picture.luma.assign(picture.luma.size(), 0);  // the decoder reuses its memory
  EXPECT_EQ(kept.GetPlane()[0], 10);
  EXPECT_EQ(kept.GetVLastRow()[2], 30);

  LImageBuffer nothing;
  EXPECT_FALSE(kept.MoveFrom(nothing));
}

TEST(ImageBufferTransfersTest, ReshapeLikeKeepsAStoreThatIsLargeEnough) {
  LImageBuffer buffer;
  bool deleted = false;
  tarvel::test::AllocateWatched(&buffer, LImageFormat::Make(kImageFormatBgra32, 8, 8), &deleted);
  buffer.ReshapeLike(LImageFormat::Make(kImageFormatBgra32, 8, 8));
  EXPECT_FALSE(deleted);
  buffer.ReshapeLike(
      LImageFormat::Make(kImageFormatBgra32, 8, 5));  // within half to whole: reshaped in place
  EXPECT_FALSE(deleted);
  EXPECT_EQ(buffer.GetFormat().height, 5);
  buffer.ReshapeLike(LImageFormat::Make(kImageFormatBgra32, 16, 16));  // too small: a new one
  EXPECT_TRUE(deleted);
  EXPECT_NE(buffer.GetStore(), nullptr);
  EXPECT_GE(buffer.GetStore()->GetSize(), 64u * 16);
  EXPECT_TRUE(buffer.IsValid());

  // A view of a decoder's picture is not kept for new pixels, even of the same shape.
  std::vector<uint8_t> decoderBytes(64 * 16);
  buffer.AttachStore(LImageFormat::Make(kImageFormatBgra32, 16, 16),
                     LPtr<LImageBufferStore>(
                         new LOutsideImageBufferStore(decoderBytes.data(), decoderBytes.size())),
                     64);
  buffer.ReshapeLike(LImageFormat::Make(kImageFormatBgra32, 16, 16));
  ASSERT_TRUE(buffer.IsValid());
  EXPECT_TRUE(buffer.GetStore()->IsTransferable());

  // A differing storage mode releases the store; the format is taken all the same.
  LImageFormat table = LImageFormat::Make(kImageFormatYuv420, 4, 4);
  table.storageMode = kStoragePlaneTable;
  buffer.ReshapeLike(table);
  EXPECT_EQ(buffer.GetStore(), nullptr);
  EXPECT_EQ(buffer.GetFormat(), table);
  buffer.ReshapeLike(LImageFormat());
  EXPECT_EQ(buffer.GetStore(), nullptr);
}

TEST(ImageBufferTransfersTest, AttachingWithoutMemoryLeavesTheBufferEmpty) {
  LImageBuffer buffer;
  buffer.AllocateLikeDefault(LImageFormat::Make(kImageFormatBgra32, 2, 2));
  buffer.AttachStore(LImageFormat::Make(kImageFormatBgra32, 2, 2),
                     LPtr<LImageBufferStore>(new LOutsideImageBufferStore(nullptr, 0)), 8);
  EXPECT_EQ(buffer.GetFormat(), LImageFormat());
  EXPECT_EQ(buffer.GetStore(), nullptr);
  uint8_t* noPlanes[3] = {nullptr, nullptr, nullptr};
  buffer.CopyFormatAndAttach(LImageFormat::Make(kImageFormatYuv420, 2, 2), noPlanes, 2, 1, 1);
  EXPECT_FALSE(buffer.IsValid());
  EXPECT_EQ(buffer.GetFormat(), LImageFormat());
}

}  // namespace

namespace {

TEST(ImageBufferTransfersTest, MoveOrConvertFromExchangesAndOwnsWhatItReceives) {
  LImageBuffer receiver;
  receiver.AllocateLikeDefault(LImageFormat::Make(kImageFormatRgb24, 2, 2));
  memset(receiver.GetWritablePlane(), 0x11, receiver.GetByteSize());
  const LImageBufferStore* formerStore = receiver.GetStore();

  // An owned frame changes places without a copy.
  LImageBuffer owned;
  owned.AllocateLikeDefault(LImageFormat::Make(kImageFormatBgra32, 4, 3));
  memset(owned.GetWritablePlane(), 0x22, owned.GetByteSize());
  const LImageBufferStore* ownedStore = owned.GetStore();
  receiver.MoveOrConvertFrom(owned);
  EXPECT_EQ(receiver.GetStore(), ownedStore);
  EXPECT_EQ(receiver.GetFormat().formatId, kImageFormatBgra32);
  EXPECT_EQ(owned.GetStore(), formerStore);
  EXPECT_EQ(owned.GetFormat().formatId, kImageFormatRgb24);

  // A frame over a decoder's memory arrives as the receiver's own copy, with the same strides.
  constexpr uint64_t kStride = 32;
  std::vector<uint8_t> decoderBytes(kStride * 3, 0x33);
  LImageBuffer attached;
  attached.AttachStore(LImageFormat::Make(kImageFormatBgra32, 4, 3),
                       LPtr<LImageBufferStore>(
                           new LOutsideImageBufferStore(decoderBytes.data(), decoderBytes.size())),
                       kStride);
  ASSERT_TRUE(attached.IsValid());
  const LImageBufferStore* previous = receiver.GetStore();
  receiver.MoveOrConvertFrom(attached);
  ASSERT_TRUE(receiver.IsValid());
  EXPECT_TRUE(receiver.GetStore()->IsTransferable());
  EXPECT_NE(receiver.GetPlane(), decoderBytes.data());
  EXPECT_EQ(receiver.GetFormat().rowStride, kStride);
  EXPECT_EQ(receiver.GetPlane()[kStride * 2 + 15], 0x33);
  EXPECT_EQ(attached.GetStore(), previous);
  decoderBytes.assign(decoderBytes.size(), 0);  // the decoder reuses its memory
  EXPECT_EQ(receiver.GetPlane()[0], 0x33);

  // An empty frame empties the receiver.
  LImageBuffer empty;
  receiver.MoveOrConvertFrom(empty);
  EXPECT_FALSE(receiver.IsValid());
  EXPECT_TRUE(empty.IsValid());
}

}  // namespace
