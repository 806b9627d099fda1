#pragma once

#include <cstdint>

#include "core/text/pointers.h"
#include "video/swf/swf_bytes.h"
#include "video/swf/swf_sound_data.h"

// What a walk over SWF records needs to know: the descriptor, the file's size (no record may claim
// more than is left of the file), the sprite nesting depth and the format of the sound stream
// blocks (set by the last stream head read).
struct SwfReadState {
  int fd = -1;
  uint64_t fileSize = 0;
  int depth = 0;
  SwfSoundFormat streamFormat;

  // Sprites inside sprites deeper than this fail the read.
  static constexpr int kMaxDepth = 16;
};

// One SWF record (tag) of an uncompressed file: its header fields, its place among the ShowFrame
// records and its body. Records form a singly linked list in file order, each owning the next.
// The base class is the plain record, which keeps its body as bytes; the record classes of
// swf_records.h take their fields apart. One thread at a time.
class SwfRecord {
 public:
  enum Code : uint16_t {
    kEnd = 0,
    kShowFrame = 1,
    kPlaceObject = 4,
    kRemoveObject = 5,
    kDefineSound = 14,
    kStartSound = 15,
    kSoundStreamHead = 18,
    kSoundStreamBlock = 19,
    kPlaceObject2 = 26,
    kRemoveObject2 = 28,
    kDefineSprite = 39,
    kSoundStreamHead2 = 45,
    kPlaceObject3 = 70,
  };
  // The 6-bit length that announces a 32-bit length after the header.
  static constexpr uint16_t kLongLengthMark = 63;

  SwfRecord(uint16_t code, uint16_t shortLength, uint32_t longLength)
      : code(code), shortLength(shortLength), longLength(longLength) {}
  virtual ~SwfRecord() = default;
  SwfRecord(const SwfRecord&) = delete;
  SwfRecord& operator=(const SwfRecord&) = delete;

  // Reads a record header at the descriptor's position and makes the record of its class; a header
  // that cannot be read gives a plain End record.
  static LPtr<SwfRecord> ReadHeader(int fd);
  // True when `code` is one of the sound records (definitions, starts, stream heads and blocks).
  static bool IsSoundCode(uint16_t code);

  // Reads the body. Bodies read whole (all but DefineSprite's) must lie within the file, and a
  // body shorter than its fields need fails.
  [[nodiscard]] virtual bool Read(SwfReadState& state);
  // Writes the header, then the body; true when the body bytes written equal the record's length.
  [[nodiscard]] virtual bool Write(int fd) const;
  // The bytes Write produces, header included.
  virtual uint64_t WrittenSize() const;

  // The body length: the long length when the header had one, else the short one.
  uint64_t Length() const { return shortLength == kLongLengthMark ? longLength : shortLength; }
  const SwfBytes& Body() const { return body_; }

  uint16_t code;
  uint16_t shortLength;
  uint32_t longLength;  // 0 in the short form
  uint32_t frameIndex = 0;
  LPtr<SwfRecord> next;

 protected:
  // Takes the fields out of the body read by Read; the plain record has none.
  [[nodiscard]] virtual bool Parse(SwfCursor& body, SwfReadState& state);
  // Writes the body: the plain record's kept bytes.
  virtual void WriteBody(SwfWriter& writer) const;
  // Writes the header for a body of `shortLen` / `longLen`.
  static void WriteHeader(SwfWriter& writer, uint16_t code, uint16_t shortLen, uint32_t longLen);

  SwfBytes body_;
};

// Reads records into `*first` (in order, each appended) until the file's end, or with
// `untilEnd` until and including an End record. Each record gets the number of ShowFrame records
// before it in this list. False when a record fails to read (that record is dropped).
[[nodiscard]] bool ReadSwfRecordList(SwfReadState& state, bool untilEnd, LPtr<SwfRecord>* first);
