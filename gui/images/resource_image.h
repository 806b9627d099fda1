#pragma once

#include <memory>

#include "platform/graphics/image.h"

// Images of the program's resource folder ("resources" below the bundle's resources folder),
// kept in sub-folders named by type: "<resources>/tiff/<name>.tiff", "icns/<name>.icns",
// "png/<name>.png". Main thread or any thread (files and gfx::Image only).

// The first of the three files that exists for the name; false (and `out` empty) when none does.
// `out` holds kPathSize bytes.
[[nodiscard]] bool GetResourceImagePath(const char* name, char* out);
// "<resources>/<folder>/<name>.<extension>" when that file exists; false (and `out` empty)
// otherwise. `out` holds kPathSize bytes.
[[nodiscard]] bool GetResourceFilePath(const char* folder,
                                       const char* name,
                                       const char* extension,
                                       char* out);
// The image of the first existing file for the name, else the picture source's; null when there
// is neither or the file cannot be read (no .icns is shipped, and none is read).
std::shared_ptr<const gfx::Image> LoadResourceImage(const char* name);
// The image named by the decimal id ("%d").
std::shared_ptr<const gfx::Image> LoadResourceImageId(int id);

// Where a picture comes from when the resource folder has no file of its name: the program
// installs one at start-up (the desktop's icon theme); without one such a picture is missing.
// The source is called from any thread that loads a picture and answers null for names it does
// not know.
using PictureSource = std::shared_ptr<const gfx::Image> (*)(const char* name);
void SetPictureSource(PictureSource source);
// The picture of the installed source for the name; null without a source or such a picture.
std::shared_ptr<const gfx::Image> LoadSourcePicture(const char* name);
