/*
 * Checks the GIF writer, the stream splitter and the GIF encoder, largely through outside
 * programs: giftext, Pillow, ffprobe and ImageMagick's convert have to be installed. The writers
 * live in inner blocks, since the destructor is what completes or drops the file, and the path is
 * read after the block ends. Pictures are compared by their colours, exactly for the two-colour
 * bands and within a tolerance for the ramps.
 */
#include "video/source/gif_sequence_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory/grow_buffer.h"
#include "image/codecs/gif_encoder.h"
#include "tests/support/image_codecs_for_testing.h"

namespace {

using tarvel::test::ColoursOf;
using tarvel::test::MaxChannelDifference;
using tarvel::test::ReadFileText;
using tarvel::test::ReferenceColours;
using tarvel::test::ShellOutput;
using tarvel::test::TempPath;

// A picture of one colour per column band: few enough colours for an exact table.
void Bands(LImageBuffer* image, uint32_t first, uint32_t second) {
  ASSERT_TRUE(image->AllocateStore(LImageFormat::Make(kImageFormatBgra32, 12, 5), 0, 0, 0));
  const PixelWriteFunction write = GetPixelWriteFunction(kImageFormatBgra32);
  for (int32_t y = 0; y < 5; ++y) {
    for (int32_t x = 0; x < 12; ++x)
      write(image->GetWritablePlane() + y * image->GetFormat().rowStride + 4 * x,
            x < 6 ? first : second);
  }
}

TEST(GifSequenceWriterTest, TwoFramesLoopWithTheirDelays) {
  const std::string path = TempPath("two.gif");
  LImageBuffer a, b;
  Bands(&a, 0xFFFF0000, 0xFF00FF00);
  Bands(&b, 0xFF0000FF, 0xFFFFFF00);
  {
    GifSequenceWriter writer(3, path.c_str());
    ASSERT_FALSE(writer.HasError());
    ASSERT_TRUE(writer.WriteFrame(a, 0));
    // This time gives the first frame 4 hundredths; the second has no successor and gets the
    // closing 100.
    ASSERT_TRUE(writer.WriteFrame(b, 40));
  }
  const std::string giftext = ShellOutput("giftext " + path);
  ASSERT_FALSE(giftext.empty());
  // The newline keeps 4 from matching a longer number such as 40, and the order of the two finds
  // shows which frame has which delay.
  const size_t first = giftext.find("DelayTime: 4\n"), second = giftext.find("DelayTime: 100\n");
  EXPECT_NE(first, std::string::npos) << giftext;
  EXPECT_NE(second, std::string::npos) << giftext;
  EXPECT_LT(first, second);
  EXPECT_EQ(ShellOutput("/usr/bin/python3 -c \"from PIL import Image; "
                        "print(Image.open('" +
                        path + "').n_frames)\""),
            "2\n");
  EXPECT_EQ(ShellOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                        "stream=nb_read_frames -of csv=p=0 " +
                        path),
            "2\n");
  int w = 0, h = 0;
  EXPECT_EQ(ReferenceColours(path, &w, &h), ColoursOf(a));  // the first image, exact
  // The two pictures share no colour, so this holds only if the second frame's own table came
  // along.
  EXPECT_EQ(ReferenceColours(path, &w, &h, true, 1), ColoursOf(b));
}

TEST(GifSequenceWriterTest, WhatIsLeftAtThePath) {
  // No frame (an export that ended before its first): no new file, an existing one untouched.
  const std::string empty = TempPath("empty.gif");
  { GifSequenceWriter writer(0, empty.c_str()); }
  // Only the signature had gone into the temporary file, and with no frame written the destructor
  // abandons it.
  EXPECT_EQ(ReadFileText(empty), "<missing>");
  const std::string kept = TempPath("kept.gif");
  tarvel::test::WriteFileText(kept, "earlier export");
  {
    GifSequenceWriter writer(0, kept.c_str());
    EXPECT_FALSE(writer.HasError());
  }
  EXPECT_EQ(ReadFileText(kept), "earlier export");

  // A path that cannot be made: error 2, no frame taken, nothing written.
  const std::string nowhere = TempPath("no/such/folder/x.gif");
  {
    GifSequenceWriter writer(9, nowhere.c_str());
    // The constructor fails at its first step, and the error it sets is what makes WriteFrame
    // refuse the frame below.
    EXPECT_EQ(writer.GetError(), 2);
    LImageBuffer a;
    Bands(&a, 0xFF000000, 0xFFFFFFFF);
    EXPECT_FALSE(writer.WriteFrame(a, 0));
  }
  EXPECT_EQ(ReadFileText(nowhere), "<missing>");

  // A frame that cannot be encoded leaves an existing file as it was.
  const std::string existing = TempPath("existing.gif");
  tarvel::test::WriteFileText(existing, "earlier export");
  {
    GifSequenceWriter writer(0, existing.c_str());
    LImageBuffer good, invalid;
    Bands(&good, 0xFF000000, 0xFFFFFFFF);
    ASSERT_TRUE(writer.WriteFrame(good, 0));
    // This call first writes the held good frame to the temporary file and only then fails on the
    // picture without a store, so a partly written file is what gets dropped.
    EXPECT_FALSE(writer.WriteFrame(invalid, 40));
  }
  EXPECT_EQ(ReadFileText(existing), "earlier export");
}

TEST(GifEncoderTest, ManyColoursAreReducedCloseToThePicture) {
  LImageBuffer picture;
  tarvel::test::MakeTestPicture(&picture, 64, 48, false);  // ramps: about 3,000 colours
  LByteBlock block;
  GrowBuffer out(&block);
  ASSERT_EQ(EncodeGifImage(nullptr, {&picture, nullptr, &out}), ImageResult::kDone);
  const std::string path = TempPath("many.gif");
  ASSERT_TRUE(tarvel::test::WriteFileBytes(
      path, std::vector<uint8_t>(block.data, block.data + block.size)));
  // The encoder signs its stream differently from the animated file, whose GIF89a comes from the
  // writer's constructor.
  EXPECT_EQ(std::string(block.data, block.data + 6), "GIF87a");
  int w = 0, h = 0;
  // A GIF colour table holds at most 256 colours, so an exact match is out of reach; a channel may
  // be off by up to 24.
  EXPECT_LE(MaxChannelDifference(ReferenceColours(path, &w, &h), ColoursOf(picture)), 24);
  EXPECT_EQ(w, 64);
}

TEST(GifSequenceWriterTest, TheStreamWalkKeepsTheLastImageAndRefusesCutStreams) {
  // ImageMagick's two-frame GIF: extensions, a global table and local ones.
  const std::string path = TempPath("im.gif");
  // The word is echoed only when convert succeeds, so empty output means that the GIF was not
  // made.
  ASSERT_FALSE(
      ShellOutput("convert -size 4x4 xc:red -size 4x4 xc:blue -loop 0 " + path + " && echo ok")
          .empty());
  const std::vector<uint8_t> bytes = tarvel::test::ReadFileBytes(path);
  std::vector<uint8_t> screen, descriptor, colours, data;
  ASSERT_TRUE(SplitGifStream(bytes.data(), bytes.size(), &screen, &descriptor, &colours, &data));
  EXPECT_EQ(descriptor.size(), 10u);
  EXPECT_EQ(descriptor[0], 0x2C);
  // The data runs up to and including the zero length that ends the sub-blocks.
  EXPECT_EQ(data.back(), 0);
  // 5 is below the 13 bytes of signature and screen descriptor; the last cut removes more than the
  // one-byte trailer, so the walk runs out inside a block.
  for (uint64_t cut : {uint64_t{5}, uint64_t{20}, uint64_t(bytes.size() - 3)})
    EXPECT_FALSE(SplitGifStream(bytes.data(), cut, &screen, &descriptor, &colours, &data)) << cut;
}

}  // namespace
