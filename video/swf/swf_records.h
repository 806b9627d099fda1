#pragma once

#include <cstdint>

#include "video/swf/swf_record.h"

// The SWF record classes whose fields the program takes apart. Fixed-size records (placements and
// removals) keep their whole body and write it back as it was; the sound records write their
// fields and then their sound data.

// PlaceObject (4) and RemoveObject (5): character id and depth.
class SwfObjectRecord : public SwfRecord {
 public:
  using SwfRecord::SwfRecord;
  uint16_t characterId = 0;
  uint16_t depth = 0;

 protected:
  bool Parse(SwfCursor& body, SwfReadState& state) override;
};

// PlaceObject2 (26) and PlaceObject3 (70): flags, depth and, when placed with a character, its id.
class SwfPlaceObject2Record : public SwfRecord {
 public:
  using SwfRecord::SwfRecord;
  static constexpr uint8_t kHasCharacter = 0x02;
  static constexpr uint8_t kMove = 0x01;

  uint8_t flags = 0;
  uint16_t depth = 0;
  uint16_t characterId = 0;
  // Neither a character nor a move: a new object at the depth.
  bool isNewObject = false;

 protected:
  bool Parse(SwfCursor& body, SwfReadState& state) override;
};

// RemoveObject2 (28): the depth.
class SwfRemoveObject2Record : public SwfRecord {
 public:
  using SwfRecord::SwfRecord;
  uint16_t depth = 0;

 protected:
  bool Parse(SwfCursor& body, SwfReadState& state) override;
};

// DefineSound (14): id, format fields, sample count and the sound data.
class SwfDefineSoundRecord : public SwfRecord {
 public:
  using SwfRecord::SwfRecord;
  uint16_t soundId = 0;
  SwfSoundFormat format;
  uint32_t sampleCount = 0;
  LPtr<SwfSoundData> data;

 protected:
  bool Parse(SwfCursor& body, SwfReadState& state) override;
  void WriteBody(SwfWriter& writer) const override;
};

// StartSound (15): the sound id and its SOUNDINFO.
class SwfStartSoundRecord : public SwfRecord {
 public:
  using SwfRecord::SwfRecord;
  static constexpr uint8_t kHasEnvelope = 0x08;
  static constexpr uint8_t kHasLoops = 0x04;
  static constexpr uint8_t kHasOutPoint = 0x02;
  static constexpr uint8_t kHasInPoint = 0x01;

  uint16_t soundId = 0;
  uint8_t infoFlags = 0;
  uint32_t inPoint = 0;
  uint32_t outPoint = 0;
  uint16_t loopCount = 0;
  uint8_t envelopePoints = 0;
  SwfBytes envelope;  // envelopePoints records of 8 bytes

 protected:
  bool Parse(SwfCursor& body, SwfReadState& state) override;
  void WriteBody(SwfWriter& writer) const override;

 private:
  SwfBytes rest_;  // bytes after the fields, written back as they came
};

// SoundStreamHead (18) and SoundStreamHead2 (45): the playback and stream formats; MP3 streams add
// a latency seek. Sets the format of the stream blocks that follow.
class SwfSoundStreamHeadRecord : public SwfRecord {
 public:
  using SwfRecord::SwfRecord;
  SwfSoundFormat playback;  // playback.format is not part of the record
  SwfSoundFormat stream;
  uint16_t sampleCount = 0;
  uint16_t latencySeek = 0;  // MP3 streams only

 protected:
  bool Parse(SwfCursor& body, SwfReadState& state) override;
  void WriteBody(SwfWriter& writer) const override;

 private:
  SwfBytes rest_;
};

// SoundStreamBlock (19): sound data in the format of the last stream head (uncompressed when none).
class SwfSoundStreamBlockRecord : public SwfRecord {
 public:
  using SwfRecord::SwfRecord;
  LPtr<SwfSoundData> data;

 protected:
  bool Parse(SwfCursor& body, SwfReadState& state) override;
  void WriteBody(SwfWriter& writer) const override;
};

// DefineSprite (39): id, frame count and the child records up to their End record. Written back
// without its sound children, with its length recomputed.
class SwfDefineSpriteRecord : public SwfRecord {
 public:
  using SwfRecord::SwfRecord;
  uint16_t spriteId = 0;
  uint16_t frameCount = 0;
  LPtr<SwfRecord> children;

  bool Read(SwfReadState& state) override;
  bool Write(int fd) const override;
  uint64_t WrittenSize() const override;

 private:
  // The body length without the sound children.
  uint64_t WrittenLength() const;
};
