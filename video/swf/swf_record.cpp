/*
 * Turns the bytes at a file descriptor into a linked list of records and writes single records
 * back. ReadSwfRecordList drives the reading: ReadHeader picks the class from the code, then Read
 * loads the body and hands it to Parse. The descriptor's position is the state they share, so a
 * record's body must be read right after its header, and the next header starts where that body
 * ended.
 */
#include "video/swf/swf_record.h"

#include <unistd.h>

#include "core/files/fd_io.h"
#include "video/swf/swf_records.h"

namespace {

// The record object for `code`.
SwfRecord* MakeRecord(uint16_t code, uint16_t shortLength, uint32_t longLength) {
  switch (code) {
    case SwfRecord::kPlaceObject:
    case SwfRecord::kRemoveObject:
      return new SwfObjectRecord(code, shortLength, longLength);
    case SwfRecord::kPlaceObject2:
    case SwfRecord::kPlaceObject3:
      return new SwfPlaceObject2Record(code, shortLength, longLength);
    case SwfRecord::kRemoveObject2:
      return new SwfRemoveObject2Record(code, shortLength, longLength);
    case SwfRecord::kDefineSound:
      return new SwfDefineSoundRecord(code, shortLength, longLength);
    case SwfRecord::kStartSound:
      return new SwfStartSoundRecord(code, shortLength, longLength);
    case SwfRecord::kSoundStreamHead:
    case SwfRecord::kSoundStreamHead2:
      return new SwfSoundStreamHeadRecord(code, shortLength, longLength);
    case SwfRecord::kSoundStreamBlock:
      return new SwfSoundStreamBlockRecord(code, shortLength, longLength);
    case SwfRecord::kDefineSprite:
      return new SwfDefineSpriteRecord(code, shortLength, longLength);
    // Records without a class of their own keep the body as bytes and are written back unchanged.
    default:
      return new SwfRecord(code, shortLength, longLength);
  }
}

}  // namespace

LPtr<SwfRecord> SwfRecord::ReadHeader(int fd) {
  uint8_t bytes[4];
  // The empty End record lets a list read with `untilEnd` stop normally when the file runs out.
  if (fd < 0 || ReadFully(fd, bytes, 2) != 2)
    return LPtr<SwfRecord>(new SwfRecord(kEnd, 0, 0));
  // For example, the bytes 0x45, 0x13 give 0x1345: code 77 and length 5.
  const uint16_t header = uint16_t(bytes[0] | bytes[1] << 8);
  const uint16_t code = header >> 6;
  const uint16_t shortLength = header & 0x3f;
  uint32_t longLength = 0;
  if (shortLength == kLongLengthMark) {
    if (ReadFully(fd, bytes, 4) != 4)
      return LPtr<SwfRecord>(new SwfRecord(kEnd, 0, 0));
    longLength = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                 uint32_t(bytes[3]) << 24;
  }
  return LPtr<SwfRecord>(MakeRecord(code, shortLength, longLength));
}

bool SwfRecord::IsSoundCode(uint16_t code) {
  return code == kDefineSound || code == kStartSound || code == kSoundStreamHead ||
         code == kSoundStreamBlock || code == kSoundStreamHead2;
}

bool SwfRecord::Read(SwfReadState& state) {
  // A length beyond the end of the file fails as a short read would, before anything is
  // allocated for it.
  const off_t position = lseek(state.fd, 0, SEEK_CUR);
  // The position is compared with the size first, because the unsigned subtraction would otherwise
  // wrap round to a huge remainder.
  if (position < 0 || uint64_t(position) > state.fileSize ||
      Length() > state.fileSize - uint64_t(position))
    return false;
  if (!body_.ReadFrom(state.fd, Length()))
    return false;
  SwfCursor cursor(body_);
  return Parse(cursor, state);
}

bool SwfRecord::Parse(SwfCursor&, SwfReadState&) {
  return true;
}

void SwfRecord::WriteBody(SwfWriter& writer) const {
  writer.Put(body_);
}

void SwfRecord::WriteHeader(SwfWriter& writer, uint16_t code, uint16_t shortLen, uint32_t longLen) {
  writer.U16(uint16_t(code << 6 | (shortLen & 0x3f)));
  // The long length follows whenever the short one announces it, also when it is 0.
  if (shortLen == kLongLengthMark)
    writer.U32(longLen);
}

bool SwfRecord::Write(int fd) const {
  SwfWriter writer(fd);
  WriteHeader(writer, code, shortLength, longLength);
  const uint64_t headerBytes = writer.Count();
  WriteBody(writer);
  // False after a short write, or when the fields no longer add up to the length already announced
  // in the header.
  return writer.Count() - headerBytes == Length();
}

uint64_t SwfRecord::WrittenSize() const {
  return (shortLength == kLongLengthMark ? 6 : 2) + Length();
}

bool ReadSwfRecordList(SwfReadState& state, bool untilEnd, LPtr<SwfRecord>* first) {
  // `tail` is the pointer the next record goes into, either `*first` or the last record's `next`,
  // so an empty list needs no special case.
  LPtr<SwfRecord>* tail = first;
  while (*tail)
    tail = &(*tail)->next;
  // Counting starts again with each call, so the children of a sprite count the sprite's own
  // frames.
  uint32_t frames = 0;
  for (;;) {
    // Here an End record does not stop the list; only the file size does.
    if (!untilEnd) {
      const off_t position = lseek(state.fd, 0, SEEK_CUR);
      if (position < 0 || uint64_t(position) >= state.fileSize)
        return true;
    }
    LPtr<SwfRecord> record = SwfRecord::ReadHeader(state.fd);
    if (!record->Read(state))
      return false;
    record->frameIndex = frames;
    if (record->code == SwfRecord::kShowFrame)
      ++frames;
    // Taken before the move, which gives the record away.
    const bool isEnd = record->code == SwfRecord::kEnd;
    *tail = std::move(record);
    tail = &(*tail)->next;
    if (untilEnd && isEnd)
      return true;
  }
}
