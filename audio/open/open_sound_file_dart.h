#pragma once

#include "audio/open/open_sound_file_context.h"

// The ".dart" converter of OpenSoundFile (see SoundConverterRow for the results): the Dart loader
// writes the temporary WAV, which is opened when a built-in reader decodes it; otherwise the
// FFmpeg route decodes that WAV (not the ".dart", which it cannot read) into a WAV of its own.
int ConvertDart(OpenSoundContext& context);
