/*
 * Looks extensions up in a fixed table of MIME types and passes the types it finds to a single
 * detached xdg-mime run. Success means that the tool was started, since its exit status is not
 * collected here.
 */
#include "platform/system/default_application.h"

#include <strings.h>

#include <vector>

#include "platform/system/spawn.h"

namespace sys {

namespace {

struct DictationType {
  const char* extension;
  const char* mimeType;
};

// Kept in step with packaging/tarvel-dictations.xml.
constexpr DictationType kDictationTypes[] = {
    {".dct", "audio/x-tarvel-dct"},
    {".dss", "audio/x-tarvel-dss"},
    {".dvs", "audio/x-tarvel-dvs"},
    {".msv", "audio/x-tarvel-msv"},
};

}  // namespace

const char* DictationMimeType(const char* extension) {
  if (!extension)
    return nullptr;
  for (const DictationType& type : kDictationTypes)
    if (strcasecmp(extension, type.extension) == 0)
      return type.mimeType;
  return nullptr;
}

bool SetDefaultApplicationForExtensions(const char* const* extensions, size_t count) {
  std::vector<const char*> argv = {kMimeDefaultsProgram, "default", kDesktopEntryName};
  for (size_t i = 0; i < count; ++i)
    if (const char* type = DictationMimeType(extensions[i]))
      argv.push_back(type);
  // Three entries are just the fixed words, so no extension had a type and there is nothing to
  // set.
  if (argv.size() == 3)
    return false;
  argv.push_back(nullptr);
  return SpawnDetached(argv.data());
}

}  // namespace sys
