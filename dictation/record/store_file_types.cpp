#include <strings.h>

#include <algorithm>
#include <cstring>

#include "core/text/short_string.h"
#include "dictation/record/store_settings.h"

namespace {

constexpr const char* kVideoExtensions[] = {
    ".264",  ".3g2",   ".3gp",   ".3gpp", ".amv",    ".asf", ".asx", ".avi",  ".bik",  ".dat",
    ".dav",  ".div",   ".divx",  ".dv",   ".dvr-ms", ".evo", ".f4v", ".flc",  ".flv",  ".gif",
    ".h264", ".hevc",  ".hdmov", ".k3g",  ".kmv",    ".m1v", ".m2p", ".m2t",  ".m2ts", ".m2v",
    ".m4v",  ".mjpeg", ".mkv",   ".mod",  ".moov",   ".mov", ".mp4", ".mp4v", ".mpe",  ".mpeg",
    ".mpg",  ".mqv",   ".mts",   ".mtv",  ".mxf",    ".nsv", ".nut", ".ogg",  ".ogm",  ".ogv",
    ".rm",   ".rmvb",  ".rv",    ".swf",  ".thp",    ".tod", ".ts",  ".ts4",  ".vob",  ".vro",
    ".webm", ".wmv",   ".wtv",   ".xmv",  ".xvid",   ".y4m"};

constexpr const char* kAudioExtensions[] = {
    ".wav", ".mp3", ".flac", ".mp1", ".mp2", ".mpga", ".aif",  ".aiff", ".aifc", ".au",
    ".aup", ".gsm", ".vox",  ".qcp", ".raw", ".dct",  ".amr",  ".dart", ".mpg",  ".mpeg",
    ".avi", ".m4r", ".voc",  ".aac", ".m4a", ".mp4",  ".wma",  ".ra",   ".ram",  ".rm",
    ".rmj", ".caf", ".ds2",  ".act", ".rcd", ".rec",  ".shn",  ".mpc",  ".wmv",  ".asf",
    ".ape", ".spx", ".cda",  ".wv",  ".mid", ".midi", ".smf",  ".moh",  ".mov",  ".opus",
    ".dss", ".oga", ".ogg",  ".mpc", ".3gp", ".3g2",  ".3gpp", ".mod",  ".flv",  ".mkv"};

// Audio extensions the store does not load: playlists, MIDI and project formats, and the
// streaming formats it cannot decode.
constexpr const char* kExcludedAudio[] = {".m3u", ".pls", ".wpl", ".mid", ".moh", ".dart",
                                          ".rcd", ".rec", ".ra",  ".ram", ".rm"};

constexpr const char* kBasicTypes[] = {".aif", ".aiff", ".dct", ".mp3", ".wav", ".wma"};

template <size_t N>
bool Contains(const char* const (&list)[N], const char* extension) {
  for (const char* entry : list) {
    if (strcasecmp(entry, extension) == 0)
      return true;
  }
  return false;
}

}  // namespace

bool StoreSettings::BuildFileTypes() {
  fileTypes.Clear();
  auto add = [this](const char* extension, uint32_t kind) {
    if (FindType(extension))
      return true;
    StoreFileType type;
    CopyBounded(type.extension, extension, sizeof type.extension);
    CopyBounded(type.name, extension + 1, sizeof type.name);
    type.kind = kind;
    return fileTypes.Add(type);
  };
  for (const char* extension : kVideoExtensions) {
    if (!add(extension, kFileKindVideo))
      return false;
  }
  for (const char* extension : kAudioExtensions) {
    if (!Contains(kExcludedAudio, extension) && !add(extension, kFileKindAudio))
      return false;
  }
  std::sort(fileTypes.begin(), fileTypes.end(), [](const StoreFileType& a, const StoreFileType& b) {
    return strcmp(a.name, b.name) < 0;
  });
  return true;
}

const StoreFileType* StoreSettings::FindType(const char* extension) const {
  if (!extension || !extension[0])
    return nullptr;
  for (const StoreFileType& type : fileTypes) {
    if (strcasecmp(type.extension, extension) == 0)
      return &type;
  }
  return nullptr;
}

bool StoreSettings::CopyFileTypes(LVector<StoreFileType>& out, bool all) const {
  out.Clear();
  for (const StoreFileType& type : fileTypes) {
    if (!all && (type.kind == kFileKindVideo || IsExtendedType(type.extension)))
      continue;
    if (!out.Add(type))
      return false;
  }
  return true;
}

bool StoreSettings::IsExtendedType(const char* extension) const {
  return IsSupportedType(extension) && !Contains(kBasicTypes, extension);
}
