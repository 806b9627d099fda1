#pragma once

#include "audio/open/open_sound_file_services.h"

// The decoder components of this system as OpenSoundFile finds them: decoder plug-ins whose
// command lines a Debian tool answers as it is resolve to that tool; every other name goes to the
// core library's component service (GetComponentPath, EnsureComponentInstalled,
// RunInstallOnDemand). Stateless; any thread.

// When `name` is a plug-in that a Debian tool stands in for: true with the tool's path in
// `pathOut` (260 bytes) when the tool is installed; false with `pathOut` empty otherwise.
[[nodiscard]] bool FindPluginStandIn(const char* name, char (&pathOut)[kPathSize]);

// The DecoderComponents of this system. Lives as long as the process.
DecoderComponents& SystemDecoderComponents();
