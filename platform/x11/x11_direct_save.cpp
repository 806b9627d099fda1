/*
 * Helpers for receiving a file that the drag's source saves itself. X11Dnd uses them in order: the
 * offered name on entry, the destination once the taker has chosen a folder, then the source's
 * answer, and the local write if the source hands over the data instead.
 */
#include "platform/x11/x11_direct_save.h"

#include <stdlib.h>
#include <unistd.h>

#include "platform/x11/x11_connection.h"

namespace appkit::xds {
namespace {

// A name longer than a file name can be is not read whole.
constexpr long kMaxNameBytes = 256;

}  // namespace

bool IsUsableFileName(std::string_view name) {
  return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
         name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::optional<std::string> OfferedFileName(X11Connection& connection, ::Window source) {
  Display* display = connection.XDisplay();
  X11ErrorTrap trap(display);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::optional<std::string> name;
  // The length is in 32-bit units: 256 / 4 + 1 = 65 units, or 260 bytes. A longer value leaves
  // `after` above 0 and yields no name.
  if (XGetWindowProperty(display, source, connection.GetAtom(kDirectSave), 0, kMaxNameBytes / 4 + 1,
                         False, AnyPropertyType, &type, &format, &count, &after,
                         &data) == Success &&
      data && format == 8 && after == 0)
    name.emplace(reinterpret_cast<const char*>(data), count);
  if (data)
    XFree(data);
  (void)trap.Finish();
  if (name && !IsUsableFileName(*name))
    name.reset();
  return name;
}

bool NameDestination(X11Connection& connection, ::Window source, const std::string& url) {
  Display* display = connection.XDisplay();
  X11ErrorTrap trap(display);
  XChangeProperty(display, source, connection.GetAtom(kDirectSave), connection.GetAtom(kPlainText),
                  8, PropModeReplace, reinterpret_cast<const unsigned char*>(url.data()),
                  static_cast<int>(url.size()));
  // Finish() waits for the server, so the property is in place before the caller asks for the
  // selection.
  return trap.Finish() == 0;
}

Answer ParseAnswer(std::string_view reply) {
  if (reply == "S")
    return Answer::kSaved;
  if (reply == "F")
    return Answer::kFetchData;
  return Answer::kError;
}

bool WriteFetchedFile(const std::string& path, std::string_view data) {
  // Written beside the folder and linked in whole: a waiter never sees part of it, and a file
  // that is already there is never replaced.
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0)
    return false;
  // For "/a/b/f.txt" the temporary file is made in "/a"; for "b/f.txt" it is made in ".".
  const size_t parentEnd = path.rfind('/', slash - 1);
  std::string temporary =
      (parentEnd == std::string::npos ? std::string(".") : path.substr(0, parentEnd)) +
      "/.xds-XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0)
    return false;
  bool written = true;
  for (size_t at = 0; written && at < data.size();) {
    // write() may take less than it was given, so the loop goes on from where it stopped.
    const ssize_t n = write(fd, data.data() + at, data.size() - at);
    written = n > 0;
    at += written ? static_cast<size_t>(n) : 0;
  }
  // close() comes first so that the descriptor is released even after a failed write. link() fails
  // if the path exists or lies on another file system.
  written = close(fd) == 0 && written && link(temporary.c_str(), path.c_str()) == 0;
  unlink(temporary.c_str());
  return written;
}

}  // namespace appkit::xds
