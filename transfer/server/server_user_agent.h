#pragma once

#include "core/text/long_string.h"

// The User-Agent of dictation-server requests: the product's full name with every blank made a
// '-', a '/' and the program's version as major.minor ("Tarvel-Transcription/0.1"). The program
// hands its version over at start-up (this library does not link the program's shell); until then
// the version reads "0.0". Any thread.

// Keeps `version` ("major.minor" or longer; anything after the minor number is dropped).
void SetServerProgramVersion(const char* version);
// The User-Agent text into `out` (replaced).
void GetServerUserAgent(LLongString* out);
