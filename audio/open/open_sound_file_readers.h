#pragma once

#include <cstddef>

#include "audio/open/open_sound_file_context.h"

// The built-in readers of OpenSoundFile by lower-cased extension, first match wins. A row opens
// the file into the context's output and answers 0 (usable), 1 (cancelled: stop with 1) or 2
// (failed: the output holds the failed source, the platform reader comes next). Adding a reader is
// adding a row. Stateless; any thread.
struct SoundReaderRow {
  const char* extension;  // lower case, with its dot
  const char* name;       // of the reader, for logs and tests
  int (*open)(OpenSoundContext& context);
};

// The row whose extension equals the lower-cased `extension`, or null.
const SoundReaderRow* FindSoundReaderRow(const char* extension);
// Every row, in order (`*count` of them), for tests that try each reader.
const SoundReaderRow* SoundReaderRows(size_t* count);
