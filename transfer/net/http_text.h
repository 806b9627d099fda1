#pragma once

#include <cstddef>

#include "core/text/long_string.h"

// Texts of the HTTP client: status lines, redirect targets and the checks on what it sends. Pure
// functions; any thread.

// What separates a URL's scheme from its host.
inline constexpr char kUrlSchemeMark[] = "://";

// The status of "HTTP/1.x NNN ...": the number after the version and one blank; 0 without
// "HTTP/1.".
int ParseHttpStatus(const char* statusLine);
// `url` cut back by one path component into `out` (at most 259 characters): false, and "", for a
// text ending in "//"; a trailing '/' is dropped first; "" when only "scheme://host" is left.
bool ParentUrl(char* out, const char* url);
// Joins a redirect target to the requested URL: a target with "://" as it stands; "/path" on the
// URL's scheme://host[:port]; otherwise after the URL (taken as a folder), one component removed
// for each leading "../" and each leading "./" skipped. False when the joined text does not fit.
bool ResolveLocation(LLongString* out, const char* baseUrl, const char* location);
// Whether `text` may go into a request line or header: no CR or LF.
bool IsSafeRequestText(const char* text);
// Whether `url` begins with `scheme` ("http://", "https://"), in any letter case.
bool UrlHasScheme(const char* url, const char* scheme);
