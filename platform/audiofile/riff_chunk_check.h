#pragma once

namespace audiofile {

// Whether `path` is a RIFF file (a "RIFF", "RIFX", "RF64" or "BW64" header at its start) or an AIFF
// file (a "FORM" header of form "AIFF" or "AIFC") holding a chunk that FFmpeg would read although
// it claims more bytes than the file holds: in a sound file (WAVE, AIFF) any chunk other than the
// samples ("data", "SSND"), in any other (AVI) an "INFO" list, looked for inside the other lists
// too, as FFmpeg reads them. Samples (or an AVI file's "movi" list) that fit are stepped over:
// FFmpeg reads the chunks after them when it can seek (a WAVE file's lists and tags, an AVI file's
// index and INFO list). Samples that claim more than the file holds are a recording cut short,
// whose chunks end there. FFmpeg reads an INFO list by allocating and clearing each entry's claimed
// size before reading it, and an AIFF name, author or annotation by allocating its claimed size: a
// file of a few dozen bytes costs it 2 GB. Such a file is damaged and every road to FFmpeg refuses
// it here. Any thread.
bool IsChunkFileWithOverlongChunk(const char* path);

}  // namespace audiofile
