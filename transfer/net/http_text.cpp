#include "transfer/net/http_text.h"

#include <strings.h>

#include <cstdint>
#include <cstring>

#include "core/text/text_routines.h"

namespace {

constexpr char kStatusPrefix[] = "HTTP/1.";
constexpr size_t kParentUrlSize = 260;
// The longest URL a redirect may produce.
constexpr size_t kMaxResolvedUrl = 8194;
constexpr size_t kNoParent = SIZE_MAX;

// The length of `url`'s first `length` bytes cut back by one component; kNoParent when the text
// ends in "//"; 0 when only "scheme://host" (or a bare host) is left.
size_t ParentLength(const char* url, size_t length) {
  if (length >= 2 && url[length - 1] == '/' && url[length - 2] == '/')
    return kNoParent;
  if (length > 0 && url[length - 1] == '/')
    --length;
  for (size_t i = length; i > 0; --i) {
    if (url[i - 1] == '/')
      return i >= 2 && url[i - 2] == '/' ? 0 : i - 1;
  }
  return 0;
}

}  // namespace

int ParseHttpStatus(const char* statusLine) {
  const char* version = strstr(statusLine, kStatusPrefix);
  if (!version)
    return 0;
  const char* p = version + strlen(kStatusPrefix);
  for (int skipped = 0; skipped < 2 && *p; ++skipped)
    ++p;
  char number[16];
  size_t length = 0;
  while (p[length] && p[length] != ' ' && length + 1 < sizeof number) {
    number[length] = p[length];
    ++length;
  }
  number[length] = 0;
  const int64_t status = StrToInt64(number);
  return status < 0 || status > 999 ? 0 : int(status);
}

bool ParentUrl(char* out, const char* url) {
  out[0] = 0;
  const size_t length = strlen(url);
  if (length >= kParentUrlSize)
    return false;  // a cut URL would name another place
  const size_t parent = ParentLength(url, length);
  if (parent == kNoParent)
    return false;
  memcpy(out, url, parent);
  out[parent] = 0;
  return true;
}

bool ResolveLocation(LLongString* out, const char* baseUrl, const char* location) {
  out->Empty();
  if (strstr(location, kUrlSchemeMark)) {
    out->AssignCString(location);
    return out->length <= kMaxResolvedUrl;
  }
  size_t length = strlen(baseUrl);
  if (location[0] == '/') {
    // Back to scheme://host[:port]: the last text that still has a parent of its own.
    for (;;) {
      const size_t parent = ParentLength(baseUrl, length);
      if (parent == kNoParent)
        return false;
      if (parent == 0)
        break;
      length = parent;
    }
    out->AppendBytes(baseUrl, length);
    out->Append(location);
  } else {
    for (;;) {
      if (strncmp(location, "../", 3) == 0) {
        const size_t parent = ParentLength(baseUrl, length);
        if (parent == kNoParent || parent == 0)
          return false;  // above the host
        length = parent;
        location += 3;
      } else if (strncmp(location, "./", 2) == 0) {
        location += 2;
      } else {
        break;
      }
    }
    out->AppendBytes(baseUrl, length);
    out->AppendChar('/');
    out->Append(location);
  }
  out->Terminate();
  return out->length <= kMaxResolvedUrl;
}

bool IsSafeRequestText(const char* text) {
  return strpbrk(text, "\r\n") == nullptr;
}

bool UrlHasScheme(const char* url, const char* scheme) {
  return strncasecmp(url, scheme, strlen(scheme)) == 0;
}
