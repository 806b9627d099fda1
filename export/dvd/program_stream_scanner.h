#pragma once

#include <cstdint>

// The size of one program-stream pack (one DVD sector).
inline constexpr int32_t kDvdPackBytes = 2048;
// A presentation time stamp not seen yet.
inline constexpr uint64_t kDvdPtsUnset = UINT64_MAX;
// The start code of private stream 2: the navigation data that opens each video object unit.
inline constexpr uint32_t kNavigationStartCode = 0x000001BF;

// What DVD authoring needs of one video object unit (the packs from one navigation pack to the
// next). Zeroed records are unused.
struct DvdVobuRecord {
  uint64_t firstDts = 0;
  uint64_t firstVideoPts = kDvdPtsUnset;
  uint64_t lastVideoPts = kDvdPtsUnset;  // 90 kHz units, like the other time stamps
  uint64_t firstAudioSector = 0;         // packs from the navigation pack to the first sound pack
  uint64_t firstVideoByte = 0;           // bytes of the title before the first video packet
  uint32_t navSector = 0;                // the navigation pack's pack index over the whole title
  uint64_t navFileOffset = 0;            // the navigation pack's byte position in its file
  uint32_t firstRefEnd = 0;  // packs from the navigation pack to the end of a reference picture
  uint32_t secondRefEnd = 0;
  uint32_t thirdRefEnd = 0;
  uint8_t valid = 0;
  uint8_t filePart = 0;  // the file (from 1) that holds the navigation pack
  uint8_t reserved[5] = {};
};

// Where the pack being scanned will land: the bytes given to the output since its current file
// was opened (packs still buffered included), the bytes of the title before the pack, the number
// of files opened so far and the size at which the output starts a new file.
struct DvdScanPlace {
  uint64_t bytesSinceNewFile = 0;
  uint64_t totalBytes = 0;
  uint32_t partNumber = 0;
  uint64_t splitBytes = 0;
};

// Walks the start codes of the kDvdPackBytes-byte `pack` from `position` and records what it
// finds in `record` (may be null): the navigation pack's place, the first and last video time
// stamps, the first video byte and the first sound pack. Stops at the first sub-picture packet
// (returning the offset of its body, the sub-stream id) and, without a record, at the navigation
// data (returning the offset of its body); with a record the offset of the navigation body is the
// result. Otherwise answers the position where the walk ended: at or past kDvdPackBytes - 4, past
// kDvdPackBytes when a packet runs on into the next pack. No byte past the pack is read: a field
// that would lie beyond it ends the walk there. `*lastCode` gets the last start code read (the
// pack is a navigation pack when it is kNavigationStartCode).
int32_t ScanProgramStreamPack(const uint8_t* pack,
                              int32_t position,
                              uint32_t* lastCode,
                              DvdVobuRecord* record,
                              const DvdScanPlace& place);
