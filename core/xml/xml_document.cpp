/*
 * Turns a file or a text into an XML tree and a tree back into text. A load checks existence, then
 * memory, then reads the whole file, and hands the text to the same Parse that callers may use
 * directly. Cancellation is asked for between these steps and again after parsing.
 */
#include "core/xml/xml_document.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>

#include "core/files/file_read.h"
#include "core/files/file_system.h"
#include "core/memory/memory.h"
#include "core/text/utf.h"
#include "core/xml/xml_parser.h"

namespace {

void SetLoadError(char* error, const char* format, const char* path) {
  char message[XmlDocument::kErrorSize * 2];
  snprintf(message, sizeof message, format, path ? path : "");
  CopyUtf8Truncated(error, message, XmlDocument::kErrorSize);
}

bool IsCancelled(LWaitInterface* wait) {
  return wait && wait->IsCancelled();
}

}  // namespace

int XmlDocument::LoadFile(XmlNode* root, LWaitInterface* wait, const char* path, char* error) {
  error[0] = 0;
  if (!path || !FileExists(path)) {
    SetLoadError(error, "File does not exist: %s", path);
    return 2;
  }
  struct stat info {};
  // A failed stat counts as size 0, which leaves it to the read below to report the problem.
  const int64_t size = stat(path, &info) == 0 ? static_cast<int64_t>(info.st_size) : 0;
  // The division comes first so that the multiplication cannot overflow. Memory of exactly 20
  // times the size is refused.
  if (size > INT64_MAX / kMemoryPerFileByte || GetAvailableMemory() <= size * kMemoryPerFileByte) {
    SetLoadError(error, "Conversion failed. Low memory. The file is too large to convert.",
                 nullptr);
    return 2;
  }
  if (IsCancelled(wait))
    return 1;
  LLongString text;
  if (!ReadTextFile(path, text)) {
    SetLoadError(error, "Cannot open xml file: %s", path);
    return 2;
  }
  if (IsCancelled(wait))
    return 1;
  return Parse(root, wait, text.c_str(), error);
}

int XmlDocument::Parse(XmlNode* root, LWaitInterface* wait, const char* text, char* error) {
  XmlParser parser(text, wait);
  root->ParseContent(&parser);
  CopyUtf8Truncated(error, parser.error, kErrorSize);
  // Cancelling does not undo anything: nodes built so far stay under `root`.
  return parser.cancelled || IsCancelled(wait) ? 1 : 0;
}

void XmlDocument::Write(const XmlNode& root, LLongString* out) {
  for (const XmlNode* child = root.firstChild; child; child = child->next)
    child->Write(out, 0);
  out->Terminate();
}
