/*
 * Turns numbered resources into mouse cursors and keeps them by id, so a repeated request only
 * sets the cursor made before. A new id goes through the hot spot, the picture and the cursor in
 * that order, and is cached only when a picture loaded. A shared flag tells the loader that the
 * cursor is hidden and has to be shown again.
 */
#include "gui/images/cursor_resource.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "core/files/file_lock.h"
#include "core/files/path.h"
#include "gui/images/gui_image.h"
#include "gui/images/resource_image.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/main_thread.h"

namespace {

constexpr int kLockTimeoutMs = 3000;
constexpr int kCursorFileType = 2;

std::map<int, std::shared_ptr<appkit::Cursor>>& CursorCache() {
  // Allocated once and never deleted, so no cursor is destroyed during process exit.
  static auto* cache = new std::map<int, std::shared_ptr<appkit::Cursor>>();
  return *cache;
}

bool g_hiddenByToolkit = false;

// Reads `count` bytes at `offset`; false when the file is shorter.
bool ReadAt(int fd, off_t offset, unsigned char* out, size_t count) {
  return pread(fd, out, count, offset) == static_cast<ssize_t>(count);
}

}  // namespace

bool ReadCursorHotSpot(const char* path, int* x, int* y) {
  if (!path)
    return false;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  bool found = false;
  unsigned char header[14];
  if (FlockWithRetry(fd, LOCK_SH | LOCK_NB, kLockTimeoutMs) == 0 &&
      ReadAt(fd, 0, header, sizeof(header))) {
    // The fields are 16-bit little-endian: bytes 2 and 0 give type 2. The outputs are written only
    // when the type and count checks pass.
    const int type = header[2] | header[3] << 8;
    const int count = header[4] | header[5] << 8;
    // Bytes 6-9 are the first picture's width, height, colour count and a reserved byte.
    if (type == kCursorFileType && count != 0) {
      *x = header[10] | header[11] << 8;
      *y = header[12] | header[13] << 8;
      found = true;
    }
  }
  // Also gives up the shared lock, which belongs to this open of the file.
  close(fd);
  return found;
}

void LoadCursorResource(int id, int x, int y) {
  APPKIT_CHECK_MAIN_THREAD();
  auto cached = CursorCache().find(id);
  if (cached != CursorCache().end()) {
    cached->second->Set();
    return;
  }
  char name[16];
  std::snprintf(name, sizeof(name), "%d", id);
  // One negative coordinate is enough to discard both.
  bool haveHotSpot = x >= 0 && y >= 0;
  if (!haveHotSpot) {
    char curPath[kPathSize];
    haveHotSpot =
        GetResourceFilePath("cur", name, "cur", curPath) && ReadCursorHotSpot(curPath, &x, &y);
  }
  if (g_hiddenByToolkit) {
    appkit::Cursor::Unhide();
    g_hiddenByToolkit = false;
  }
  LGuiImage image;
  if (!image.LoadResource(name))
    return;
  if (!haveHotSpot) {
    const gfx::Size size = image.Size();
    // A 32-pixel side gives 15; a 1-pixel side would give -1 and is held at 0.
    x = std::max(static_cast<int>(size.width * 0.5) - 1, 0);
    y = std::max(static_cast<int>(size.height * 0.5) - 1, 0);
  }
  std::shared_ptr<appkit::Cursor> cursor =
      appkit::Cursor::FromImage(image.image, gfx::Point{double(x), double(y)});
  cursor->Set();
  CursorCache()[id] = cursor;
}

void LoadWaitCursor() {
  LoadCursorResource(kWaitCursorId, -1, -1);
}

bool IsCursorHiddenByToolkit() {
  return g_hiddenByToolkit;
}

void SetCursorHiddenByToolkit(bool hidden) {
  g_hiddenByToolkit = hidden;
}

void ClearCursorCacheForTesting() {
  CursorCache().clear();
}
