/*
 * Builds the form parameters and file parts of one server request and releases what the request
 * holds. SetParameter is the common way in: the constructor, AddSession and AddFile all store
 * through it, and EncodeParameters later writes the whole map out as one text. AddFile does
 * everything that can fail before it touches the request, so a failed call leaves parameters and
 * parts as they were.
 */
#include "core/net/server_request.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/crypto/md5.h"
#include "core/text/format.h"
#include "core/text/url_escape.h"

namespace {

constexpr char kServerProductName[] = "Velmora";

// The text after the last '/' or '\' of `path`.
const char* LastPathComponent(const char* path) {
  const char* name = path;
  for (const char* c = path; *c; ++c) {
    if (*c == '/' || *c == '\\')
      name = c + 1;
  }
  return name;
}

// Reads the whole of `fd` (`size` bytes) into `bytes`; false on a short read or an error.
bool ReadWhole(int fd, uint8_t* bytes, uint64_t size) {
  uint64_t done = 0;
  while (done < size) {
    // May deliver fewer bytes than asked, so the loop goes on from `done`. A return of 0 before
    // `size` means that the file has become shorter since it was measured.
    const ssize_t n = read(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += uint64_t(n);
  }
  return true;
}

}  // namespace

ServerRequest::ServerRequest() {
  SetParameter(kSdkVersionName, kSdkVersion);
  resultText.AssignCString(kSuccess);
}

ServerRequest::~ServerRequest() {
  // The reply first, then what the request was built from; each member frees what it owns.
  resultText.Release();
  replyText.Release();
  expectedFile.buffer.Reset();
  // The root is a member and not on the heap, so only the nodes below it are destroyed here.
  XmlNodeList::Destroy(&response.firstChild);
  fileParts.Clear();
}

void ServerRequest::SetParameter(const char* name, const char* value) {
  // A null value is stored as an empty text, so Parameter returns null only for a name that was
  // never set.
  parameters.Insert(name, LPtr<LLongString>(new LLongString(value ? value : "")));
}

const char* ServerRequest::Parameter(const char* name) const {
  const StringTreeNode* node = parameters.Find(name);
  return node ? node->Value() : nullptr;
}

void ServerRequest::AddSession(const char* session) {
  SetParameter(kSessionName, session);
}

bool ServerRequest::AddFile(const char* prefix, const char* path, const char* name) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct stat info;
  ServerFilePart* part = nullptr;
  bool read = false;
  // Waits while another process holds an exclusive lock. The size is taken under the lock, and its
  // limit is what makes the 32-bit cast for the checksum lossless.
  if (flock(fd, LOCK_SH) == 0 && fstat(fd, &info) == 0 && info.st_size >= 0 &&
      uint64_t(info.st_size) <= kMaxFileBytes) {
    part = new ServerFilePart;
    part->byteCount = uint64_t(info.st_size);
    // A one-byte block for an empty file, so that the part always holds an array.
    read = part->bytes.Allocate(part->byteCount ? part->byteCount : 1) &&
           ReadWhole(fd, part->bytes.data, part->byteCount);
  }
  close(fd);  // also drops the lock
  // Covers a failed lock, size check, allocation or read; `part` may still be null, which delete
  // accepts.
  if (!read) {
    delete part;
    return false;
  }
  char md5[kMd5HexSize];
  Md5HexDigest(part->bytes.data, uint32_t(part->byteCount), md5);
  part->md5.AssignCString(md5);
  part->name.AssignCString(name && name[0] ? name : LastPathComponent(path));
  LLongString field;
  // The prefix is put directly before the suffix: "file" gives "filename", "filesize" and
  // "filemd5hash". A second file with the same prefix replaces these parameters but still adds a
  // part.
  field.Format("%sname", prefix);
  SetParameter(field.c_str(), part->name.c_str());
  field.Format("%ssize", prefix);
  char size[24];
  snprintf(size, sizeof size, "%llu", static_cast<unsigned long long>(part->byteCount));
  SetParameter(field.c_str(), size);
  field.Format("%smd5hash", prefix);
  SetParameter(field.c_str(), md5);
  // From here on the request owns the part; adding at the end keeps the order of the calls.
  fileParts.PushBack(part);
  return true;
}

void ServerRequest::SetResult(const char* format, ...) {
  // The old text goes before the arguments are formatted, so none of them may point into
  // resultText.
  resultText.Empty();
  va_list args;
  va_start(args, format);
  FormatToStringV(&resultText, format, args);
  va_end(args);
  resultText.Terminate();
}

LLongString ServerRequest::DisplayName() const {
  LLongString name;
  if (command[0])
    name.Format("%s [%s]", kServerProductName, command);
  else
    name.AssignCString(kServerProductName);
  return name;
}

void ServerRequest::EncodeParameters(LLongString* out) const {
  out->Empty();
  bool first = true;
  for (const StringTreeNode* node = parameters.First(); node; node = StringTree::Next(node)) {
    // The separator goes before every pair but the first, which gives "sdkver=4&session=S1" with
    // no '&' at either end.
    if (!first)
      out->PushChar('&');
    first = false;
    AppendFormEncoded(out, node->Key());
    out->PushChar('=');
    AppendFormEncoded(out, node->Value());
  }
  out->Terminate();
}
