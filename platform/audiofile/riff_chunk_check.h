#pragma once

#include <cstdint>

namespace audiofile {

// How much of a file FFmpeg may be handed.
struct ChunkFileView {
  // The file is damaged: nothing of it goes to FFmpeg.
  bool refused = false;
  // FFmpeg reads the file's first `endBytes` bytes only; -1: the whole file.
  int64_t endBytes = -1;
};

// Walks the chunks of `path` when it is a RIFF file (a "RIFF", "RIFX", "RF64" or "BW64" header at
// its start) or an AIFF file (a "FORM" header of form "AIFF" or "AIFC") and says what FFmpeg may
// read of it. FFmpeg reads an INFO list by allocating and clearing each entry's claimed size
// before reading it, and an AIFF name, author or annotation by allocating its claimed size: a file
// of a few dozen bytes costs it 2 GB. So a chunk that claims more bytes than the file holds and
// that FFmpeg would read refuses the file: in a sound file (WAVE, AIFF) any chunk before the
// samples ("data", "SSND"), in any other (AVI) an "INFO" list, looked for inside the other lists
// too. Samples (or an AVI file's "movi" list) that fit are stepped over: FFmpeg reads the chunks
// after them when it can seek (a WAVE file's lists and tags, an AVI file's index and INFO list).
// In a sound file, what follows the samples and is not a whole chunk (an ID3v1 tag appended, a
// list after odd samples without their pad byte, padding cut short) ends the walk: FFmpeg gets a
// view of the file that ends there, so that it never reads it. Samples that claim more than the
// file holds are a recording cut short: no chunk follows them. A WAVE file's "data" chunk of
// length 0 holds what StreamedWaveDataBytes says: the view ends where those samples do. Any
// thread.
ChunkFileView CheckChunkFile(const char* path);

// The bytes of samples behind a WAVE "data" chunk whose length field is 0, its samples starting
// at `dataStart`, in a file of `fileBytes`. When whole chunks follow the header and fill the file
// to its end, the file tells its sizes and the chunk is empty: 0. Otherwise a streaming
// recorder left the field 0 and its samples run on, up to the first chunk that follows them and
// that, with the whole chunks after it, ends the file (a list or tag added when the recording
// ended), else to the end of the file. Such a chunk is looked for in the last kTrailingChunkBytes
// of the file, read at once; the chunks right after the header are walked one read each, at most
// a few thousand: a file costs a few reads a kilobyte whatever it holds. Any thread.
inline constexpr int64_t kTrailingChunkBytes = 1 << 20;
int64_t StreamedWaveDataBytes(int fd, int64_t dataStart, int64_t fileBytes);

// The reads that CheckChunkFile and StreamedWaveDataBytes have made on this thread.
int64_t ChunkReadCountForTesting();

// Whether CheckChunkFile refuses `path`. Any thread.
bool IsChunkFileWithOverlongChunk(const char* path);

}  // namespace audiofile
