// A component archive's entries past the name check, over arbitrary zip files: what the safe
// unpacker accepts must hold only safe names, each once, none of them at or below a symbolic link
// of the archive, however the names spell their folders ("a//b", "./a/b").
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/components/zip_directory.h"
#include "core/components/zip_extract.h"
#include "tests/fuzz/fuzz_temp_folder.h"

namespace {

constexpr uint32_t kTypeMask = 0170000;
constexpr uint32_t kTypeLink = 0120000;

// `name` as the file system resolves it below the unpacking folder: empty and "." components
// dropped.
std::string Resolved(const std::string& name) {
  std::string out;
  size_t at = 0;
  while (at <= name.size()) {
    size_t end = name.find('/', at);
    if (end == std::string::npos)
      end = name.size();
    const std::string part = name.substr(at, end - at);
    if (!part.empty() && part != ".")
      out += (out.empty() ? "" : "/") + part;
    at = end + 1;
  }
  return out;
}

struct Entries {
  std::vector<std::string> names;
  std::vector<std::string> links;
  bool allSafe = true;
};

bool Collect(void* context, const ZipEntry& entry) {
  auto* entries = static_cast<Entries*>(context);
  entries->allSafe = entries->allSafe && IsSafeZipEntryName(entry.name, entry.nameLength);
  const std::string name = Resolved(entry.name ? entry.name : "");
  if (name.empty())
    return true;  // the unpacking folder itself
  entries->names.push_back(name);
  if ((entry.UnixMode() & kTypeMask) == kTypeLink)
    entries->links.push_back(name);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = WriteFuzzFile("input.zip", data, size);
  if (!ZipArchiveEntriesAreSafe(path.c_str()))
    return 0;
  Entries entries;
  if (!ZipDirectory::ParseFile(path.c_str(), Collect, &entries) || !entries.allSafe)
    abort();
  for (size_t i = 0; i < entries.names.size(); ++i) {
    for (size_t j = i + 1; j < entries.names.size(); ++j) {
      if (entries.names[i] == entries.names[j])
        abort();
    }
  }
  for (const std::string& link : entries.links) {
    for (const std::string& name : entries.names) {
      if (name.compare(0, link.size() + 1, link + "/") == 0)
        abort();
    }
  }
  return 0;
}
