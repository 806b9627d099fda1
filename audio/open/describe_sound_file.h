#pragma once

#include "platform/audiofile/file_description.h"

// Describes a sound file for people to read: its container, the codec of its audio and the bit
// rate. A WAV file of integer, float or G.711 samples is described from its header by our own
// reader, so describing it never loads FFmpeg; every other file is described by FFmpeg, which is
// opened (and its log routed to the program's log) only then. Any thread.

// Fills `out` for the WAV file at `path` from its header: false when the file does not begin with
// a RIFF/WAVE header or holds samples of another kind (left to FFmpeg then).
bool DescribeWaveFile(const char* path, audiofile::FileDescription* out);

// DescribeWaveFile, or FFmpeg's description where that gives none; false when neither describes
// the file.
bool DescribeSoundFile(const char* path, audiofile::FileDescription* out);
