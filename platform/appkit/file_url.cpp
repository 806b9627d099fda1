/*
 * Turns paths into file URLs and back, byte by byte, and collects the paths from a URI list. The
 * list reader trims each line and passes it to PathFromFileUrl, which checks scheme and host
 * before it decodes; a refused line is skipped and the rest still read.
 */
#include "platform/appkit/file_url.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <utility>

namespace appkit {
namespace {

constexpr char kScheme[] = "file://";

bool IsUnreserved(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

bool IsThisHost(const std::string& host) {
  if (host.empty() || host == "localhost")
    return true;
  // The zeroed buffer and the size less one keep the name terminated even if it is cut short.
  char name[HOST_NAME_MAX + 1] = {};
  return gethostname(name, sizeof name - 1) == 0 && host == name;
}

}  // namespace

std::string FileUrlFromPath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = kScheme;
  for (unsigned char c : path) {
    if (IsUnreserved(c)) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      // The high half comes first: a space, 0x20, becomes "%20".
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

std::optional<std::string> PathFromFileUrl(const std::string& url) {
  // sizeof counts the terminating NUL, hence the 1 taken off.
  const size_t schemeLength = sizeof kScheme - 1;
  // A NUL, raw or escaped, would cut the path short and name another file.
  if (url.size() <= schemeLength || url.compare(0, schemeLength, kScheme) != 0 ||
      url.find('\0') != std::string::npos)
    return std::nullopt;
  const size_t slash = url.find('/', schemeLength);
  if (slash == std::string::npos || !IsThisHost(url.substr(schemeLength, slash - schemeLength)))
    return std::nullopt;
  std::string path;
  for (size_t i = slash; i < url.size(); ++i) {
    if (url[i] != '%') {
      path += url[i];
      continue;
    }
    // Both digits must lie within the text, so a URL ending in "%4" is refused.
    const int high = i + 2 < url.size() ? HexValue(url[i + 1]) : -1;
    const int low = i + 2 < url.size() ? HexValue(url[i + 2]) : -1;
    if (high < 0 || low < 0 || (high == 0 && low == 0))
      return std::nullopt;
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return path;
}

std::vector<std::string> PathsFromUriList(const std::string& text) {
  std::vector<std::string> paths;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(start, end - start);
    // After a last line without a newline this passes the end and stops the loop.
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\0' || line.back() == ' '))
      line.pop_back();
    if (line.empty() || line[0] == '#')
      continue;
    if (std::optional<std::string> path = PathFromFileUrl(line))
      paths.push_back(std::move(*path));
  }
  return paths;
}

}  // namespace appkit
