#pragma once

#include "core/files/path.h"

// Settles `path` (in place) on a name that no file has and creates that file, empty, exclusively
// (O_EXCL), so that two conversions of the same title at once never share an output: when the
// name is taken, "title 1.ext", "title 2.ext" ... are tried in the same folder. False, with no file
// created, when a name would not fit in kPathSize bytes (it is refused rather than cut, since a cut
// name names another file) or the folder refuses the file.
[[nodiscard]] bool MakeUniqueFileName(char (&path)[kPathSize]);

// The output path of a conversion of `inputPath`: `folder`, the input's file title and
// `extension`. False when it would not fit in kPathSize bytes.
[[nodiscard]] bool MakeConversionOutputPath(char (&out)[kPathSize],
                                            const char* folder,
                                            const char* inputPath,
                                            const char* extension);
