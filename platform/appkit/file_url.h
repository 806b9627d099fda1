#pragma once

#include <optional>
#include <string>
#include <vector>

namespace appkit {

// File URLs as the pasteboard carries them ("public.file-url" data, text/uri-list lines).

// "file://" and the absolute path, percent-encoded except for unreserved characters and "/".
std::string FileUrlFromPath(const std::string& path);
// The path of a file URL of this host (no host, "localhost" or this machine's name),
// percent-decoded; nullopt for another scheme or host, a relative path, a malformed escape or a
// NUL (raw or escaped).
std::optional<std::string> PathFromFileUrl(const std::string& url);
// The paths of the file URLs of this host in a text/uri-list, in order: one URL a line (LF or
// CR LF; trailing NULs and spaces are dropped); comment lines and other URLs are skipped.
std::vector<std::string> PathsFromUriList(const std::string& text);

}  // namespace appkit
