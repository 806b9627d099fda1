/*
 * Checks the path functions on buffers of kPathSize characters, whose longest text is
 * kPathMaxChars, 259. Tables of cases drive the tests: functions that take one path and write one
 * result go through the shared Piece signature, while joining, name checks and quoting have tables
 * or calls of their own. A true return stands for a whole result, and a cut one must give false
 * yet still end within the buffer. The tests for free names work on real files in a temporary
 * home, since the answer depends on what already exists there.
 */
#include "core/files/path.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/files/stable_file_lock.h"
#include "tests/support/temp_home.h"

namespace {

using Piece = bool (*)(char (&)[kPathSize], const char*);

struct PieceCase {
  const char* name;
  Piece piece;
  const char* path;
  const char* expected;
};

// Fixes the extension argument so that the three-argument PathChangeExtension fits the Piece
// signature and can stand in a table row.
bool ChangeToLck(char (&out)[kPathSize], const char* path) {
  return PathChangeExtension(out, path, ".lck");
}
bool ChangeToY(char (&out)[kPathSize], const char* path) {
  return PathChangeExtension(out, path, ".y");
}
// An empty extension takes the old one off together with its dot: "a/b.c" gives "a/b".
bool RemoveExtension(char (&out)[kPathSize], const char* path) {
  return PathChangeExtension(out, path, "");
}
// Only swaps the arguments: GetLockPath takes the path first and the buffer second.
bool LockPath(char (&out)[kPathSize], const char* path) {
  return StableFileLock::GetLockPath(path, out);
}

TEST(PathTest, PiecesOfPaths) {
  // Both "/" and "\" separate, and a dot in a folder's name starts no extension. For ".profile"
  // the extension and the title are both the whole name, so joining the two does not always give
  // the name back. A leading dot at the very start of the path is kept when the extension changes
  // (".x" gives ".x.y"), but after a folder it counts as the old extension ("a/.x" gives "a/.y").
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
    // Filled with junk so that a function that leaves the buffer untouched cannot pass, even in
    // the rows that expect an empty string.
    memset(out, 'Z', sizeof out);
    EXPECT_TRUE(c.piece(out, c.path)) << c.name;
    EXPECT_STREQ(c.expected, out) << c.name;
  }
}

// Every function that writes a path says when it had to cut it: the cut text names another file.
TEST(PathTest, CutPathsAreReported) {
  // Lengths chosen around the limit: 257 characters plus a separator and one letter make exactly
  // 259, and 258 make one too many.
  const std::string f257(257, 'f');
  const std::string f258(258, 'f');
  const std::string n300(300, 'n');
  struct Case {
    const char* name;
    Piece piece;
    std::string path;
    // The expected return value: true when the result fits uncut.
    bool whole;
  };
  // The result's length decides, not the input's: a path of 261 characters passes when its folder
  // has 259. For the new extension, 255 + 4 characters just fit, while 258 + 4 do not.
  const Case cases[] = {
      {"folder of 259 characters", PathGetFolder, std::string(259, 'f') + "/a", true},
      {"folder of 260 characters", PathGetFolder, std::string(260, 'f') + "/a", false},
      {"root of 300 characters", PathGetRoot, "/" + n300, false},
      {"name of 259 characters", PathGetFileName, "/d/" + std::string(259, 'n'), true},
      {"name of 260 characters", PathGetFileName, "/d/" + std::string(260, 'n'), false},
      {"extension of 300 characters", PathGetExtension, "/d/a." + n300, false},
      {"title of a long name", PathGetFileTitle, "/d/" + n300 + ".txt", false},
      {"new extension that just fits", ChangeToLck, f257.substr(2) + ".wav", true},
      {"new extension past the end", ChangeToLck, f258 + ".wav", false},
      {"old extension past the end", RemoveExtension, n300 + ".wav", false},
      {"lock file of a long lock file", LockPath, f258 + ".lck", false},
  };
  for (const Case& c : cases) {
    char out[kPathSize];
    EXPECT_EQ(c.whole, c.piece(out, c.path.c_str())) << c.name;
    // Holds for the cut rows too: a false return still leaves a terminated string.
    EXPECT_LE(strlen(out), kPathMaxChars) << c.name;
  }

  struct JoinCase {
    const char* name;
    std::string folder;
    std::string file;
    const char* extension;
    bool whole;
  };
  // A folder that already ends in a separator gets no second one, so 258 + 1 still fits. With an
  // empty name the separator and the extension count all the same: 257 + 1 + 4 is 262.
  const JoinCase joins[] = {
      {"exactly 259 characters", f257, "a", "", true},
      {"one character more", f258, "a", "", false},
      {"folder ends in a separator", f257 + "/", "a", "", true},
      {"folder past 258 characters", n300, "", "", false},
      {"long name", "/d", n300, ".txt", false},
      {"extension past the end", f257, "", ".txt", false},
  };
  for (const JoinCase& c : joins) {
    char out[kPathSize];
    EXPECT_EQ(c.whole, PathJoin(out, c.folder.c_str(), c.file.c_str(), c.extension)) << c.name;
    EXPECT_LE(strlen(out), kPathMaxChars) << c.name;
  }

  std::string folder = tarvel::test::TempHome();
  char out[kPathSize];
  EXPECT_FALSE(PathMakeUnique(out, n300.c_str(), "a", ".txt"));
  // A taken name whose numbered form cannot fit even with the name shortened to nothing: the
  // folder leaves room for one character.
  std::string full = folder + "/" + std::string(kPathMaxChars - 2 - folder.size() - 1, 'd');
  // `full` has 257 characters, so "/a" brings it to 259 and can be created. The numbered form
  // needs "_0" where only one character is left.
  ASSERT_EQ(0, mkdir(full.c_str(), 0700));
  close(open((full + "/a").c_str(), O_CREAT | O_WRONLY, 0600));
  EXPECT_FALSE(PathMakeUnique(out, full.c_str(), "a", ""));
}

TEST(PathTest, JoinInsertsSlashOnlyWhenNeeded) {
  struct Case {
    const char* folder;
    const char* name;
    const char* extension;
    const char* expected;
  };
  // An empty folder adds no slash, which keeps the result relative. A null name or extension
  // counts as empty, but the separator is still written, giving "/f/".
  const Case cases[] = {
      {"", "a", ".txt", "a.txt"},  {"x/", "a", "", "x/a"},          {"x\\", "a", "", "x\\a"},
      {"/f", "a", ".b", "/f/a.b"}, {"/f", nullptr, nullptr, "/f/"},
  };
  for (const Case& c : cases) {
    char out[kPathSize];
    EXPECT_TRUE(PathJoin(out, c.folder, c.name, c.extension)) << c.folder;
    EXPECT_STREQ(c.expected, out) << c.folder;
  }
}

TEST(PathTest, JoinCutsLongFolderAndMayWriteIntoIt) {
  std::string longFolder(300, 'f');
  char out[kPathSize];
  EXPECT_FALSE(PathJoin(out, longFolder.c_str(), "name", ".txt"));
  // The folder is cut to 258 characters to leave room for its separator, which fills the buffer,
  // so nothing of the name follows.
  EXPECT_EQ(std::string(258, 'f') + "/", out);

  char folder[kPathSize] = "/base";
  // Output and folder are the same buffer here, so PathJoin must not clear the output before it
  // has read the folder.
  ASSERT_TRUE(PathJoin(folder, folder, "child", ".ext"));
  EXPECT_STREQ("/base/child.ext", folder);

  // A long name is cut at 259 characters, never past the buffer.
  std::string longName(400, 'n');
  EXPECT_FALSE(PathJoin(out, "/d", longName.c_str(), ".ext"));
  EXPECT_EQ(kPathMaxChars, strlen(out));
}

TEST(PathTest, CheckFileNameCodes) {
  struct Case {
    std::string name;
    int expected;
  };
  // The leading dot is reported ahead of other faults; after that the first bad character decides,
  // so "a:b\tc" and "a\tb:c" give different codes. Bytes above 0x7F, as in UTF-8 text, are not
  // control characters.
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
  // Returns false when no character is left to make a name of.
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
  // After 258 characters one place is left, but the escaped quote needs two. Half of it would
  // leave a lone backslash, which would escape whatever follows in the command.
  std::string nearLimit(258, 'a');
  QuoteForShell((nearLimit + "\"b").c_str(), out);
  EXPECT_EQ(nearLimit, out);  // the escaped quote does not fit whole and ends the copy
}

TEST(PathTest, MakeUniqueCountsFromZero) {
  std::string folder = tarvel::test::TempHome();
  char out[kPathSize];
  ASSERT_TRUE(PathMakeUnique(out, folder.c_str(), "a", ".txt"));
  EXPECT_EQ(folder + "/a.txt", out);
  for (const char* name : {"a.txt", "a_0.txt"}) {
    int fd = open((folder + "/" + name).c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_NE(-1, fd);
    close(fd);
  }
  // Both the plain name and number 0 are taken now, so the search goes on to 1.
  ASSERT_TRUE(PathMakeUnique(out, folder.c_str(), "a", ".txt"));
  EXPECT_EQ(folder + "/a_1.txt", out);
}

// The next free name counts from 1 before the extension, as a second file of a name arrives.
TEST(PathTest, NextFreeNameNumbersBeforeTheExtension) {
  const std::string folder = tarvel::test::TempPath("free");
  ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
  struct Case {
    const char* name;
    std::vector<const char*> present;
    const char* expected;
  };
  // Only the last extension moves behind the number. A leading dot starts the name here, not an
  // extension, so ".profile" is numbered at its end.
  const Case cases[] = {
      {"take.wav", {}, "take.wav"},
      {"take.wav", {"take.wav"}, "take_1.wav"},
      {"take.wav", {"take.wav", "take_1.wav"}, "take_2.wav"},
      {"a.tar.gz", {"a.tar.gz"}, "a.tar_1.gz"},
      {"notes", {"notes"}, "notes_1"},
      {".profile", {".profile"}, ".profile_1"},
  };
  for (const Case& c : cases) {
    for (const char* name : c.present) {
      const int fd = open((folder + "/" + name).c_str(), O_CREAT | O_WRONLY, 0600);
      ASSERT_NE(-1, fd);
      close(fd);
    }
    char out[kPathSize];
    ASSERT_TRUE(PathNextFreeName(out, folder.c_str(), c.name)) << c.name;
    EXPECT_EQ(folder + "/" + c.expected, out) << c.name;
    // Empties the folder again, so that each row depends on its own `present` list alone.
    for (const char* name : c.present)
      unlink((folder + "/" + name).c_str());
  }
}

TEST(PathTest, MakeUniqueKeepsTheNumberWhenTheNameIsLong) {
  std::string folder = tarvel::test::TempHome();
  // One character goes to the separator and four to ".txt".
  std::string name(259 - folder.size() - 1 - 4, 'n');  // exactly fills the path with ".txt"
  char first[kPathSize];
  ASSERT_TRUE(PathJoin(first, folder.c_str(), name.c_str(), ".txt"));
  ASSERT_EQ(kPathMaxChars, strlen(first));
  int fd = open(first, O_CREAT | O_WRONLY, 0600);
  ASSERT_NE(-1, fd);
  close(fd);
  char out[kPathSize];
  ASSERT_TRUE(PathMakeUnique(out, folder.c_str(), name.c_str(), ".txt"));
  std::string unique = out;
  EXPECT_NE(std::string(first), unique);
  // The name has to give up characters for "_0". Cutting the end of the path instead would lose
  // the number or the extension.
  EXPECT_EQ("_0.txt", unique.substr(unique.size() - 6));
}

}  // namespace
