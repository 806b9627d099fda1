/*
 * Tests the type tables, the loading of files and the saving to memory against real files in a
 * temporary place. The pictures to load are made with the external `convert` command or written by
 * the tests themselves, so that command must be installed. A recording reporter keeps a text log,
 * from which Messages extracts what a user would have been told.
 */
#include "image/files/image_file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/memory/grow_buffer.h"
#include "image/files/image_file_types.h"
#include "tests/support/image_codecs_for_testing.h"
#include "tests/support/recording_wait_for_testing.h"

namespace {

using tarvel::test::ColoursOf;
using tarvel::test::MakeTestPicture;
using tarvel::test::Shell;
using tarvel::test::TempPath;

// The messages the reporter received, in order.
std::string Messages(const std::string& log) {
  // Log entries look like "message:text;". The 8 skips "message:", and each text gets a closing
  // '|', so "message:A;" becomes "A|" and a log without messages gives an empty string.
  std::string out;
  for (size_t at = log.find("message:"); at != std::string::npos;
       at = log.find("message:", at + 1)) {
    out += log.substr(at + 8, log.find(';', at) - at - 8) + "|";
  }
  return out;
}

TEST(ImageFileTypesTest, ExtensionsAndSaveKinds) {
  struct Case {
    const char* path;
    int32_t id;
  };
  // Besides plain names, the rows cover mixed case, backslashes, a dot that belongs to a
  // directory, a known extension that is not the last one, and a bare dot at the end.
  const Case cases[] = {
      {"a.bmp", 0},      {"/x/y/IMG.JPEG", 4},   {"photo.HeIc", 3}, {"c:\\dir\\pic.Nef", 22},
      {"scan.tiff", 29}, {"raw.sr2", 27},        {"w.wbmp", 30},    {"noext", -1},
      {"anim.gif", -1},  {"/dir.png/noext", -1}, {"x.png.bak", -1}, {"x.", -1},
  };
  for (const Case& c : cases) {
    // Starting from 99 shows that a failed lookup itself writes -1 and does not merely leave the
    // value alone.
    int32_t id = 99;
    EXPECT_EQ(ImageFileTypeFromExtension(c.path, &id), c.id >= 0) << c.path;
    EXPECT_EQ(id, c.id) << c.path;
  }
  // The index is the save kind. Kind 2 is GIF, which has no type, and the last entry checks kind
  // 14, the first one out of range.
  const int32_t kinds[] = {4, 0, -1, 6, 8, 9, 10, 11, 12, 13, 14, 28, 29, 30, -1};
  for (int32_t kind = 0; kind < 15; ++kind)
    EXPECT_EQ(ImageSaveKindToType(kind), kinds[kind]) << kind;
}

TEST(ImageFileIoTest, LoadingReportsEachFailureInItsOrder) {
  const std::string png = TempPath("Picture.PNG");
  // The "png:" prefix fixes the written format whatever the name, so the upper-case extension
  // tests only our own lookup.
  ASSERT_TRUE(Shell("convert -size 5x4 xc:'#336699' png:" + png));
  const std::string damaged = TempPath("damaged.png");
  // A correct PNG signature followed by junk: the file passes the existence, type and open steps
  // and fails in the decoder.
  tarvel::test::WriteFileText(damaged, "\x89PNG\r\n\x1a\nnot a picture");
  const std::string unknown = TempPath("picture.gif");
  tarvel::test::WriteFileText(unknown, "GIF87a");
  struct Case {
    std::string path;
    ImageResult result;
    const char* messages;
  };
  // The first row has both faults, a missing file and an unknown extension, and expects only the
  // message of the earlier check. The last row must leave no message at all.
  const Case cases[] = {
      {TempPath("missing.gif"), ImageResult::kFailed, "The file could not be found.|"},
      {unknown, ImageResult::kFailed, "The file type is not recognized.|"},
      {TempPath(""), ImageResult::kFailed, "The file type is not recognized.|"},
      {damaged, ImageResult::kFailed, "The image could not be loaded.|"},
      {png, ImageResult::kDone, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    RecordingWaitForTesting wait;
    LImageBuffer image;
    ImageLoadRequest request;
    snprintf(request.path, sizeof request.path, "%s", c.path.c_str());
    request.lockTimeoutMs = 100;
    request.destination = &image;
    EXPECT_EQ(LoadImageFile(&wait, &request), c.result);
    EXPECT_EQ(Messages(wait.log), c.messages) << wait.log;
  }
  LImageBuffer image;
  // The same file loads without a reporter, through the short form that returns the depth instead
  // of an ImageResult.
  EXPECT_EQ(LoadImageFileInto(nullptr, &image, png.c_str(), 100), 32u);
  EXPECT_EQ(image.GetFormat().width, 5);
  // The colour #336699 given to `convert`, with a fully opaque alpha byte in front.
  EXPECT_EQ(ColoursOf(image)[0], 0xFF336699u);
}

TEST(ImageFileIoTest, AnExclusiveLockLongerThanTheTimeOutKeepsTheFileClosed) {
  const std::string png = TempPath("locked.png");
  ASSERT_TRUE(Shell("convert -size 2x2 xc:red " + png));
  // flock locks belong to the open file: another open of the same file conflicts like another
  // process would.
  const int holder = open(png.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  RecordingWaitForTesting wait;
  LImageBuffer image;
  // The lock is held throughout, so the 60 ms run out and the load gives 0.
  EXPECT_EQ(LoadImageFileInto(&wait, &image, png.c_str(), 60), 0u);
  EXPECT_EQ(Messages(wait.log), "The file could not be opened.|");
  // Closing the holder drops its lock. The same call then succeeds, which shows that the lock
  // alone caused the failure.
  close(holder);
  EXPECT_EQ(LoadImageFileInto(&wait, &image, png.c_str(), 60), 32u);
}

TEST(ImageFileIoTest, TheStatusShowsALongNameShortened) {
  // The name has 55 characters, over the limit of 40. No such file is created, as the status is
  // set before the file is looked for.
  const std::string name = "a-very-long-picture-name-that-goes-on-and-on-and-on.bmp";
  RecordingWaitForTesting wait;
  LImageBuffer image;
  (void)LoadImageFileInto(&wait, &image, TempPath(name).c_str(), 10);
  // 40 bytes: the first 18, "..." and the last 19.
  EXPECT_EQ(
      wait.log.rfind("cancelled?;status0:Loading a-very-long-pictur...n-and-on-and-on.bmp;", 0), 0u)
      << wait.log;
}

TEST(ImageFileIoTest, SavingToMemoryByKind) {
  LImageBuffer picture;
  MakeTestPicture(&picture, 6, 3, true);
  LByteBlock block;
  // Kinds without a type leave the block as it was.
  for (int32_t kind : {14, 40, -1}) {
    EXPECT_EQ(SaveImageToMemory(picture, &block, kind, nullptr), 0xFFFFFFFFu) << kind;
    EXPECT_EQ(block.size, 0u);
  }
  // PNG (kind 4) reads back exactly, translucent pixels included.
  ASSERT_EQ(SaveImageToMemory(picture, &block, 4, nullptr), 0u);
  const std::string path = TempPath("saved.png");
  ASSERT_TRUE(tarvel::test::WriteFileBytes(
      path, std::vector<uint8_t>(block.data, block.data + block.size)));
  // Decoding into a fresh buffer makes the colour comparison cover the whole round trip through
  // the file.
  LImageBuffer back;
  ASSERT_EQ(LoadImageFileInto(nullptr, &back, path.c_str(), 100), 32u);
  EXPECT_EQ(ColoursOf(back), ColoursOf(picture));
  // An empty picture, and a type that cannot be written, fail without a message.
  RecordingWaitForTesting wait;
  GrowBuffer out(&block);
  LImageBuffer empty;
  // Type 8 is PNG, which has an encoder, so the empty picture alone causes this failure.
  EXPECT_EQ(EncodeImage(&wait, {&empty, 8, nullptr, &out}), ImageResult::kFailed);
  // DNG is a valid id without an encoder, while 31 on the next line is the first id past the
  // range.
  EXPECT_EQ(EncodeImage(&wait, {&picture, kImageTypeDng, nullptr, &out}), ImageResult::kFailed);
  EXPECT_EQ(EncodeImage(&wait, {&picture, 31, nullptr, &out}), ImageResult::kFailed);
  EXPECT_EQ(Messages(wait.log), "");
  // An encoder's failure is reported: BMP's depth choice 7 leaves a source it cannot write.
  LImageBuffer rgb;
  // A valid RGB picture gets past the argument checks, so the failure below comes from the encoder
  // and is reported.
  ASSERT_TRUE(rgb.AllocateStore(LImageFormat::Make(kImageFormatRgb24, 2, 2), 0, 0, 0));
  ImageSaveOptions options;
  options.bmpDepth = 7;
  EXPECT_EQ(EncodeImage(&wait, {&rgb, kImageTypeBmp, &options, &out}), ImageResult::kFailed);
  EXPECT_EQ(Messages(wait.log), "The image could not be saved|");
}

}  // namespace
