#include "core/files/path.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "tests/support/temp_home.h"

namespace {

using Piece = void (*)(char*, const char*);

struct PieceCase {
  const char* name;
  Piece piece;
  const char* path;
  const char* expected;
};

void ChangeToLck(char* out, const char* path) {
  PathChangeExtension(out, path, ".lck");
}
void ChangeToY(char* out, const char* path) {
  PathChangeExtension(out, path, ".y");
}
void RemoveExtension(char* out, const char* path) {
  PathChangeExtension(out, path, "");
}

TEST(PathTest, PiecesOfPaths) {
  const PieceCase cases[] = {
      {"folder of /a", PathGetFolder, "/a", "/"},
      {"folder of a", PathGetFolder, "a", ""},
      {"folder of a/b/", PathGetFolder, "a/b/", "a/b"},
      {"folder of C:\\x\\y", PathGetFolder, "C:\\x\\y", "C:\\x"},
      {"folder of /", PathGetFolder, "/", "/"},
      {"root of /Volumes/Disk/x", PathGetRoot, "/Volumes/Disk/x", "/Volumes"},
      {"root of C:\\x", PathGetRoot, "C:\\x", "C:"},
      {"root of /", PathGetRoot, "/", "/"},
      {"root of a/b", PathGetRoot, "a/b", "a/b"},
      {"root of empty", PathGetRoot, "", ""},
      {"name of a\\b/c.txt", PathGetFileName, "a\\b/c.txt", "c.txt"},
      {"name of a/", PathGetFileName, "a/", ""},
      {"extension of a.b/c", PathGetExtension, "a.b/c", ""},
      {"extension of .profile", PathGetExtension, ".profile", ".profile"},
      {"extension of a/b.tar.gz", PathGetExtension, "a/b.tar.gz", ".gz"},
      {"title of .profile", PathGetFileTitle, ".profile", ".profile"},
      {"title of x/a.b.c", PathGetFileTitle, "x/a.b.c", "a.b"},
      {"title of x\\name", PathGetFileTitle, "x\\name", "name"},
      {"a/b.c to .lck", ChangeToLck, "a/b.c", "a/b.lck"},
      {"x/data.ini to .lck", ChangeToLck, "x/data.ini", "x/data.lck"},
      {".x to .y", ChangeToY, ".x", ".x.y"},
      {"a.b/c to .y", ChangeToY, "a.b/c", "a.b/c.y"},
      {"a/.x to .y", ChangeToY, "a/.x", "a/.y"},
      {"remove extension", RemoveExtension, "a/b.c", "a/b"},
  };
  for (const PieceCase& c : cases) {
    char out[kPathSize];
    memset(out, 'Z', sizeof out);
    c.piece(out, c.path);
    EXPECT_STREQ(c.expected, out) << c.name;
  }
}

TEST(PathTest, JoinInsertsSlashOnlyWhenNeeded) {
  struct Case {
    const char* folder;
    const char* name;
    const char* extension;
    const char* expected;
  };
  const Case cases[] = {
      {"", "a", ".txt", "a.txt"},  {"x/", "a", "", "x/a"},          {"x\\", "a", "", "x\\a"},
      {"/f", "a", ".b", "/f/a.b"}, {"/f", nullptr, nullptr, "/f/"},
  };
  for (const Case& c : cases) {
    char out[kPathSize];
    size_t length = PathJoin(out, c.folder, c.name, c.extension);
    EXPECT_STREQ(c.expected, out) << c.folder;
    EXPECT_EQ(strlen(c.expected), length);
  }
}

TEST(PathTest, JoinCutsLongFolderAndMayWriteIntoIt) {
  std::string longFolder(300, 'f');
  char out[kPathSize];
  EXPECT_EQ(kPathMaxChars, PathJoin(out, longFolder.c_str(), "name", ".txt"));
  EXPECT_EQ(std::string(258, 'f') + "/", out);

  char folder[kPathSize] = "/base";
  PathJoin(folder, folder, "child", ".ext");
  EXPECT_STREQ("/base/child.ext", folder);

  // A long name is cut at 259 characters, never past the buffer.
  std::string longName(400, 'n');
  PathJoin(out, "/d", longName.c_str(), ".ext");
  EXPECT_EQ(kPathMaxChars, strlen(out));
}

TEST(PathTest, CheckFileNameCodes) {
  struct Case {
    std::string name;
    int expected;
  };
  const Case cases[] = {
      {"ok name.txt", kFileNameOk},
      {"", kFileNameEmpty},
      {std::string(260, 'a'), kFileNameTooLong},
      {std::string(259, 'a'), kFileNameOk},
      {".x:\t", kFileNameLeadingDot},
      {"a:b\tc", kFileNameSeparator},
      {"a\tb:c", kFileNameControlChar},
      {"a/b", kFileNameSeparator},
      {"a\\b", kFileNameSeparator},
      {"caf\xC3\xA9", kFileNameOk},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, CheckFileName(c.name.c_str())) << c.name;
}

TEST(PathTest, SafeFileNameAndShellQuoting) {
  char out[kPathSize];
  EXPECT_TRUE(PathToSafeFileName("..a/b:c", out));
  EXPECT_STREQ("abc", out);
  EXPECT_FALSE(PathToSafeFileName("...", out));
  EXPECT_STREQ("", out);
  // A dot that would start the result after dropped characters goes too: no ".." can come out.
  EXPECT_FALSE(PathToSafeFileName("/..", out));
  EXPECT_TRUE(PathToSafeFileName("a\n.b", out));
  EXPECT_STREQ("a.b", out);

  QuoteForShell("say \"hi\" `x`", out);
  EXPECT_STREQ("say \\\"hi\\\" \\`x\\`", out);
  std::string nearLimit(258, 'a');
  QuoteForShell((nearLimit + "\"b").c_str(), out);
  EXPECT_EQ(nearLimit, out);  // the escaped quote does not fit whole and ends the copy
}

TEST(PathTest, MakeUniqueCountsFromZero) {
  std::string folder = tarvel::test::TempHome();
  char out[kPathSize];
  PathMakeUnique(out, folder.c_str(), "a", ".txt");
  EXPECT_EQ(folder + "/a.txt", out);
  for (const char* name : {"a.txt", "a_0.txt"}) {
    int fd = open((folder + "/" + name).c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_NE(-1, fd);
    close(fd);
  }
  PathMakeUnique(out, folder.c_str(), "a", ".txt");
  EXPECT_EQ(folder + "/a_1.txt", out);
}

TEST(PathTest, MakeUniqueKeepsTheNumberWhenTheNameIsLong) {
  std::string folder = tarvel::test::TempHome();
  std::string name(259 - folder.size() - 1 - 4, 'n');  // exactly fills the path with ".txt"
  char first[kPathSize];
  PathJoin(first, folder.c_str(), name.c_str(), ".txt");
  ASSERT_EQ(kPathMaxChars, strlen(first));
  int fd = open(first, O_CREAT | O_WRONLY, 0600);
  ASSERT_NE(-1, fd);
  close(fd);
  char out[kPathSize];
  PathMakeUnique(out, folder.c_str(), name.c_str(), ".txt");
  std::string unique = out;
  EXPECT_NE(std::string(first), unique);
  EXPECT_EQ("_0.txt", unique.substr(unique.size() - 6));
}

}  // namespace
