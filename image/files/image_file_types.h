#pragma once

#include <cstdint>

// The image file types by id, found from a file's extension, and the save kinds the callers
// choose. Read-only tables; any thread.

// Every type id is below this bound.
inline constexpr int32_t kImageFileTypeCount = 31;
// Save kinds are below this bound; kind 2 (GIF) has no type id.
inline constexpr int32_t kImageSaveKindCount = 14;
inline constexpr int32_t kImageSaveKindGif = 2;

// Type ids of the codecs (ids 1 and 15-27 are camera RAW and DNG; 2, 5 and 7 are unused).
inline constexpr int32_t kImageTypeBmp = 0;
inline constexpr int32_t kImageTypeDng = 1;
inline constexpr int32_t kImageTypeHeif = 3;
inline constexpr int32_t kImageTypeJpeg = 4;
inline constexpr int32_t kImageTypePcx = 6;
inline constexpr int32_t kImageTypePng = 8;
inline constexpr int32_t kImageTypePnm = 9;
inline constexpr int32_t kImageTypePbm = 10;
inline constexpr int32_t kImageTypePgm = 11;
inline constexpr int32_t kImageTypePpm = 12;
inline constexpr int32_t kImageTypePsd = 13;
inline constexpr int32_t kImageTypeSunRaster = 14;
inline constexpr int32_t kImageTypeFirstCameraRaw = 15;
inline constexpr int32_t kImageTypeLastCameraRaw = 27;
inline constexpr int32_t kImageTypeTga = 28;
inline constexpr int32_t kImageTypeTiff = 29;
inline constexpr int32_t kImageTypeWbmp = 30;

// The extension of `path` (from the last '.' after the last '/' or '\'), lower-cased, looked up
// in the table; sets the id and answers true, or sets -1 and answers false.
bool ImageFileTypeFromExtension(const char* path, int32_t* id);

// The type id of a save kind; -1 for kind 2 and for kinds outside 0-13.
int32_t ImageSaveKindToType(int32_t kind);

// True for the camera RAW and DNG ids.
inline bool IsCameraRawImageType(int32_t id) {
  return id == kImageTypeDng || (id >= kImageTypeFirstCameraRaw && id <= kImageTypeLastCameraRaw);
}
