#pragma once

#include "platform/audiofile/file_description.h"

// Describes a sound file for people to read: its container, the codec of its audio and the bit
// rate, named as FFmpeg names them. A file that our own readers decode (WAV of integer, float,
// G.711, IMA ADPCM, GSM or MP3 data; AIFF and AIFC of integer, float or G.711 samples; FLAC; MP3)
// is described by them from its headers, so describing it never loads FFmpeg; any other file is
// described by FFmpeg, which is opened (and its log routed to the program's log) only then. Any
// thread.

// Each fills `out` for the file at `path` from its headers, false when the file is not of that
// kind or holds data our readers do not decode (left to FFmpeg then).
bool DescribeWaveFile(const char* path, audiofile::FileDescription* out);
bool DescribeAiffFile(const char* path, audiofile::FileDescription* out);
bool DescribeFlacFile(const char* path, audiofile::FileDescription* out);
// An MP3 stream: a Layer III frame at the start (after any ID3v2 tags) followed by another.
bool DescribeMp3File(const char* path, audiofile::FileDescription* out);

// The first of the above that describes the file, or FFmpeg's description where none does; false
// when nothing describes it.
bool DescribeSoundFile(const char* path, audiofile::FileDescription* out);
