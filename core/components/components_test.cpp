/*
 * Checks component lookup against real files. The ComponentsFolderTest cases turn off the system
 * and program search folders, build files under a temporary home and compare the whole returned
 * path, including the one given for a missing component. The SystemComponentsTest cases search the
 * real system instead, so they need Debian's codec libraries to be installed. Those also separate
 * two questions: whether a component is found, and whether it can be run or has the functions it
 * must export.
 */
#include "core/components/components.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "core/components/codec_components.h"
#include "core/components/system_components.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::TempHome;
using tarvel::test::TempPath;

// Puts both results of the lookup into one text, so a single comparison also checks what `out`
// holds after a failure.
std::string Path(const char* name) {
  char out[260];
  return GetComponentPath(name, out) ? out : std::string("<not installed> ") + out;
}

std::string ComponentsFolder() {
  char out[260];
  EXPECT_TRUE(GetComponentsFolder(out));
  return out;
}

// The mode is set by chmod because the mode of a newly created file depends on the process's
// umask.
void Touch(const std::string& path, mode_t mode = 0644) {
  std::ofstream(path) << "x";
  chmod(path.c_str(), mode);
}

// Without the system's libraries and the program's own tools, only the components folder counts.
class ComponentsFolderTest : public ::testing::Test {
 protected:
  // A list with only the closing null searches nowhere. Without this, an installed system library
  // would answer before the files the tests create.
  void SetUp() override {
    const char* const none[] = {nullptr};
    searched_ = SetComponentSearchFoldersForTesting(none, none);
    folder_ = ComponentsFolder();
  }
  void TearDown() override { searched_.Restore(); }
  std::string folder_;
  ScopedRestore searched_;
};

TEST_F(ComponentsFolderTest, FolderLivesInApplicationSupport) {
  EXPECT_EQ(TempHome() + "/.local/share/Orvanto/Components", folder_);
  struct stat info;
  ASSERT_EQ(0, stat(folder_.c_str(), &info));
  EXPECT_EQ(0700u, info.st_mode & 0777);
}

// Leaves out just the last library first: the answer must be the folder itself, and must turn into
// the path of the first library once the set is complete.
TEST_F(ComponentsFolderTest, FfmpegFolderNeedsEveryLibrary) {
  const std::string ffmpeg = folder_ + "/ffmpeg24bx64";
  mkdir(ffmpeg.c_str(), 0755);
  for (size_t i = 0; i + 1 < kFfmpegComponentFileCount; ++i)
    Touch(ffmpeg + "/" + kFfmpegComponentFiles[i]);
  EXPECT_EQ("<not installed> " + ffmpeg, Path("ffmpeg24bx64"));
  Touch(ffmpeg + "/libswresample.so.4");
  EXPECT_EQ(ffmpeg + "/libavcodec.so.59", Path("ffmpeg24bx64"));

  const std::string opus = folder_ + "/opusencoder3x64";
  mkdir(opus.c_str(), 0755);
  for (size_t i = 0; i < kOpusEncoderComponentFileCount; ++i)
    Touch(opus + "/" + kOpusEncoderComponentFiles[i]);
  EXPECT_EQ(opus + "/libvorbisenc.so.2", Path("opusencoder3x64"));  // the last file
}

TEST_F(ComponentsFolderTest, PlainFilesFoldersAndFixedNames) {
  Touch(folder_ + "/someplugin");
  EXPECT_EQ(folder_ + "/someplugin", Path("someplugin"));
  mkdir((folder_ + "/somefolder").c_str(), 0755);
  // An existing folder without a content rule stays uninstalled, unlike the plain file above.
  EXPECT_EQ("<not installed> " + folder_ + "/somefolder", Path("somefolder"));
  EXPECT_EQ("<not installed> " + folder_ + "/missing", Path("missing"));

  EXPECT_EQ("<not installed> " + folder_ + "/speexdec3x64.so", Path("speexdec3x64"));
  Touch(folder_ + "/speexdec3x64.so");
  EXPECT_EQ(folder_ + "/speexdec3x64.so", Path("speexdec3x64"));

  mkdir((folder_ + "/7za3x64").c_str(), 0755);
  Touch(folder_ + "/7za3x64/7za3x64", 0755);
  // One of the two files is not enough; 7z.so must be there as well.
  EXPECT_EQ("<not installed> " + folder_ + "/7za3x64", Path("7za3x64"));
  Touch(folder_ + "/7za3x64/7z.so");
  EXPECT_EQ(folder_ + "/7za3x64/7za3x64", Path("7za3x64"));

  EXPECT_EQ("/usr/bin/unzip", Path("InfoZip2"));
  // Refused names leave `out` empty, so nothing follows the marker.
  for (const char* bad : {"", "../etc", ".hidden", "a/b"})
    EXPECT_EQ("<not installed> ", Path(bad)) << bad;

  char name[260];
  GetComponentFileName("speexenc4x64", name);
  EXPECT_STREQ("speexenc4x64.so", name);
  GetComponentFileName("ffmpeg24bx64", name);
  EXPECT_STREQ("ffmpeg24bx64", name);
}

TEST_F(ComponentsFolderTest, FolderQuestions) {
  const std::string tree = TempPath("tree");
  EXPECT_TRUE(IsFolderEmptyOrMissing(tree.c_str()));
  mkdir(tree.c_str(), 0755);
  // A folder that holds only this entry still counts as empty.
  mkdir((tree + "/__MACOSX").c_str(), 0755);
  EXPECT_TRUE(IsFolderEmptyOrMissing(tree.c_str()));
  mkdir((tree + "/sub").c_str(), 0755);
  EXPECT_FALSE(IsFolderEmptyOrMissing(tree.c_str()));
  Touch(tree + "/run", 0755);
  Touch(tree + "/userOnly", 0744);
  Touch(tree + "/sub/data", 0644);
  symlink("data", (tree + "/sub/link").c_str());
  // The two are userOnly, which lacks the group and other execute bits, and sub/data. The link
  // beside it is not counted.
  EXPECT_EQ(2, CountNonExecutableFiles(tree.c_str()));
}

// The real system: Debian's libraries answer for the codec libraries and FFmpeg.
TEST(SystemComponentsTest, NamesResolveToDebianLibraries) {
  struct Case {
    const char* name;
    const char* file;
  } cases[] = {{"ffmpeg24bx64", "/libavcodec.so.59"},
               {"re3vo5x64", "/libmp3lame.so.0"},
               {"opusencoder3x64", "/libvorbisenc.so.2"},
               {"zlib1x64", "/libz.so.1"}};
  for (const Case& c : cases) {
    const std::string path = Path(c.name);
    // The path must start with a slash. A failed lookup starts with the marker text, which puts
    // the first slash at 16 or leaves none.
    EXPECT_EQ(0u, path.find("/")) << c.name << ": " << path;
    EXPECT_NE(std::string::npos, path.find(c.file)) << c.name << ": " << path;
    // The file name must end the path: in "/usr/lib/libz.so.1" it is found at 8 and is 10 long,
    // which gives the full length of 18.
    EXPECT_EQ(path.size(), path.find(c.file) + strlen(c.file)) << path;
  }
  EXPECT_TRUE(IsCodecComponentUsable("re3vo5x64"));        // all 34 LAME entry points
  EXPECT_TRUE(IsCodecComponentUsable("opusencoder3x64"));  // 24 in libopus, 19 in libogg
}

TEST(SystemComponentsTest, ProgramToolsAndLibrariesMustMeetTheirContract) {
  const std::string program = TempPath("program");
  mkdir(program.c_str(), 0755);
  const char* const programFolders[] = {program.c_str(), nullptr};
  // Null for the first list leaves the system's libraries in the search; the opusencoder3x64
  // lookup below depends on them.
  const ScopedRestore searched = SetComponentSearchFoldersForTesting(nullptr, programFolders);

  EXPECT_FALSE(IsCodecComponentUsable("aacenc4"));
  Touch(program + "/aacenc4", 0644);
  EXPECT_EQ(program + "/aacenc4", Path("aacenc4"));
  EXPECT_FALSE(IsCodecComponentUsable("aacenc4"));  // cannot be run
  chmod((program + "/aacenc4").c_str(), 0755);
  EXPECT_TRUE(IsCodecComponentUsable("aacenc4"));
  chmod((program + "/aacenc4").c_str(), 0757);  // writable by others: neither found nor run
  EXPECT_EQ(std::string::npos, Path("aacenc4").find(program));

  // A library that opens but lacks "DecodeSpeex" is installed, not usable.
  char ogg[260];
  ASSERT_TRUE(GetComponentPath("opusencoder3x64", ogg));
  std::string oggPath = ogg;
  // The lookup returns libvorbisenc's path; libogg is expected in the same folder.
  oggPath = oggPath.substr(0, oggPath.rfind('/')) + "/libogg.so.0";
  std::ifstream source(oggPath, std::ios::binary);
  // The temporary stream closes at the end of this statement, so the copy is complete on disk
  // before it is opened as a library.
  std::ofstream(program + "/speexdec3x64.so", std::ios::binary) << source.rdbuf();
  EXPECT_EQ(program + "/speexdec3x64.so", Path("speexdec3x64"));
  EXPECT_FALSE(IsCodecComponentUsable("speexdec3x64"));

  ComponentLibrary library;
  // Shows that the copy does load and exports the Ogg functions, so the refusal above comes from
  // the missing function and not from a broken file.
  ASSERT_TRUE(library.Open((program + "/speexdec3x64.so").c_str()));
  EXPECT_NE(nullptr, library.Find("ogg_sync_init"));
  EXPECT_TRUE(library.HasAll(kOggEntryPoints, kOggEntryPointCount));
  EXPECT_FALSE(library.HasAll(kOpusEntryPoints, kOpusEntryPointCount));
}

}  // namespace
