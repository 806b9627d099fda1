/*
 * Runs the loader against temporary folders of symbolic links, so that single libraries can be
 * left out or replaced without touching the installed ones. Those tests use CreateForTesting and
 * get a table of their own, while the tests of the component manager, of threads and of rare names
 * share the process-wide Instance. The remaining tests check the folder helper, the lock callback
 * and the codec count directly. Most loading tests need the FFmpeg component to be installed,
 * because their links point into its folder.
 */
#include "video/ffmpeg/ffmpeg_library.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "core/components/components.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::TempPath;

// The folder of Debian's FFmpeg libraries, as the component manager answers for "ffmpeg24bx64".
std::string SystemFfmpegFolder() {
  char path[kPathSize] = {};
  if (!FfmpegLibrary::GetComponentPath(path))
    return "";
  // 260 bytes of path plus the terminator, the most FfmpegComponentFolder can need.
  char folder[261];
  FfmpegComponentFolder(path, folder);
  return folder;
}

// A folder of links to Debian's libraries, leaving out those named in `without`; a file named as
// one of them may be put in its place (a link named `replaceFile` to `replaceTarget`).
std::string MakeComponentFolder(const std::string& name,
                                const std::vector<std::string>& without,
                                const std::string& replaceFile = "",
                                const std::string& replaceTarget = "") {
  const std::string folder = TempPath(name);
  mkdir(folder.c_str(), 0755);
  const std::string system = SystemFfmpegFolder();
  for (int i = 0; i < ffmpeg::kLibraryCount; ++i) {
    const std::string file = ffmpeg::LibraryFileName(static_cast<ffmpeg::Library>(i));
    bool skip = false;
    for (const std::string& w : without)
      skip = skip || w == file;
    const std::string link = folder + "/" + file;
    // Tested before the skip flag, so a replacement is linked even if the same file is also listed
    // in `without`. symlink does not check that its target exists; a success here says only that
    // the link was made.
    if (file == replaceFile) {
      EXPECT_EQ(symlink(replaceTarget.c_str(), link.c_str()), 0);
    } else if (!skip) {
      EXPECT_EQ(symlink((system + "/" + file).c_str(), link.c_str()), 0);
    }
  }
  // The component manager answers the path of libavcodec inside the folder.
  return folder + "/libavcodec.so.59";
}

// The same view of the struct as the loader's, for checking entries by their position.
void* const* Slots(const FfmpegLibrary& table) {
  return reinterpret_cast<void* const*>(&table);
}

// Covers two different exits of Load: a null path returns before any library is opened, and an
// empty folder fails the check for required libraries.
TEST(FfmpegLibrary, ComponentAbsentGivesAnAllNullTable) {
  auto table = FfmpegLibrary::CreateForTesting(nullptr);
  EXPECT_EQ(table->CountFilledEntries(), 0);
  EXPECT_EQ(table->avformat, nullptr);
  EXPECT_EQ(table->avcodec, nullptr);
  EXPECT_EQ(table->avutil, nullptr);
  EXPECT_EQ(table->swscale, nullptr);
  EXPECT_EQ(table->swresample, nullptr);
  EXPECT_EQ(table->LookUp(ffmpeg::kAvFormat, "avformat_open_input"), nullptr);
  // This name has an adapter, yet the answer is null because the handle is tested before the
  // adapters.
  EXPECT_EQ(table->LookUp(ffmpeg::kAvFormat, "av_find_stream_info"), nullptr);
  // A folder without any of the libraries is the same.
  auto empty = FfmpegLibrary::CreateForTesting(
      MakeComponentFolder("none", {"libavutil.so.57", "libswscale.so.6", "libswresample.so.4",
                                   "libavcodec.so.59", "libavformat.so.59"})
          .c_str());
  EXPECT_EQ(empty->CountFilledEntries(), 0);
  EXPECT_EQ(empty->avutil, nullptr);
}

// The assertion on the folder comes first because, without the component, the links would dangle
// and the failures below would say nothing about the loader.
TEST(FfmpegLibrary, AllFiveLibrariesFillEveryEntry) {
  ASSERT_FALSE(SystemFfmpegFolder().empty()) << "Debian's FFmpeg libraries are not installed";
  // The temporary string lives until the end of the full expression, so the pointer stays valid
  // throughout the load.
  auto table = FfmpegLibrary::CreateForTesting(MakeComponentFolder("all", {}).c_str());
  EXPECT_EQ(table->CountFilledEntries(), kFfmpegLibraryEntryCount);
  EXPECT_NE(table->swresample, nullptr);
  EXPECT_TRUE(table->api.IsComplete());
  // 5.1's own entry points and our adapters sit side by side.
  EXPECT_EQ(reinterpret_cast<void*>(table->av_read_frame),
            table->LookUp(ffmpeg::kAvFormat, "av_read_frame"));
  // The slot must hold the adapter itself, which shows that the adapter column wins over a lookup
  // by name.
  EXPECT_EQ(reinterpret_cast<void*>(table->avcodec_decode_video2),
            reinterpret_cast<void*>(&FfmpegDecodeVideo2));
}

// libswresample is the one library the loader can do without: 43 - 5 = 38 entries remain.
TEST(FfmpegLibrary, WithoutLibswresampleOnlyTheFiveResamplingEntriesAreNull) {
  auto table =
      FfmpegLibrary::CreateForTesting(MakeComponentFolder("noswr", {"libswresample.so.4"}).c_str());
  EXPECT_EQ(table->swresample, nullptr);
  EXPECT_EQ(table->CountFilledEntries(), kFfmpegLibraryEntryCount - 5);
  // Compares nullness with position for every slot, so a row out of place in the loader's table is
  // noticed even if the total is right. Positions 15 to 19 run from swr_alloc to swr_convert.
  for (int i = 0; i < kFfmpegLibraryEntryCount; ++i)
    EXPECT_EQ(Slots(*table)[i] == nullptr, i >= 15 && i <= 19) << "entry " << i;
  EXPECT_EQ(table->LookUp(ffmpeg::kSwResample, "swr_alloc"), nullptr);
}

// libswscale is required, so its absence leaves even the entries of the other libraries null.
// Their handles were stored before that check and remain set.
TEST(FfmpegLibrary, WithoutLibswscaleNothingIsFilledAndTheOthersStayOpen) {
  auto table =
      FfmpegLibrary::CreateForTesting(MakeComponentFolder("nosws", {"libswscale.so.6"}).c_str());
  EXPECT_EQ(table->CountFilledEntries(), 0);
  EXPECT_EQ(table->swscale, nullptr);
  EXPECT_NE(table->avformat, nullptr);
  EXPECT_NE(table->avcodec, nullptr);
  EXPECT_NE(table->avutil, nullptr);
  EXPECT_NE(table->swresample, nullptr);
}

// The stub stands under the expected file name, so the name alone cannot give it away. With its
// handle null, a required library is missing and no entry is filled.
TEST(FfmpegLibrary, ALibraryOfAnotherMajorVersionIsRefused) {
  auto table = FfmpegLibrary::CreateForTesting(
      MakeComponentFolder("stub", {}, "libavutil.so.57", tarvel::test::StubAvutilPath()).c_str());
  EXPECT_EQ(table->avutil, nullptr);
  EXPECT_EQ(table->CountFilledEntries(), 0);
}

TEST(FfmpegLibrary, ThroughTheComponentManagerEveryEntryIsFilled) {
  char path[kPathSize] = {};
  ASSERT_TRUE(FfmpegLibrary::GetComponentPath(path));
  EXPECT_STREQ(strrchr(path, '/'), "/libavcodec.so.59");
  FfmpegLibrary* table = FfmpegLibrary::Instance();
  EXPECT_EQ(table->CountFilledEntries(), kFfmpegLibraryEntryCount);
  // A second call must return the same pointer, not load again.
  EXPECT_EQ(FfmpegLibrary::Instance(), table);
}

TEST(FfmpegLibrary, ThreadsAskingAtOnceGetOneTable) {
  constexpr int kThreads = 32;
  // Sized up front so that each thread writes its own element: nothing reallocates and no lock is
  // needed. The joins below complete every write before the results are read.
  std::vector<FfmpegLibrary*> seen(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&seen, i] { seen[i] = FfmpegLibrary::Instance(); });
  for (std::thread& t : threads)
    t.join();
  for (FfmpegLibrary* table : seen) {
    EXPECT_NE(table, nullptr);
    EXPECT_EQ(table, seen[0]);
  }
}

TEST(FfmpegLibrary, RareNamesLookUpCurrentFunctionsOrOurAdapters) {
  FfmpegLibrary* table = FfmpegLibrary::Instance();
  EXPECT_NE(table->LookUp(ffmpeg::kAvFormat, "avformat_open_input"), nullptr);
  EXPECT_NE(table->LookUp(ffmpeg::kAvFormat, "av_guess_format"), nullptr);
  EXPECT_NE(table->LookUp(ffmpeg::kSwScale, "sws_getContext"), nullptr);
  // Dropped in 5.1 and served by adapters.
  for (const char* name : {"av_find_stream_info", "av_close_input_file", "av_new_stream"})
    EXPECT_NE(table->LookUp(ffmpeg::kAvFormat, name), nullptr) << name;
  auto getSize = reinterpret_cast<int (*)(AVPixelFormat, int, int)>(
      table->LookUp(ffmpeg::kAvCodec, "avpicture_get_size"));
  ASSERT_NE(getSize, nullptr);
  // YUV 4:2:0 has a full-size luma plane and two chroma planes halved both ways: 24 + 2 * 6 = 36
  // bytes for 6 by 4 pixels.
  EXPECT_EQ(getSize(AV_PIX_FMT_YUV420P, 6, 4), 6 * 4 + 2 * 3 * 2);
  // The older names whose newer names exist stay missing.
  EXPECT_EQ(table->LookUp(ffmpeg::kAvFormat, "guess_format"), nullptr);
  EXPECT_EQ(table->LookUp(ffmpeg::kAvFormat, "av_alloc_format_context"), nullptr);
}

// The cases cover a normal path, a separator only in first place, no separator, backslashes, a
// trailing separator and an empty path. In "dir/" the separator is at index 3, so three bytes are
// kept.
TEST(FfmpegLibrary, ComponentFolderOfAPath) {
  struct Case {
    const char* path;
    const char* folder;
  } cases[] = {
      {"/usr/lib/x86_64-linux-gnu/libavcodec.so.59", "/usr/lib/x86_64-linux-gnu"},
      {"/libavcodec.so.59", "/"},
      {"libavcodec.so.59", ""},
      {"a\\b\\c.dll", "a\\b"},
      {"dir/", "dir"},
      {"", ""},
  };
  for (const Case& c : cases) {
    char folder[261];
    FfmpegComponentFolder(c.path, folder);
    EXPECT_STREQ(folder, c.folder) << c.path;
  }
  // Only the first 260 bytes are looked at.
  std::string longPath = std::string(270, 'x') + "/file";
  char folder[261];
  FfmpegComponentFolder(longPath.c_str(), folder);
  EXPECT_STREQ(folder, "");
}

// Takes one slot through its whole life: create, lock twice, unlock twice, an unknown operation,
// then destroy. Each lock needs its own unlock, since destroying a locked mutex is undefined.
TEST(FfmpegLibrary, LockManagerKeepsRecursiveMutexesAndIgnoresUnknownOperations) {
  void* slot = nullptr;
  EXPECT_EQ(FfmpegLockManagerCallback(&slot, 0), 0);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(FfmpegLockManagerCallback(&slot, 1), 0);
  EXPECT_EQ(FfmpegLockManagerCallback(&slot, 1), 0);  // recursive: no deadlock
  EXPECT_EQ(FfmpegLockManagerCallback(&slot, 2), 0);
  EXPECT_EQ(FfmpegLockManagerCallback(&slot, 2), 0);
  void* const before = slot;
  EXPECT_EQ(FfmpegLockManagerCallback(&slot, 5), 0);
  EXPECT_EQ(slot, before);
  EXPECT_EQ(FfmpegLockManagerCallback(&slot, 3), 0);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(FfmpegLockManagerCallback(&slot, 3), 0);  // nothing left to destroy
}

TEST(FfmpegLibrary, OpenCodecCountChangesUnderTheMutex) {
  // The count belongs to the whole process, so the checks are relative to its value at the start,
  // and the final -2 restores it for other tests.
  const int32_t start = GetFfmpegOpenCodecCount();
  AddFfmpegOpenCodecs(1);
  AddFfmpegOpenCodecs(1);
  EXPECT_EQ(GetFfmpegOpenCodecCount(), start + 2);
  AddFfmpegOpenCodecs(-2);
  EXPECT_EQ(GetFfmpegOpenCodecCount(), start);
}

}  // namespace
