/*
 * Turns a picture name or number into an image. The file lookup goes first, type by type, and the
 * installed source is asked only when no file exists. The source pointer is the one piece of state
 * the functions share; it is atomic because a load may run on another thread than the one that
 * installs the source.
 */
#include "gui/images/resource_image.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/files/file_system.h"
#include "core/files/path.h"
#include "core/system/main_bundle.h"
#include "platform/imageio/image_file.h"

namespace {

// The sub-folders and extensions, in the order they are tried.
constexpr const char* kImageTypes[] = {"tiff", "icns", "png"};

std::atomic<PictureSource> g_pictureSource{nullptr};

}  // namespace

void SetPictureSource(PictureSource source) {
  g_pictureSource.store(source);
}

std::shared_ptr<const gfx::Image> LoadSourcePicture(const char* name) {
  // Loaded once, so the pointer tested is the one called, even when another thread replaces it in
  // between.
  const PictureSource source = g_pictureSource.load();
  return source && name && *name ? source(name) : nullptr;
}

bool GetResourceFilePath(const char* folder, const char* name, const char* extension, char* out) {
  out[0] = 0;
  if (!name || !*name)
    return false;
  char resources[kPathSize];
  GetResourcesFolderPath(resources, sizeof(resources));
  if (!resources[0])
    return false;
  char root[kPathSize];
  char typeFolder[kPathSize];
  char dotted[16];
  std::snprintf(dotted, sizeof(dotted), ".%s", extension);
  char candidate[kPathSize];
  if (PathJoin(root, resources, "resources", "") && PathJoin(typeFolder, root, folder, "") &&
      PathJoin(candidate, typeFolder, name, dotted) && FileExists(candidate)) {
    std::memcpy(out, candidate, kPathSize);
    return true;
  }
  return false;
}

bool GetResourceImagePath(const char* name, char* out) {
  for (const char* type : kImageTypes) {
    if (GetResourceFilePath(type, name, type, out))
      return true;
  }
  return false;
}

std::shared_ptr<const gfx::Image> LoadResourceImage(const char* name) {
  char path[kPathSize];
  if (!GetResourceImagePath(name, path))
    return LoadSourcePicture(name);
  gfx::Image image = imageio::LoadImageFile(path);
  // The file was found but gave no image: the source is not asked, as it stands in only for absent
  // files.
  if (image.IsEmpty())
    return nullptr;
  return std::make_shared<const gfx::Image>(std::move(image));
}

std::shared_ptr<const gfx::Image> LoadResourceImageId(int id) {
  // Room for the longest int: -2147483648 takes 11 characters and the terminator.
  char name[16];
  std::snprintf(name, sizeof(name), "%d", id);
  return LoadResourceImage(name);
}
