#include "core/files/copy_or_replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>

#include "core/files/fd_io.h"
#include "core/files/replacement_file.h"
#include "core/text/containers.h"

namespace {

constexpr size_t kCopyChunkBytes = 65536;
constexpr size_t kXattrListBytes = 65536;
constexpr size_t kXattrValueBytes = 65536;
// Permission bits carried over; set-id and sticky bits are not.
constexpr mode_t kCopiedModeBits = 0777;

bool CopyData(int from, int to) {
  LArray<uint8_t> chunk(kCopyChunkBytes);
  if (!chunk.data)
    return false;
  for (;;) {
    int64_t got = ReadFully(from, chunk.data, kCopyChunkBytes);
    if (got < 0)
      return false;
    if (got == 0)
      return true;
    if (!WriteFully(to, chunk.data, uint64_t(got)))
      return false;
    if (uint64_t(got) < kCopyChunkBytes)
      return true;
  }
}

// Extended attributes (and with them access-control lists) as far as the destination's file system
// takes them; a refused attribute is no failure of the copy.
void CopyExtendedAttributes(int from, int to) {
  LArray<char> names(kXattrListBytes);
  LArray<char> value(kXattrValueBytes);
  if (!names.data || !value.data)  // no memory: the copy goes on without its attributes
    return;
  ssize_t listLength = flistxattr(from, names.data, kXattrListBytes);
  if (listLength <= 0)
    return;
  for (ssize_t at = 0; at < listLength;) {
    const char* name = names.data + at;
    size_t nameLength = strnlen(name, size_t(listLength - at));
    ssize_t valueLength = fgetxattr(from, name, value.data, kXattrValueBytes);
    if (valueLength >= 0)
      fsetxattr(to, name, value.data, size_t(valueLength), 0);
    at += ssize_t(nameLength) + 1;
  }
}

// The copy; `mode` is the copy's permission bits, or -1 for the source's own.
bool CopyWithMode(const char* source, const char* destination, int mode) {
  int from = open(source, O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (from == -1)
    return false;
  struct stat info;
  if (fstat(from, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(from);
    return false;
  }
  const mode_t bits = (mode < 0 ? info.st_mode : mode_t(mode)) & kCopiedModeBits;
  ReplacementFile copy;
  bool ok = copy.Create(destination, bits) && CopyData(from, copy.Fd());
  if (ok) {
    CopyExtendedAttributes(from, copy.Fd());
    // Attributes may carry an access list that changes the mode; the chosen bits win.
    fchmod(copy.Fd(), bits);
    const timespec times[2] = {info.st_atim, info.st_mtim};
    futimens(copy.Fd(), times);
    ok = copy.Commit();
  }
  close(from);
  return ok;
}

}  // namespace

bool CopyOrReplaceFile(const char* source, const char* destination) {
  return CopyWithMode(source, destination, -1);
}

bool CopyOrReplaceFileWithMode(const char* source, const char* destination, mode_t mode) {
  return CopyWithMode(source, destination, int(mode));
}
