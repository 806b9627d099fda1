#include "dictation/queue/received_load_marker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/files/app_folders.h"
#include "core/files/file_read.h"
#include "core/files/file_stamp.h"
#include "core/files/path.h"
#include "core/files/replacement_file.h"
#include "core/files/write_string.h"
#include "core/text/long_string.h"
#include "core/text/short_string.h"
#include "dictation/queue/incoming_files.h"
#include "platform/system/hidden_temp_file.h"

namespace {

constexpr char kMarkerName[] = "LoadingReceived";
// The marker's last line after a crash.
constexpr char kCrashedLine[] = "crashed\n";
// Loads cut off in a row after which the file counts as the cause.
constexpr int kMostCutOffLoads = 2;

// The marker's path as Begin last made it, for the crash handler, which reads it only while
// `markerReady` is set.
char markerPath[kPathSize];
std::atomic<bool> markerReady{false};

std::string DataFolder() {
  char folder[kPathSize];
  return GetAppSupportFolder(folder) ? folder : "";
}

// The marker, and the program's other files in its data folder, are written through hidden files.
const sys::HiddenTempFilePlaceAdder kDataFolderPlace({&DataFolder});

bool MarkerPath(char (&out)[kPathSize]) {
  char folder[kPathSize];
  return GetAppSupportFolder(folder) && PathJoin(out, folder, kMarkerName, "");
}

// Which file a load is of: a new file given the same name is another file, and its load another
// load.
struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  FileStamp stamp;

  static FileIdentity At(const char* path) {
    struct stat info;
    if (stat(path, &info) != 0)
      return {};
    return {info.st_dev, info.st_ino, FileStamp::Of(info)};
  }
  bool operator==(const FileIdentity&) const = default;
};

struct Marker {
  int loads = 0;
  FileIdentity file;
  std::string path;
  bool crashed = false;
};

// The marker as it stands: "<loads> <device> <inode> <size> <modified ns>\n<path>\n", then
// kCrashedLine after a crash.
bool ReadMarker(const char* markerFile, Marker* marker) {
  LLongString text;
  if (!ReadWholeFile(markerFile, text))
    return false;
  const char* newline = strchr(text.c_str(), '\n');
  if (!newline)
    return false;
  long long size = 0;
  long long modifiedNs = 0;
  if (sscanf(text.c_str(), "%d %llu %llu %lld %lld", &marker->loads, &marker->file.device,
             &marker->file.inode, &size, &modifiedNs) != 5)
    return false;
  marker->file.stamp = {size, modifiedNs};
  const char* named = newline + 1;
  const char* end = strchr(named, '\n');
  if (!end)
    return false;
  marker->path.assign(named, size_t(end - named));
  marker->crashed = strstr(end + 1, kCrashedLine) == end + 1;
  return true;
}

}  // namespace

void ReceivedLoadMarker::Begin(const char* path) {
  char marker[kPathSize];
  if (!IsIncomingFile(path) || !MarkerPath(marker))
    return;
  if (strcmp(marker, markerPath) != 0) {
    markerReady.store(false);
    CopyBounded(markerPath, marker, sizeof markerPath);
  }
  markerReady.store(true);
  Marker before;
  const FileIdentity file = FileIdentity::At(path);
  const int loads = ReadMarker(marker, &before) && before.path == path && before.file == file
                        ? before.loads + 1
                        : 1;
  char text[kPathSize + 128];
  snprintf(text, sizeof text, "%d %llu %llu %lld %lld\n%s\n", loads, file.device, file.inode,
           static_cast<long long>(file.stamp.size), static_cast<long long>(file.stamp.modifiedNs),
           path);
  ReplacementFile written;
  if (written.Create(marker, 0600) && WriteString(written.Fd(), text))
    (void)written.Commit();  // without the marker a crash costs one more try at the next start
}

void ReceivedLoadMarker::End() {
  char marker[kPathSize];
  if (MarkerPath(marker))
    unlink(marker);
}

void ReceivedLoadMarker::MarkCrashed() {
  if (!markerReady.load())
    return;
  const int fd = open(markerPath, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0)
    return;
  const ssize_t written = write(fd, kCrashedLine, sizeof kCrashedLine - 1);
  (void)written;  // a mark that cannot be written costs one more try
  fsync(fd);
  close(fd);
}

std::string ReceivedLoadMarker::NextToSetAside() {
  char path[kPathSize];
  Marker marker;
  if (!MarkerPath(path) || !ReadMarker(path, &marker))
    return "";
  // The file is gone (loaded and deleted, or kept in "Not Loaded") or is another one: its load
  // ended, and only the marker's removal was cut off.
  if (!(FileIdentity::At(marker.path.c_str()) == marker.file)) {
    unlink(path);
    return "";
  }
  if (!marker.crashed && marker.loads < kMostCutOffLoads)
    return "";
  unlink(path);
  return marker.path;
}
