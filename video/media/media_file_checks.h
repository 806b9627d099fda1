#pragma once

#include <cstdint>

// Small tests on a media file's bytes that decide whether the file is offered to FFmpeg at all.

// What ReadAviHeader finds in an AVI file's header list. Fields not reached stay as they start.
struct AviHeaderInfo {
  uint32_t microsecondsPerFrame = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  // The video stream's handler FourCC, upper-cased; all bits set when no video stream header was
  // found.
  uint8_t fourCc[4] = {0xff, 0xff, 0xff, 0xff};
};

// Walks the RIFF "AVI " header of `path` up to its first video stream header. Any short read or
// unexpected tag stops the walk; the fields read so far stay in `info`.
void ReadAviHeader(AviHeaderInfo* info, const char* path);

// Whether FFmpeg may be asked to open `path`, by its lower-cased extension of four characters:
// ".wpp", ".jp2" and ".tif" never; an ".avi" unless its video is TechSmith screen capture ("TSCC");
// a ".ram" only when it is a RealMedia file (first bytes '.' and 'r' or 'R'), not a text pointer;
// anything else always. Never, whatever its name, a RIFF or AIFF file with a chunk that FFmpeg
// would read although it claims more than the file holds (audiofile::IsChunkFileWithOverlongChunk).
bool FfmpegCanOpenFile(const char* path);

// Whether `path` (extension ".avi", any case) is an OpenDML AVI: one of its RIFF pieces after the
// first is an "AVIX" piece. The walk reads each piece's 12-byte header, moves forward by its size
// (never back), and ends at the file's end, at a piece size below 5, at anything not "RIFF", or
// after kOpenDmlMaxPieces pieces.
bool IsOpenDmlAvi(const char* path);
inline constexpr int kOpenDmlMaxPieces = 4096;
