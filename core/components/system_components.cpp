/*
 * Maps a component name to a rule, and the rule to a path on this machine. A lookup picks the
 * first matching rule, copies the folder list for the rule's source, and accepts the first folder
 * that holds the whole file set. The rules are constant; the only shared state is the pair of
 * folder lists that a test may replace, guarded by one mutex. Files are checked after the lists
 * have been copied, so no lock is held during disk access.
 */
#include "core/components/system_components.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <mutex>

#include "core/files/path.h"
#include "core/text/short_string.h"
#include "platform/system/bundle.h"
#include "platform/testing/scoped_restore.h"

#if defined(__x86_64__)
#define TARVEL_MULTIARCH "x86_64-linux-gnu"
#elif defined(__aarch64__)
#define TARVEL_MULTIARCH "aarch64-linux-gnu"
#elif defined(__i386__)
#define TARVEL_MULTIARCH "i386-linux-gnu"
#elif defined(__arm__)
#define TARVEL_MULTIARCH "arm-linux-gnueabihf"
#else
// Keeps the string concatenation in kDefaultLibraryFolders valid on other processors, where
// "/usr/local/lib" and "/usr/lib" are still searched.
#define TARVEL_MULTIARCH "unknown-linux-gnu"
#endif

// The first name is the one whose path is returned, because the ffmpeg rule uses main file 0. The
// others only have to be present beside it.
const char* const kFfmpegComponentFiles[] = {"libavcodec.so.59", "libavformat.so.59",
                                             "libavutil.so.57", "libswscale.so.6",
                                             "libswresample.so.4"};
const size_t kFfmpegComponentFileCount = sizeof kFfmpegComponentFiles / sizeof(char*);
const char* const kOpusEncoderComponentFiles[] = {"libogg.so.0", "libopus.so.0", "libvorbis.so.0",
                                                  "libvorbisenc.so.2"};
const size_t kOpusEncoderComponentFileCount = sizeof kOpusEncoderComponentFiles / sizeof(char*);

namespace {

constexpr char kProgramLibrarySubfolder[] = "lib/tarvel";
constexpr size_t kMaxFolders = 8;

const char* const kLameFiles[] = {"libmp3lame.so.0"};
const char* const kZlibFiles[] = {"libz.so.1"};
const char* const kSpeexDecoderFiles[] = {"speexdec3x64.so"};
const char* const kSpeechRecognizerFiles[] = {"macspeechrecognizer3.so"};
const char* const kAmrEncoderFiles[] = {"amrenc3x64"};
const char* const kAacEncoderFiles[] = {"aacenc4"};
const char* const kH264EncoderFiles[] = {"x264enc5"};
const char* const kAmrDecoderFiles[] = {"amrdec2"};
const char* const kAacDecoderFiles[] = {"aacdec3"};
const char* const kAc3DecoderFiles[] = {"a52dec3"};
const char* const kAmrFileDecoderFiles[] = {"amrdec3x64"};
const char* const kQcpDecoderFiles[] = {"qcpdec"};
const char* const kVoxDecoderFiles[] = {"devoc"};

// Expands to the pointer and the element count of the same array, so the two cannot disagree. It
// needs a real array: on a pointer the sizeof division would give 1.
#define TARVEL_FILES(list) list, sizeof list / sizeof(char*)

// Searched from the top, the first match winning. The main file is an index into the rule's own
// list: for opusencoder3x64 it is 4 - 1 = 3, which is "libvorbisenc.so.2", while the other rules
// use 0.
const SystemComponentRule kRules[] = {
    {"ffmpeg", true, ComponentSource::kSystemLibraries, TARVEL_FILES(kFfmpegComponentFiles), 0},
    {"zlib", true, ComponentSource::kSystemLibraries, TARVEL_FILES(kZlibFiles), 0},
    {"re3vo5x64", false, ComponentSource::kSystemLibraries, TARVEL_FILES(kLameFiles), 0},
    {"opusencoder3x64", false, ComponentSource::kSystemLibraries,
     TARVEL_FILES(kOpusEncoderComponentFiles), kOpusEncoderComponentFileCount - 1},
    {"speexdec3x64", false, ComponentSource::kProgramFolders, TARVEL_FILES(kSpeexDecoderFiles), 0},
    {"macspeechrecognizer3", false, ComponentSource::kProgramFolders,
     TARVEL_FILES(kSpeechRecognizerFiles), 0},
    {"amrenc3x64", false, ComponentSource::kProgramFolders, TARVEL_FILES(kAmrEncoderFiles), 0},
    {"aacenc4", false, ComponentSource::kProgramFolders, TARVEL_FILES(kAacEncoderFiles), 0},
    {"x264enc5", false, ComponentSource::kProgramFolders, TARVEL_FILES(kH264EncoderFiles), 0},
    {"amrdec2", false, ComponentSource::kProgramFolders, TARVEL_FILES(kAmrDecoderFiles), 0},
    {"aacdec3", false, ComponentSource::kProgramFolders, TARVEL_FILES(kAacDecoderFiles), 0},
    {"a52dec3", false, ComponentSource::kProgramFolders, TARVEL_FILES(kAc3DecoderFiles), 0},
    {"amrdec3x64", false, ComponentSource::kProgramFolders, TARVEL_FILES(kAmrFileDecoderFiles), 0},
    {"qcpdec", false, ComponentSource::kProgramFolders, TARVEL_FILES(kQcpDecoderFiles), 0},
    {"devoc", false, ComponentSource::kProgramFolders, TARVEL_FILES(kVoxDecoderFiles), 0},
};

#undef TARVEL_FILES

// In order of preference, ended by the null that stops the loop in SearchFolders. On x86-64 the
// first entry becomes "/usr/lib/x86_64-linux-gnu". The number of folders must stay within
// kMaxFolders, since that loop does not check it.
const char* const kDefaultLibraryFolders[] = {
    "/usr/lib/" TARVEL_MULTIARCH, "/lib/" TARVEL_MULTIARCH, "/usr/local/lib", "/usr/lib", nullptr};

// Folders set by a test; `overridden` false means the defaults.
struct FolderList {
  // Kept apart from the count because an empty list from a test is a valid override: it means that
  // nothing is found, not that the defaults apply.
  bool overridden = false;
  size_t count = 0;
  LShortString folders[kMaxFolders];

  void Set(const char* const* list) {
    overridden = list != nullptr;
    count = 0;
    // Folders beyond the eighth are dropped. A null list skips the loop and leaves the defaults in
    // force.
    for (; list && *list && count < kMaxFolders; ++list)
      folders[count++].Copy(*list);
  }
};

// Guards both lists below; they are read and written only while it is held.
std::mutex g_mutex;
FolderList g_libraryFolders;
FolderList g_programFolders;

// Appends up to two folders, the executable's own first. A path that cannot be determined or does
// not fit is left out, so the list may stay empty. The caller passes a list whose count is still
// 0.
void DefaultProgramFolders(FolderList* list) {
  char path[PATH_MAX];
  if (sys::GetExecutablePath(path, sizeof path)) {
    char folder[kPathSize];
    if (PathGetFolder(folder, path))
      list->folders[list->count++].Copy(folder);
  }
  if (sys::GetBundlePath(path, sizeof path)) {
    char folder[kPathSize];
    if (PathJoin(folder, path, kProgramLibrarySubfolder, ""))
      list->folders[list->count++].Copy(folder);
  }
}

// The folders to search for `source`.
void SearchFolders(ComponentSource source, FolderList* out) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    const FolderList& set =
        source == ComponentSource::kSystemLibraries ? g_libraryFolders : g_programFolders;
    // The whole list is copied while the lock is held, so a test that changes the folders
    // meanwhile cannot disturb a search already under way.
    if (set.overridden) {
      *out = set;
      return;
    }
  }
  if (source == ComponentSource::kProgramFolders) {
    DefaultProgramFolders(out);
    return;
  }
  for (const char* const* folder = kDefaultLibraryFolders; *folder; ++folder)
    out->folders[out->count++].Copy(*folder);
}

bool MatchesRule(const SystemComponentRule& rule, const char* name) {
  // With a prefix rule, "FFmpeg" followed by any suffix matches "ffmpeg". Other names must be
  // equal, including their case.
  if (rule.isPrefix)
    return strncasecmp(name, rule.name, strlen(rule.name)) == 0;
  return strcmp(name, rule.name) == 0;
}

}  // namespace

const SystemComponentRule* FindSystemComponentRule(const char* name) {
  if (!name)
    return nullptr;
  for (const SystemComponentRule& rule : kRules) {
    if (MatchesRule(rule, name))
      return &rule;
  }
  return nullptr;
}

bool IsSafeComponentFile(const char* path) {
  struct stat info;
  // stat follows links, so type, permissions and owner are those of the target, not of the link. A
  // missing file gives false as well.
  return stat(path, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IWOTH) == 0 &&
         (info.st_uid == 0 || info.st_uid == getuid());
}

bool FindSystemComponent(const char* name, char (&out)[kPathSize]) {
  out[0] = 0;
  const SystemComponentRule* rule = FindSystemComponentRule(name);
  if (!rule)
    return false;
  FolderList folders;
  SearchFolders(rule->source, &folders);
  // Files are never combined from different folders: one missing or rejected file rules out the
  // folder and the search moves to the next.
  for (size_t f = 0; f < folders.count; ++f) {
    bool complete = true;
    for (size_t i = 0; complete && i < rule->fileCount; ++i) {
      complete = PathJoin(out, folders.folders[f], rule->files[i], "") && IsSafeComponentFile(out);
    }
    // The checks above leave the last file's path in `out`, for ffmpeg that of
    // "libswresample.so.4", so the path of the main file is built again here.
    if (complete && PathJoin(out, folders.folders[f], rule->files[rule->mainFile], ""))
      return true;
  }
  out[0] = 0;
  return false;
}

ScopedRestore SetComponentSearchFoldersForTesting(const char* const* libraryFolders,
                                                  const char* const* programFolders) {
  // Both lists change under one lock. A null argument puts that source back on its defaults, so a
  // test can replace just one of them.
  std::lock_guard<std::mutex> lock(g_mutex);
  g_libraryFolders.Set(libraryFolders);
  g_programFolders.Set(programFolders);
  // Runs after this function has released the mutex, which is why it takes the lock itself. It
  // always returns to the defaults, so nested overrides do not bring back the outer lists.
  return ScopedRestore([] {
    std::lock_guard<std::mutex> hold(g_mutex);
    g_libraryFolders.Set(nullptr);
    g_programFolders.Set(nullptr);
  });
}
