// The file tests that decide whether FFmpeg is asked to open a file, over files made by ffmpeg and
// small hand-made ones.
#include "video/media/media_file_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::ReadFileBytes;
using tarvel::test::RunFfmpeg;
using tarvel::test::TempPath;
using tarvel::test::WriteFileBytes;
using tarvel::test::WriteFileText;

// A 64x48 AVI at 25 fps whose video stream header names the handler `tag` (ffmpeg refuses tags
// that do not fit the codec, so the header is patched).
std::string MakeAvi(const std::string& name, const std::string& tag) {
  const std::string path = TempPath(name);
  EXPECT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=0.2", "-c:v",
                         "mpeg4", "-vtag", "XVID", path}));
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  const std::string vids = "vids";
  // In the stream header the handler directly follows the type, so the four bytes after "vids" are
  // the ones ReadAviHeader reports.
  auto at = std::search(bytes.begin(), bytes.end(), vids.begin(), vids.end());
  EXPECT_NE(at, bytes.end());
  // EXPECT_NE records a failure but does not stop the function, so the copy needs its own guard
  // against writing past the end.
  if (at != bytes.end())
    std::copy_n(tag.begin(), 4, at + 4);
  EXPECT_TRUE(WriteFileBytes(path, bytes));
  return path;
}

TEST(ReadAviHeader, GivesFrameTimeSizeAndUpperCasedFourCc) {
  const std::string path = MakeAvi("clip.avi", "xViD");
  AviHeaderInfo info;
  ReadAviHeader(&info, path.c_str());
  // At 25 frames a second, one frame lasts 1000000 / 25 = 40000 microseconds.
  EXPECT_EQ(info.microsecondsPerFrame, 40000u);
  EXPECT_EQ(info.width, 64u);
  EXPECT_EQ(info.height, 48u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(info.fourCc), 4), "XVID");
}

TEST(ReadAviHeader, StopsAtTheFirstUnexpectedTag) {
  const std::string path = TempPath("notavi.avi");
  // The text holds zero bytes, so its length comes from sizeof, less the terminating zero. The
  // first 12 bytes can be read in full, which leaves the form type "WAVE" as the reason the walk
  // stops.
  const char bytes[] = "RIFF\x10\0\0\0WAVEfmt ";
  WriteFileBytes(path, std::vector<uint8_t>(bytes, bytes + sizeof bytes - 1));
  AviHeaderInfo info;
  ReadAviHeader(&info, path.c_str());
  EXPECT_EQ(info.microsecondsPerFrame, 0u);
  EXPECT_EQ(info.width, 0u);
  const uint8_t none[4] = {0xff, 0xff, 0xff, 0xff};
  EXPECT_EQ(memcmp(info.fourCc, none, 4), 0);
}

TEST(FfmpegCanOpenFile, RefusesByExtensionAndContent) {
  const std::string pointer = TempPath("link.ram");
  WriteFileText(pointer, "http://example.invalid/stream.rm\n");
  const std::string realMedia = TempPath("movie.RAM");
  // The upper-case extension and the capital 'R' cover both case-blind comparisons of the .ram
  // rule.
  WriteFileBytes(realMedia, {'.', 'R', 'M', 'F', 0, 0, 0, 0x12});
  const std::string shortRam = TempPath("short.ram");
  // These three bytes start like RealMedia, but the check needs four, so the short read decides.
  WriteFileBytes(shortRam, {'.', 'R', 'M'});
  const std::string any = TempPath("x.bin");
  WriteFileText(any, "data");

  // The .tif, .JP2, .wpp and .tiff paths name files that this test never creates: their answers
  // come from the extension. The two screen capture files differ only in the case of their tag,
  // which must not matter.
  struct Case {
    std::string path;
    bool expected;
  } cases[] = {
      {pointer, false},
      {realMedia, true},
      {shortRam, false},
      {TempPath("missing.ram"), false},
      {MakeAvi("screen.avi", "tscc"), false},
      {MakeAvi("screen2.avi", "TsCc"), false},
      {MakeAvi("other.avi", "DIVX"), true},
      {TempPath("a.tif"), false},
      {TempPath("a.JP2"), false},
      {TempPath("a.wpp"), false},
      {TempPath("a.tiff"), true},
      {any, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FfmpegCanOpenFile(c.path.c_str()), c.expected) << c.path;
}

// `avi` followed by one more RIFF piece of form type `form` and `size` (the size field).
std::string AppendRiffPiece(const std::string& avi,
                            const std::string& name,
                            const char* form,
                            uint32_t size) {
  std::vector<uint8_t> bytes = ReadFileBytes(avi);
  // The size is written low byte first, as LittleEndian32 reads it back.
  const uint8_t head[8] = {'R',
                           'I',
                           'F',
                           'F',
                           uint8_t(size),
                           uint8_t(size >> 8),
                           uint8_t(size >> 16),
                           uint8_t(size >> 24)};
  bytes.insert(bytes.end(), head, head + 8);
  bytes.insert(bytes.end(), form, form + 4);
  // The form type and these 16 zero bytes make 20 bytes, matching the size of 20 that the tests
  // pass.
  bytes.resize(bytes.size() + 16, 0);
  const std::string path = TempPath(name);
  EXPECT_TRUE(WriteFileBytes(path, bytes));
  return path;
}

// The walk finds the added piece only when the size in ffmpeg's own RIFF header leads exactly to
// the old end of the file, so these cases also test the step of 8 + size.
TEST(IsOpenDmlAvi, FindsAnAvixPieceAfterTheFirst) {
  const std::string plain = MakeAvi("plain.avi", "XVID");
  const std::string tooSmall = TempPath("small.avi");
  // A step of 8 + 4 = 12 would land exactly on the second header, so only the lower limit on the
  // size makes the answer false.
  WriteFileBytes(tooSmall, {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' ',
                            'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', 'X'});
  struct Case {
    std::string path;
    bool expected;
  } cases[] = {
      {plain, false},
      {AppendRiffPiece(plain, "open.avi", "AVIX", 20), true},
      {AppendRiffPiece(plain, "OPEN.AVI", "AVIX", 20), true},
      {AppendRiffPiece(plain, "open.mp4", "AVIX", 20), false},
      {AppendRiffPiece(plain, "other.avi", "AVI ", 20), false},
      // A size below 5 ends the walk before the AVIX piece behind it.
      {tooSmall, false},
      {TempPath("missing.avi"), false},
  };
  // The path is printed with a failure because the loop gives every case the same source line.
  for (const Case& c : cases)
    EXPECT_EQ(IsOpenDmlAvi(c.path.c_str()), c.expected) << c.path;
}

}  // namespace
