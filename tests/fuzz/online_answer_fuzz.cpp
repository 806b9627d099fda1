// The online conversion service's answer (the name of the converted file) over arbitrary bytes.
// The answer becomes a file in the caches folder and the address it is fetched from: the file lies
// directly in that folder, and the address names the service's host and a path below "/out/"
// with nothing the answer could add (no query, no fragment, no other host).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/net/online_conversion.h"
#include "platform/appkit/web_address.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string answer(reinterpret_cast<const char*>(data), size);
  static constexpr char kFolder[] = "/home/typist/.cache/tarvel";
  char path[kPathSize];
  if (OnlineConversion::ResultPathIn(kFolder, answer.c_str(), path)) {
    const size_t folderLength = sizeof kFolder - 1;
    if (strncmp(path, kFolder, folderLength) != 0 || path[folderLength] != '/')
      abort();
    const std::string name = path + folderLength + 1;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
      abort();
  }
  LLongString address;
  if (OnlineConversion::ResultAddress(answer.c_str(), &address)) {
    appkit::WebAddress parsed;
    if (!appkit::ParseWebAddress(address.c_str(), parsed) || parsed.scheme != "https" ||
        parsed.host != GetOnlineConversionHost() || parsed.path.compare(0, 5, "/out/") != 0 ||
        !parsed.query.empty() || strchr(address.c_str(), '#'))
      abort();
  }
  return 0;
}
