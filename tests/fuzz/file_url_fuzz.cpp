// The file lists that other programs drop or paste (text/uri-list) over arbitrary bytes. Every
// path taken from the list is absolute and holds no NUL, and a path survives the trip to a file
// URL and back unchanged; so does the input itself when it is such a path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/appkit/file_url.h"

namespace {

void CheckRoundTrip(const std::string& path) {
  const std::optional<std::string> back = appkit::PathFromFileUrl(appkit::FileUrlFromPath(path));
  if (!back || *back != path)
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  for (const std::string& path : appkit::PathsFromUriList(input)) {
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
      abort();
    CheckRoundTrip(path);
  }
  if (!input.empty() && input[0] == '/' && input.find('\0') == std::string::npos)
    CheckRoundTrip(input);
  return 0;
}
