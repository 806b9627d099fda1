#pragma once

#include <functional>
#include <string>

class ScopedRestore;

namespace sys {

// Handing URLs and files to the user's preferred applications: "xdg-open <url>" started from an
// argument vector (the URL is one argument, never read by a shell) and not waited for. Tests
// install a recording opener instead. Any thread.

inline constexpr char kOpenerProgram[] = "xdg-open";

// Opens `url` (an absolute URL, "file://" URLs included). True when the opener was started.
[[nodiscard]] bool OpenUrl(const char* url);

// Opens `url` as OpenUrl does, but what the opener prints (its own complaints and those of the
// programs it tries) is collected instead of reaching the terminal, and a background thread waits
// for the opener's end: then `ended` runs on that thread with whether the address was opened (the
// opener started and exited with status 0) and what it printed. With a testing opener installed,
// `ended` runs at once with its answer and no output.
void OpenUrlWatched(const char* url,
                    std::function<void(bool opened, const std::string& output)> ended);

// Every later OpenUrl (and OpenUrlWatched) goes to `opener` instead of xdg-open, until the returned
// restorer puts xdg-open back.
ScopedRestore SetUrlOpenerForTesting(std::function<bool(const char* url)> opener);

// Whether the process may observe and control the user interface of other programs. On this
// system no grant is needed: always true.
bool IsProcessTrusted();

}  // namespace sys
