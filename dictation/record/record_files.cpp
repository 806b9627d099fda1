#include "dictation/record/record_files.h"

#include <strings.h>

#include <cctype>
#include <cstring>

#include "core/files/path.h"
#include "core/text/short_string.h"

bool IsKeyFileName(const char* name) {
  for (int i = 0; i < 8; ++i) {
    if (!isdigit(static_cast<unsigned char>(name[i])))
      return false;
  }
  return strcasecmp(name + 8, ".dat") == 0;
}

bool IsListedKeyFileName(const char* name) {
  return IsKeyFileName(name) || strcmp(name, kWelcomeKeyFileName) == 0;
}

bool RecordSiblingPath(const char* datPath, const char* suffix, char* out, std::string* unfit) {
  char base[kPathSize];
  if (!PathChangeExtension(base, datPath, "")) {
    out[0] = 0;
    return false;
  }
  size_t baseLength = strlen(base);
  size_t suffixLength = strlen(suffix);
  if (baseLength + suffixLength > kPathMaxChars) {
    if (unfit)
      *unfit = std::string(base) + suffix;
    out[0] = 0;
    return false;
  }
  memcpy(out, base, baseLength);
  memcpy(out + baseLength, suffix, suffixLength + 1);
  return true;
}

bool RecordFileIterator::Open(const char* datPath) {
  char folder[kPathSize];
  char title[kPathSize];
  if (!PathGetFolder(folder, datPath) || !PathGetFileTitle(title, datPath)) {
    titleLength_ = 0;
    return false;
  }
  titleLength_ = CopyBounded(title_, title, sizeof title_);
  if (titleLength_ == 0)
    return false;
  return DirIterator::Open(folder, "*");
}

bool RecordFileIterator::Accept(const char* name) {
  return titleLength_ > 0 && strncmp(name, title_, titleLength_) == 0 && DirIterator::Accept(name);
}
