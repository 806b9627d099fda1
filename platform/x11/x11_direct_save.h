#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <string_view>

namespace appkit {

class X11Connection;

// The direct-save protocol (XDS) on a drop target's side: a source that offers the type
// "XdndDirectSave0" writes the dropped file itself, under the name it put into its window's
// "XdndDirectSave0" property, at the file URL the target puts back into that property before it
// asks for the "XdndDirectSave0" selection. The source answers "S" (written), "F" (could not
// write it: the target fetches the data as "application/octet-stream" and writes it) or "E" (an
// error the source has already shown). Main thread.
namespace xds {

constexpr char kDirectSave[] = "XdndDirectSave0";
constexpr char kOctetStream[] = "application/octet-stream";
// The type of the property's text (a name, or a URL, which is plain ASCII).
constexpr char kPlainText[] = "text/plain";

enum class Answer { kSaved, kFetchData, kError };

// Whether a name from a source can become one file in a folder of ours: not empty, at most 255
// bytes, no "/" or NUL, not "." or "..".
bool IsUsableFileName(std::string_view name);
// The file name in the source window's property; nullopt when it is missing or not usable.
std::optional<std::string> OfferedFileName(X11Connection& connection, ::Window source);
// Puts the URL of the file to write into the source window's property; false when the source
// window is gone.
bool NameDestination(X11Connection& connection, ::Window source, const std::string& url);
// The source's answer; anything but "S" or "F" counts as an error.
Answer ParseAnswer(std::string_view reply);
// Writes fetched data as the promised file, which must not exist yet; it appears whole or not at
// all. False when it could not be written.
bool WriteFetchedFile(const std::string& path, std::string_view data);

}  // namespace xds
}  // namespace appkit
