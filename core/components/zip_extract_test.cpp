/*
 * Builds small zip archives, writes them to disk and checks what the unpacker accepts, what it
 * refuses and what it leaves in the target folder. The fixture tests take the whole path, from the
 * check of the archive's directory through the unzip tool to the final rename. The tests after
 * them call the entry check, the name check or the directory parser alone, so a failure there
 * points at one step.
 */
#include "core/components/zip_extract.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/components/zip_directory.h"
#include "core/components/zip_writer_for_testing.h"
#include "core/files/dir_iterator.h"
#include "tests/support/file_contents.h"
#include "tests/support/folder_entries.h"
#include "tests/support/temp_home.h"

using tarvel::test::FolderListing;

namespace {

using tarvel::test::ReadFileText;

using tarvel::test::TempPath;

// lstat reports a link itself, not the item it leads to. A missing item gives 0, which equals none
// of the expected modes.
mode_t Mode(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

// The names in `folder`, sorted, as one text.
class ZipExtractTest : public ::testing::Test {
 protected:
  // Only the paths are chosen here; the tests make the target folder themselves.
  void SetUp() override {
    target_ = TempPath("target");
    zip_ = TempPath("a.zip");
  }
  // Overwrites the archive of an earlier call, so one test can try several in turn. The write is
  // checked with EXPECT_TRUE because ASSERT_TRUE needs a function that returns void.
  bool Extract(const ZipWriterForTesting& writer) {
    EXPECT_TRUE(writer.WriteTo(zip_));
    return ExtractZipToFolder(zip_.c_str(), target_.c_str());
  }
  std::string target_;
  std::string zip_;
};

TEST_F(ZipExtractTest, UnpacksFilesFoldersAndInnerLinksWithSafeModes) {
  mkdir(target_.c_str(), 0700);
  // A file stands where the archive has a folder. rename cannot put a folder over a file, so the
  // old item has to be unlinked first.
  std::ofstream(target_ + "/item") << "old";  // replaced by the archive's item
  ZipWriterForTesting zip;
  zip.Add("item/", "", ZipWriterForTesting::kFolder | 0777);
  // One execute bit is enough for 0755, and without any the file gets 0644: 0777 ends as 0755 and
  // 0666 as 0644.
  zip.Add("item/tool", "#!/bin/sh\n", 0100777);
  zip.Add("item/data.txt", "data", 0100666);
  zip.Add("item/sub/", "", ZipWriterForTesting::kFolder);
  // Seen from item/sub this leads to item/data.txt, inside the temporary folder. It still resolves
  // after the move because item is renamed as a whole.
  zip.Add("item/sub/link", "../data.txt", ZipWriterForTesting::kLink);
  ASSERT_TRUE(Extract(zip));
  EXPECT_EQ("item;", FolderListing(target_));  // no temporary folder left behind
  EXPECT_EQ(S_IFDIR | 0755u, Mode(target_ + "/item"));
  EXPECT_EQ(S_IFREG | 0755u, Mode(target_ + "/item/tool"));
  EXPECT_EQ(S_IFREG | 0644u, Mode(target_ + "/item/data.txt"));
  // Only the type is compared, since the unpacker sets no mode on links.
  EXPECT_TRUE(S_ISLNK(Mode(target_ + "/item/sub/link")));
  EXPECT_EQ("data", ReadFileText(target_ + "/item/sub/link"));
}

// The bad names and the device are refused from the directory, before unzip runs. The three links
// pass that check and are refused only after unpacking, when their targets are resolved. For
// "../../outside" the first ".." leads from the temporary folder to the target folder and the
// second one above it.
TEST_F(ZipExtractTest, RefusesEntriesThatWouldLeaveTheFolder) {
  struct Case {
    const char* what;
    const char* name;
    const char* data;
    uint32_t mode;
  } cases[] = {
      {"parent", "../x", "evil", ZipWriterForTesting::kFile},
      {"parent inside", "a/../../x", "evil", ZipWriterForTesting::kFile},
      {"absolute", "/tmp/x", "evil", ZipWriterForTesting::kFile},
      {"backslash", "..\\x", "evil", ZipWriterForTesting::kFile},
      {"absolute link", "l", "/etc", ZipWriterForTesting::kLink},
      {"escaping link", "l", "../../outside", ZipWriterForTesting::kLink},
      {"dangling link", "l", "missing", ZipWriterForTesting::kLink},
      {"device", "dev", "", 0020644},
  };
  // Early refusals come before the unpacker would make the folder, so it must exist already to be
  // listed.
  mkdir(target_.c_str(), 0700);
  for (const Case& c : cases) {
    ZipWriterForTesting zip;
    // One bad entry must refuse the whole archive, this harmless file included.
    zip.Add("good.txt", "fine");
    zip.Add(c.name, c.data, c.mode);
    EXPECT_FALSE(Extract(zip)) << c.what;
    EXPECT_EQ("", FolderListing(target_)) << c.what;
  }
  EXPECT_NE(0, access(TempPath("x").c_str(), F_OK));
}

TEST_F(ZipExtractTest, RefusesWritesThroughLinksAndDuplicates) {
  mkdir(target_.c_str(), 0700);
  ZipWriterForTesting below;
  below.Add("dir/", "", ZipWriterForTesting::kFolder);
  // The link alone would pass, as it leads to a folder of the archive; the entry below it causes
  // the refusal.
  below.Add("l", "dir", ZipWriterForTesting::kLink);
  below.Add("l/x", "through the link");
  EXPECT_FALSE(Extract(below));
  ZipWriterForTesting twice;
  twice.Add("a", "one");
  twice.Add("a", "two");
  EXPECT_FALSE(Extract(twice));
  EXPECT_EQ("", FolderListing(target_));
  // Written directly, because Extract would replace the text with a real archive.
  std::ofstream(zip_) << "not a zip at all";
  EXPECT_FALSE(ExtractZipToFolder(zip_.c_str(), target_.c_str()));
}

// Names are compared after their empty and "." parts are dropped: "./l/x" and "l//x" both become
// "l/x", below the link "l". "lx" merely shares the first letter and passes. "./" becomes empty,
// which a folder may be but a file may not.
TEST(ZipArchiveEntriesTest, AnItemBelowALinkOrTwiceIsRefusedHoweverItsNameIsSpelt) {
  struct Entry {
    const char* name;
    uint32_t mode;
  };
  struct Case {
    const char* what;
    Entry first;
    Entry second;
    bool safe;
  } cases[] = {
      {"below a link",
       {"l", ZipWriterForTesting::kLink},
       {"./l/x", ZipWriterForTesting::kFile},
       false},
      {"below a dotted link",
       {"./l", ZipWriterForTesting::kLink},
       {"l/x", ZipWriterForTesting::kFile},
       false},
      {"doubled slash",
       {"l", ZipWriterForTesting::kLink},
       {"l//x", ZipWriterForTesting::kFile},
       false},
      {"twice", {"a", ZipWriterForTesting::kFile}, {"./a", ZipWriterForTesting::kFile}, false},
      {"twice inside",
       {"d/a", ZipWriterForTesting::kFile},
       {"d/./a", ZipWriterForTesting::kFile},
       false},
      {"the folder itself",
       {"a", ZipWriterForTesting::kFile},
       {"./", ZipWriterForTesting::kFolder},
       true},
      {"a file named the folder",
       {"a", ZipWriterForTesting::kFile},
       {".", ZipWriterForTesting::kFile},
       false},
      {"beside a link",
       {"./l", ZipWriterForTesting::kLink},
       {"./lx", ZipWriterForTesting::kFile},
       true},
      {"a folder spelt two ways",
       {"d/", ZipWriterForTesting::kFolder},
       {"./d/a", ZipWriterForTesting::kFile},
       true},
  };
  const std::string zipPath = TempPath("entries.zip");
  for (const Case& c : cases) {
    ZipWriterForTesting zip;
    // Nothing is unpacked here, so the data "d" has no effect as a link's target.
    zip.Add(c.first.name, "d", c.first.mode);
    zip.Add(c.second.name, "", c.second.mode);
    ASSERT_TRUE(zip.WriteTo(zipPath));
    EXPECT_EQ(c.safe, ZipArchiveEntriesAreSafe(zipPath.c_str())) << c.what;
  }
}

// Only a part that is exactly ".." is refused, so "..a" and "b.." pass.
TEST(ZipEntryNameTest, Names) {
  struct Case {
    const char* name;
    bool safe;
  } cases[] = {{"a", true},   {"a/b/c", true}, {"a/", true},  {"..a/b..", true}, {"", false},
               {"..", false}, {"a/..", false}, {"/a", false}, {"a\\b", false},   {"a\nb", false}};
  for (const Case& c : cases)
    EXPECT_EQ(c.safe, IsSafeZipEntryName(c.name, uint32_t(strlen(c.name)))) << c.name;
  // strlen stops at 1 while the stored length is 3, and that mismatch gives the NUL away.
  EXPECT_FALSE(IsSafeZipEntryName("a\0b", 3));  // a NUL inside the stored name
}

// Accepts every entry, so a refusal in the test below comes from the parser itself.
bool CountEntries(void* context, const ZipEntry&) {
  ++*static_cast<int*>(context);
  return true;
}

// The end record is the last thing in the archive, so even a cut of one byte damages it.
TEST(ZipDirectoryTest, EveryCutOfAnArchiveIsRejectedOrConsistent) {
  ZipWriterForTesting zip;
  zip.Add("one", "1");
  zip.Add("two/", "", ZipWriterForTesting::kFolder);
  const std::string bytes = zip.Bytes();
  int count = 0;
  ASSERT_TRUE(ZipDirectory::ParseBuffer(reinterpret_cast<const uint8_t*>(bytes.data()),
                                        bytes.size(), CountEntries, &count));
  EXPECT_EQ(2, count);
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    count = 0;
    EXPECT_FALSE(ZipDirectory::ParseBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), cut,
                                           CountEntries, &count))
        << cut;
  }
  // A directory size that points past the end record.
  std::string bad = bytes;
  // The end record closes with the directory size (4 bytes), its offset (4) and the comment length
  // (2), so this is the size's low byte. It turns the real 99 (two headers of 46 bytes plus 7 name
  // characters) into 127.
  bad[bad.size() - 10] = char(0x7F);
  EXPECT_FALSE(ZipDirectory::ParseBuffer(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(),
                                         CountEntries, &count));
}

}  // namespace
