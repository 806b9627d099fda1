#pragma once

#include <optional>
#include <string>

namespace appkit {

// File URLs as the pasteboard carries them ("public.file-url" data, text/uri-list lines).

// "file://" and the absolute path, percent-encoded except for unreserved characters and "/".
std::string FileUrlFromPath(const std::string& path);
// The path of a file URL of this host (no host, "localhost" or this machine's name),
// percent-decoded; nullopt for another scheme or host, a relative path, a malformed escape or an
// escaped NUL.
std::optional<std::string> PathFromFileUrl(const std::string& url);

}  // namespace appkit
