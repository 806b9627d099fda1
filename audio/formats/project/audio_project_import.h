#pragma once

#include "audio/stream/sound_source.h"

class LWaitInterface;

inline constexpr char kCreatingClipCaption[] = "Creating Clip";
// The extension of the projects OpenAudioProject reads.
inline constexpr char kAudioProjectExtension[] = ".aup";

// Imports a project (".aup") of the open-source audio editor as one mono source: every block file
// of every clip is read with the Sun audio / block-file reader, copied into the sound cache
// (which must have its folder) and laid out on its track's timeline; the tracks are then mixed
// into one channel. Block files that cannot be read, and names that would reach outside the
// project's data folder ("/", "\" or ".."), are skipped. Returns 0 with the mix in `*out`; 1 when
// `wait` said cancel and 2 when there is no "project" element or nothing could be read, `*out`
// then being the shared silent source. The caller's thread; `wait` may be null.
[[nodiscard]] int OpenAudioProject(LSoundSource* out, LWaitInterface* wait, const char* path);
