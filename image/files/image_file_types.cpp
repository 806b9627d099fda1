/*
 * Maps file extensions and save kinds to image type ids through two constant tables. The extension
 * is cut from the path, lower-cased into a small buffer and compared row by row; a save kind is a
 * direct index.
 */
#include "image/files/image_file_types.h"

#include <cstring>

namespace {

struct ExtensionRow {
  const char* extension;
  int32_t id;
};

// Extensions must be written in lower case with their dot, and need to fit the 8-byte buffer of
// the lookup. Several may share one id.
constexpr ExtensionRow kExtensions[] = {
    {".bmp", 0},  {".dng", 1},   {".heic", 3},  {".heif", 3}, {".jpg", 4},  {".jpeg", 4},
    {".jpe", 4},  {".jfif", 4},  {".pcx", 6},   {".png", 8},  {".pnm", 9},  {".pbm", 10},
    {".pgm", 11}, {".ppm", 12},  {".psd", 13},  {".ras", 14}, {".raw", 15}, {".cr2", 16},
    {".crw", 16}, {".erf", 17},  {".raf", 18},  {".dcr", 19}, {".kdc", 19}, {".mos", 20},
    {".mrw", 21}, {".nef", 22},  {".nrw", 22},  {".orf", 23}, {".rw2", 24}, {".pef", 25},
    {".ptx", 25}, {".srw", 26},  {".arw", 27},  {".srf", 27}, {".sr2", 27}, {".tga", 28},
    {".tif", 29}, {".tiff", 29}, {".wbmp", 30},
};

// Indexed by save kind: kind 4 gives type 8, PNG.
constexpr int32_t kSaveKindTypes[kImageSaveKindCount] = {4,  0,  -1, 6,  8,  9,  10,
                                                         11, 12, 13, 14, 28, 29, 30};

}  // namespace

bool ImageFileTypeFromExtension(const char* path, int32_t* id) {
  *id = -1;
  if (!path)
    return false;
  // Searching only after the last separator keeps a dot in a directory name from counting.
  const char* name = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '/' || *p == '\\')
      name = p + 1;
  }
  const char* dot = std::strrchr(name, '.');
  if (!dot)
    return false;
  char lower[8];
  const size_t length = std::strlen(dot);
  // The buffer holds seven characters and the terminator; anything longer than that matches no
  // row.
  if (length >= sizeof lower)
    return false;
  // Runs up to and including `length`, so the terminator is copied too.
  for (size_t i = 0; i <= length; ++i) {
    const char c = dot[i];
    lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  for (const ExtensionRow& row : kExtensions) {
    if (std::strcmp(lower, row.extension) == 0) {
      *id = row.id;
      return true;
    }
  }
  return false;
}

int32_t ImageSaveKindToType(int32_t kind) {
  return kind >= 0 && kind < kImageSaveKindCount ? kSaveKindTypes[kind] : -1;
}
