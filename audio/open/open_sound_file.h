#pragma once

#include "audio/open/open_sound_file_services.h"
#include "audio/stream/sound_source.h"

class LWaitInterface;

// Opening any supported sound file as a source. The built-in reader of the file's lower-cased
// extension comes first; then the platform's audio-file reader; then converters (decoder
// components and plug-ins) that write a temporary file in a private folder, and the FFmpeg route.
// Progress, cancel and messages go through the caller's wait interface. Keeps no state between
// calls; runs on the caller's thread (child decoders run on threads of their own while it waits).
//
// Returns 0 when `*out` holds a usable source, 1 when cancelled (by the wait interface or a
// decoder), 2 when the file cannot be opened. On 1 and 2 `*out` holds the source of the last
// attempt (a failed source with its status). Unless `quiet`, a failure shows the open error
// (ReportOpenError) and "Unable to open file of type '%s'." through `wait`; `wait` may be null
// (never cancelled, nothing shown). `workPath` (may be empty) names a file whose folder takes the
// temporary files instead of the user's caches folder. Temporary files live in a folder of their
// own that goes away with the source that reads them.
[[nodiscard]] int OpenSoundFile(LSoundSource* out,
                                const char* path,
                                LWaitInterface* wait,
                                bool quiet,
                                const char* workPath);

// The same with the given services instead of DefaultOpenSoundServices().
[[nodiscard]] int OpenSoundFileWith(const OpenSoundServices& services,
                                    LSoundSource* out,
                                    const char* path,
                                    LWaitInterface* wait,
                                    bool quiet,
                                    const char* workPath);

// The message after a failed open that is not quiet (the lower-cased extension, at most 259
// characters in all).
inline constexpr char kUnableToOpenTypeText[] = "Unable to open file of type '%s'.";
