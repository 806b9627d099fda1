#pragma once

#include "audio/stream/sound_source.h"

// Opens a message-on-hold (".moh") file as one 11025 Hz mono source: every segment is decoded into
// a numbered file of 16-bit samples in a private folder (mode 0700, made in the user's caches
// folder), and the segments play back to back. The folder goes away with the source. A segment
// whose check byte does not match still plays, and ends the walk. Status 4 when the file cannot be
// opened or locked, 3 when its header is cut short, 9 when the private folder cannot be made;
// otherwise the source is usable, and empty when no segment could be read. Several files may be
// open at once. Any thread.
LSoundSource OpenMohFile(const char* path);
