#include "gui/images/resource_image.h"

#include <cstdio>
#include <cstring>

#include "core/files/file_system.h"
#include "core/files/path.h"
#include "core/system/main_bundle.h"

namespace {

// The sub-folders and extensions, in the order they are tried.
constexpr const char* kImageTypes[] = {"tiff", "icns", "png"};

}  // namespace

bool GetResourceImagePath(const char* name, char* out) {
  out[0] = 0;
  if (!name || !*name)
    return false;
  char resources[kPathSize];
  GetResourcesFolderPath(resources, sizeof(resources));
  if (!resources[0])
    return false;
  char folder[kPathSize];
  if (!PathJoin(folder, resources, "resources", ""))
    return false;
  for (const char* type : kImageTypes) {
    char candidate[kPathSize];
    char typeFolder[kPathSize];
    char extension[16];
    std::snprintf(extension, sizeof(extension), ".%s", type);
    if (PathJoin(typeFolder, folder, type, "") &&
        PathJoin(candidate, typeFolder, name, extension) && FileExists(candidate)) {
      std::memcpy(out, candidate, kPathSize);
      return true;
    }
  }
  return false;
}

std::shared_ptr<const gfx::Image> LoadResourceImage(const char* name) {
  char path[kPathSize];
  if (!GetResourceImagePath(name, path))
    return nullptr;
  const size_t length = std::strlen(path);
  if (length < 4 || std::strcmp(path + length - 4, ".png") != 0)
    return nullptr;
  gfx::Image image = gfx::Image::LoadPng(path);
  if (image.IsEmpty())
    return nullptr;
  return std::make_shared<const gfx::Image>(std::move(image));
}

std::shared_ptr<const gfx::Image> LoadResourceImageId(int id) {
  char name[16];
  std::snprintf(name, sizeof(name), "%d", id);
  return LoadResourceImage(name);
}
