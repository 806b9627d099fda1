#pragma once

namespace audiofile {

// Whether `path` is a RIFF file (a "RIFF", "RIFX", "RF64" or "BW64" header at its start) holding a
// chunk that FFmpeg would read although it claims more bytes than the file holds: in a WAVE file
// any chunk before the sample data ("data"), in any other (AVI) an "INFO" list before the sample
// list ("movi"), looked for inside the other lists too, as FFmpeg reads them. FFmpeg reads an INFO
// list by allocating and clearing each entry's claimed size before reading it: a file of a few
// dozen bytes costs it 2 GB. Such a file is damaged (no reader finds a WAVE file's samples after
// the overlong chunk) and every road to FFmpeg refuses it here. Any thread.
bool IsRiffWithOverlongChunk(const char* path);

}  // namespace audiofile
