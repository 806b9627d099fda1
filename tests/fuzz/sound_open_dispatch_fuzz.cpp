// Opening a sound file the way the program does, over arbitrary bytes: the first byte picks the
// file's extension (its high bit the case), the rest is the file, and OpenSoundFile chooses the
// built-in reader, the platform decoder, the converter of the extension (DS2, DART, Speex, Opus,
// the decoder plug-ins) and the FFmpeg route by itself; the file is then described as the program
// describes it. Components that run as programs are not installed (an install fails at once), so
// every input stays in this process. An open that fails leaves no usable source, a usable source
// is read and sought through, and nothing of the open stays behind its source.
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/open/describe_sound_file.h"
#include "audio/open/ffmpeg_media_interface.h"
#include "audio/open/open_sound_file.h"
#include "audio/open/open_sound_file_components.h"
#include "audio/open/open_sound_file_converters.h"
#include "audio/open/open_sound_file_readers.h"
#include "audio/open/open_sound_file_services.h"
#include "audio/open/opus_functions.h"
#include "core/components/components.h"
#include "tests/fuzz/fuzz_temp_folder.h"
#include "tests/fuzz/sound_source_fuzzing.h"
#include "tests/support/recording_wait_for_testing.h"
#include "video/ffmpeg/ffmpeg_library.h"

namespace {

// Extensions that no built-in reader takes: the converters' and the FFmpeg route's, and ones that
// nothing knows.
constexpr const char* kOtherExtensions[] = {
    ".opus", ".spx", ".aac", ".oga",  ".ogg", ".wma", ".wmv", ".rec", ".rcd", ".mpc", ".sd2",
    ".amr",  ".ds2", ".dss", ".dart", ".m4a", ".mp4", ".mkv", ".ac3", ".3gp", ".xyz", ""};

// The components this process loads as libraries; the others would run programs.
class LibraryComponents final : public DecoderComponents {
 public:
  bool GetComponentPath(const char* name, char (&pathOut)[kPathSize]) override {
    pathOut[0] = 0;
    return IsLibrary(name) && ::GetComponentPath(name, pathOut);
  }
  bool EnsureComponentInstalled(LWaitInterface*,
                                const char* name,
                                char (&pathOut)[kPathSize]) override {
    return GetComponentPath(name, pathOut);
  }
  bool RunInstallOnDemand(const char* name, char (&pathOut)[kPathSize], LWindow*) override {
    return GetComponentPath(name, pathOut);
  }

 private:
  static bool IsLibrary(const char* name) {
    return strcmp(name, kFfmpegComponentName) == 0 ||
           strcmp(name, OpusFunctions::kComponentName) == 0 ||
           strcmp(name, kSpeexComponentName) == 0;
  }
};

const std::vector<std::string>& Extensions() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> list;
    size_t count = 0;
    const SoundReaderRow* rows = SoundReaderRows(&count);
    for (size_t i = 0; i < count; ++i)
      list.emplace_back(rows[i].extension);
    list.insert(list.end(), std::begin(kOtherExtensions), std::end(kOtherExtensions));
    return list;
  }();
  return all;
}

// Once per process: the settings and caches in the fuzz folder, FFmpeg quiet, and the Speex
// component's library held open, so that the opener's loading and unloading it for each input
// never unmaps instrumented code.
const std::string& OpenFolder() {
  static const std::string folder = [] {
    setenv("XDG_CONFIG_HOME", FuzzTempFolder().c_str(), 1);
    setenv("XDG_CACHE_HOME", FuzzTempFolder().c_str(), 1);
    setenv("XDG_DATA_HOME", FuzzTempFolder().c_str(), 1);
    const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
    if (api.av_log_set_level)
      api.av_log_set_level(AV_LOG_QUIET);
    char speex[kPathSize];
    if (::GetComponentPath(kSpeexComponentName, speex))
      (void)dlopen(speex, RTLD_NOW);
    const std::string made = FuzzTempFolder() + "/open";
    if (mkdir(made.c_str(), 0700) != 0)
      abort();
    return made;
  }();
  return folder;
}

int CountEntries(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir)
    abort();
  int count = 0;
  while (dirent* entry = readdir(dir))
    count += strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0;
  closedir(dir);
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  const std::string& folder = OpenFolder();
  static LibraryComponents components;
  OpenSoundServices services = DefaultOpenSoundServices();
  services.components = &components;

  std::string extension = Extensions()[(data[0] & 0x7f) % Extensions().size()];
  if (data[0] & 0x80) {
    for (char& c : extension)
      c = char(toupper(static_cast<unsigned char>(c)));
  }
  const std::string path = folder + "/input" + extension;
  FILE* file = fopen(path.c_str(), "wb");
  if (!file || (size > 1 && fwrite(data + 1, 1, size - 1, file) != size - 1) || fclose(file) != 0)
    abort();

  {
    LSoundSource source;
    RecordingWaitForTesting wait;
    const int result =
        OpenSoundFileWith(services, &source, path.c_str(), &wait, false, path.c_str());
    // Nothing cancels: a failure leaves no usable source, a success a usable one.
    if (result == 1 || (result == 0) != (source.GetStatus() == kSourceUsable))
      abort();
    if (result == 0)
      tarvel::fuzz::ExerciseSource(source, uint32_t(size));
  }
  // The open's private folder went with its source.
  if (CountEntries(folder) != 1)
    abort();

  audiofile::FileDescription description;
  (void)DescribeSoundFile(path.c_str(), &description);
  unlink(path.c_str());
  return 0;
}
