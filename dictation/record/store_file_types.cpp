/*
 * Builds and queries the list of media file types the store knows. Init empties the folder paths
 * and builds the list from the tables here and the shared video table; FindType and CopyFileTypes
 * then read it. An extension can be listed more than once, and lookups take the first match, so
 * the order of insertion decides which kind is found.
 */
#include <strings.h>

#include <cstring>

#include "core/files/video_file_extensions.h"
#include "core/text/short_string.h"
#include "dictation/record/store_settings.h"

namespace {

// Not every entry ends up as audio: BuildFileTypes skips the excluded ones and those already
// listed, as ".avi" is by the video table.
constexpr const char* kAudioExtensions[] = {
    ".wav", ".mp3",  ".flac", ".mp1", ".mp2", ".mpga", ".aif",  ".aiff", ".aifc", ".au",  ".aup",
    ".gsm", ".vox",  ".qcp",  ".raw", ".dct", ".amr",  ".dart", ".mpg",  ".mpeg", ".avi", ".m4r",
    ".voc", ".aac",  ".m4a",  ".mp4", ".wma", ".ra",   ".ram",  ".rm",   ".rmj",  ".caf", ".ds2",
    ".act", ".rcd",  ".rec",  ".shn", ".mpc", ".wmv",  ".asf",  ".ape",  ".spx",  ".cda", ".wv",
    ".mid", ".midi", ".smf",  ".moh", ".mov", ".opus", ".dss",  ".oga",  ".ogg",  ".mpc", ".3gp",
    ".3g2", ".3gpp", ".mod",  ".flv", ".mkv", ".aud"};

// Audio extensions never listed: playlists, MIDI and project formats.
constexpr const char* kExcludedAudio[] = {".m3u", ".pls",  ".wpl", ".mid",
                                          ".moh", ".dart", ".rcd", ".rec"};

// Listed last, without looking for them first.
struct TrailingType {
  const char* extension;
  uint32_t kind;
};
constexpr TrailingType kTrailingTypes[] = {{".ra", kFileKindAudio},
                                           {".ram", kFileKindVideo},
                                           {".rm", kFileKindVideo}};

// The types that are never extended ones, and so stay in the short list of CopyFileTypes.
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

// `at` points to the link to change, be it the head or a node's next, so an empty list needs no
// case of its own. The <= steps past equal names, which keeps them in insertion order.
void NameList::InsertSorted(StoreFileType* node) {
  StoreFileType** at = &head;
  while (*at && strcmp((*at)->name, node->name) <= 0)
    at = &(*at)->next;
  node->next = *at;
  *at = node;
}

void StoreSettings::Init() {
  dataRoot[0] = '\0';
  currentFolder[0] = '\0';
  oldFolder[0] = '\0';
  otherFolder[0] = '\0';
  BuildFileTypes();
}

// The order of the three loops matters. Video types go in first, so the FindType check keeps the
// audio table from listing them again; the same check drops the second ".mpc". The trailing types
// skip that check, so ".ram" is listed as audio and then as video.
void StoreSettings::BuildFileTypes() {
  fileTypes.Clear();
  auto insert = [this](const char* extension, uint32_t kind) {
    auto* node = new StoreFileType;
    CopyBounded(node->extension, extension, sizeof node->extension);
    // The name is the extension without its dot in upper case, ".mp3" giving "MP3"; the list is
    // sorted by it.
    CopyBounded(node->name, extension + 1, sizeof node->name);
    for (char* c = node->name; *c; ++c) {
      if (*c >= 'a' && *c <= 'z')
        *c = static_cast<char>(*c - 'a' + 'A');
    }
    node->kind = kind;
    fileTypes.InsertSorted(node);
  };
  for (const char* extension : kVideoFileExtensions)
    insert(extension, kFileKindVideo);
  for (const char* extension : kAudioExtensions) {
    if (!Contains(kExcludedAudio, extension) && !FindType(extension))
      insert(extension, kFileKindAudio);
  }
  for (const TrailingType& type : kTrailingTypes)
    insert(type.extension, type.kind);
}

// Ignores case and expects the leading dot. The result points into the list, so don't keep it
// across BuildFileTypes, which clears the list.
const StoreFileType* StoreSettings::FindType(const char* extension) const {
  if (!extension || !extension[0])
    return nullptr;
  for (const StoreFileType& type : fileTypes) {
    if (strcasecmp(type.extension, extension) == 0)
      return &type;
  }
  return nullptr;
}

// Without `all`, video and extended types are left out: ".mp3" stays, ".flac" goes. On false,
// `out` holds just the entries added before the failure.
bool StoreSettings::CopyFileTypes(LVector<StoreFileType>& out, bool all) const {
  out.Clear();
  for (const StoreFileType& type : fileTypes) {
    if (!all && (type.kind == kFileKindVideo || IsExtendedType(type.extension)))
      continue;
    if (!out.Add(type))
      return false;
    out[out.count - 1].next = nullptr;  // the copy is an array, not linked
  }
  return true;
}

bool StoreSettings::IsExtendedType(const char* extension) const {
  return IsSupportedType(extension) && !Contains(kBasicTypes, extension);
}
