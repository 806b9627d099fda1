#include "export/dvd/program_stream_scanner.h"

#include <cstdint>

namespace {

constexpr int32_t kScanEnd = kDvdPackBytes - 4;
constexpr uint32_t kPictureStart = 0x00000100;
constexpr uint32_t kSequenceHeader = 0x000001B3;
constexpr uint32_t kExtension = 0x000001B5;
constexpr uint32_t kGroupOfPictures = 0x000001B8;
constexpr uint32_t kPackHeader = 0x000001BA;
constexpr uint32_t kSystemHeader = 0x000001BB;
constexpr uint32_t kPrivateStream1 = 0x000001BD;
constexpr uint32_t kFirstAudio = 0x000001C0;
constexpr uint32_t kFirstVideo = 0x000001E0;
constexpr uint32_t kLastVideo = 0x000001EF;
constexpr uint8_t kFirstSubPicture = 0x20;
constexpr uint8_t kFirstSoundSubStream = 0x80;
constexpr int32_t kMatrixBytes = 64;
constexpr uint64_t kSectorBytes = kDvdPackBytes;

// True when `count` bytes from `at` lie inside the pack.
bool Inside(int32_t at, int32_t count) {
  return at >= 0 && count >= 0 && at <= kDvdPackBytes - count;
}

uint32_t ReadCode(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The 33-bit time stamp of the five-byte form.
uint64_t ReadTimeStamp(const uint8_t* p) {
  return uint64_t((p[0] >> 1) & 7) << 30 | uint64_t(p[1]) << 22 | uint64_t(p[2] >> 1) << 15 |
         uint64_t(p[3]) << 7 | uint64_t(p[4] >> 1);
}

// The bytes a sequence header, an extension, a pack header and so on occupy after their start
// code at `at`; -1 when the field that tells lies beyond the pack.
int32_t HeaderSkip(const uint8_t* pack, uint32_t code, int32_t at) {
  switch (code) {
    case kSequenceHeader: {
      if (!Inside(at, 8))
        return -1;
      const bool intra = pack[at + 7] & 2;
      int32_t nonIntraByte = at + 7;
      if (intra) {
        nonIntraByte += kMatrixBytes;
        if (!Inside(nonIntraByte, 1))
          return -1;
      }
      const bool nonIntra = pack[nonIntraByte] & 1;
      return 8 + (intra ? kMatrixBytes : 0) + (nonIntra ? kMatrixBytes : 0);
    }
    case kExtension: {
      if (!Inside(at, 1))
        return -1;
      switch (pack[at] >> 4) {
        case 1:  // sequence
          return 5;
        case 2:  // sequence display, with its colour description when present
          return (pack[at] & 1) ? 7 : 3;
        case 8:  // picture coding, with its composite display fields when present
          if (!Inside(at, 5))
            return -1;
          return (pack[at + 4] & 0x40) ? 4 : 2;
        default:
          return 0;
      }
    }
    case kGroupOfPictures:
      return 4;
    case kPackHeader:
      if (!Inside(at, 1))
        return -1;
      return (pack[at] & 0xC0) == 0x40 ? 10 : 8;
    case kPictureStart:
      return 8;
    default:
      return 0;
  }
}

struct PesHeader {
  bool hasPts = false;
  bool hasDts = false;
  uint64_t pts = 0;
  uint64_t dts = 0;
  int32_t payload = 0;  // offset of the first payload byte
};

// Reads the packet header of an MPEG-2 or MPEG-1 packet whose header starts at `at`. False when a
// field lies beyond the pack.
bool ReadPesHeader(const uint8_t* pack, int32_t at, PesHeader* header) {
  if (!Inside(at, 1))
    return false;
  if ((pack[at] & 0xC0) == 0x80) {
    if (!Inside(at, 3))
      return false;
    const uint8_t flags = pack[at + 1];
    header->payload = at + 3 + pack[at + 2];
    if (flags & 0x80) {
      if (!Inside(at + 3, 5))
        return false;
      header->hasPts = true;
      header->pts = ReadTimeStamp(pack + at + 3);
    }
    if (flags & 0x40) {
      if (!Inside(at + 8, 5))
        return false;
      header->hasDts = true;
      header->dts = ReadTimeStamp(pack + at + 8);
    }
    return true;
  }
  while (Inside(at, 1) && pack[at] == 0xFF)
    ++at;
  if (!Inside(at, 1))
    return false;
  if ((pack[at] & 0xC0) == 0x40) {
    at += 2;
    if (!Inside(at, 1))
      return false;
  }
  const uint8_t kind = pack[at] & 0xF0;
  if (kind == 0x20 || kind == 0x30) {
    if (!Inside(at, kind == 0x30 ? 10 : 5))
      return false;
    header->hasPts = true;
    header->pts = ReadTimeStamp(pack + at);
    if (kind == 0x30) {
      header->hasDts = true;
      header->dts = ReadTimeStamp(pack + at + 5);
    }
    at += kind == 0x30 ? 10 : 5;
  } else {
    ++at;
  }
  header->payload = at;
  return true;
}

void FillNavigation(DvdVobuRecord* record, const DvdScanPlace& place) {
  // Buffered packs may carry the navigation pack past the current file's end into later files.
  uint64_t offset = place.bytesSinceNewFile;
  uint32_t part = place.partNumber == 0 ? 1 : place.partNumber;
  if (place.splitBytes > 0) {
    for (; offset >= place.splitBytes; offset -= place.splitBytes)
      ++part;
  }
  record->navFileOffset = offset;
  record->navSector = uint32_t(place.totalBytes / kSectorBytes);
  record->filePart = uint8_t(part);
  record->valid = 1;
}

void NoteVideo(DvdVobuRecord* record, const PesHeader& header, const DvdScanPlace& place) {
  if (record->firstVideoByte == 0)
    record->firstVideoByte = place.totalBytes;
  if (header.hasPts) {
    if (record->firstVideoPts == kDvdPtsUnset)
      record->firstVideoPts = header.pts;
    record->lastVideoPts = header.pts;
  }
  if (header.hasDts && record->firstDts == 0)
    record->firstDts = header.dts;
}

void NoteSound(DvdVobuRecord* record, const DvdScanPlace& place) {
  // Counted from the navigation pack's sector, so that it holds in any file of the title.
  if (record->firstAudioSector == 0)
    record->firstAudioSector = place.totalBytes / kSectorBytes - record->navSector;
}

}  // namespace

int32_t ScanProgramStreamPack(const uint8_t* pack,
                              int32_t position,
                              uint32_t* lastCode,
                              DvdVobuRecord* record,
                              const DvdScanPlace& place) {
  int32_t result = -1;
  while (position >= 0 && position < kScanEnd) {
    const uint32_t code = ReadCode(pack + position);
    *lastCode = code;
    position += 4;
    const bool packet = code == kSystemHeader || (code >= kPrivateStream1 && code <= kLastVideo);
    if (!packet) {
      const int32_t skip = HeaderSkip(pack, code, position);
      if (skip < 0)
        break;
      position += skip;
      continue;
    }
    if (!Inside(position, 2))
      break;
    const int32_t length = pack[position] << 8 | pack[position + 1];
    const int32_t body = position + 2;
    const int32_t end = body + length;
    if (code == kNavigationStartCode) {
      if (!record)
        return body;
      FillNavigation(record, place);
      if (result < 0)
        result = body;
    } else if (code == kPrivateStream1 || code >= kFirstAudio) {
      PesHeader header;
      if (!ReadPesHeader(pack, body, &header))
        break;
      bool sound = code < kFirstVideo && code != kPrivateStream1;
      if (code == kPrivateStream1) {
        if (!Inside(header.payload, 1))
          break;
        const uint8_t subStream = pack[header.payload];
        if (subStream >= kFirstSubPicture && subStream < kFirstSoundSubStream)
          return header.payload;
        sound = subStream >= kFirstSoundSubStream;
      }
      if (record && code >= kFirstVideo)
        NoteVideo(record, header, place);
      else if (record && sound)
        NoteSound(record, place);
    }
    // The system header, padding and every other packet are skipped whole.
    position = end;
  }
  return result >= 0 ? result : position;
}
