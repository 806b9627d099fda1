#pragma once

#include "audio/open/open_sound_file_context.h"
#include "audio/open/open_sound_file_converters.h"

// Reader rows of OpenSoundFile that need more than a path (see SoundReaderRow for the results).

// A component that converts a copy of the file (DecodeQcpFile, DecodeVocWithComponent) into a WAV
// of the private folder, which is then opened: its cancel cancels the open, its failure fails
// this step.
int OpenWithCopyDecoder(OpenSoundContext& context,
                        int (*decode)(DecoderComponents&, LWaitInterface*, CopyDecodeRequest&));
// The Creative Voice reader; a file of the other recorder family that it refuses (status 5) is
// converted by the "devoc" component into a WAV of the private folder, which is then opened.
int OpenVocReader(OpenSoundContext& context);
// The audio editor project import, with the open's wait interface.
int OpenProjectReader(OpenSoundContext& context);
