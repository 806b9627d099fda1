/*
 * Takes record bodies apart into fields and, for sound records and sprites, builds the output from
 * those fields again. For most classes the base class loads the body and calls Parse, and its
 * Write calls WriteBody. Sprites replace Read and Write, since their body is itself a list of
 * records. A stream head leaves its format in the SwfReadState, where later stream blocks pick it
 * up, so records must be parsed in file order.
 */
#include "video/swf/swf_records.h"

#include <unistd.h>

namespace {

// For example, 0x2a gives format 2, rate 2, size 1 and type 0.
SwfSoundFormat DefineSoundFormat(uint8_t flags) {
  return {uint8_t(flags >> 4), uint8_t(flags >> 2 & 3), uint8_t(flags >> 1 & 1),
          uint8_t(flags & 1)};
}

// The reverse of DefineSoundFormat; the masks keep an oversized field from spilling into its
// neighbours.
uint8_t FormatByte(const SwfSoundFormat& format) {
  return uint8_t(format.format << 4 | (format.rate & 3) << 2 | (format.size & 1) << 1 |
                 (format.type & 1));
}

}  // namespace

// Bytes after the two fields are ignored here but stay in the kept body, so they are still written
// back.
bool SwfObjectRecord::Parse(SwfCursor& body, SwfReadState&) {
  return body.U16(&characterId) && body.U16(&depth);
}

bool SwfPlaceObject2Record::Parse(SwfCursor& body, SwfReadState&) {
  uint8_t skipped = 0;
  if (code == kPlaceObject3 && !body.U8(&skipped))
    return false;
  if (!body.U8(&flags) || !body.U16(&depth))
    return false;
  if (flags & kHasCharacter)
    return body.U16(&characterId);
  isNewObject = !(flags & kMove);
  return true;
}

bool SwfRemoveObject2Record::Parse(SwfCursor& body, SwfReadState&) {
  return body.U16(&depth);
}

bool SwfDefineSoundRecord::Parse(SwfCursor& body, SwfReadState&) {
  uint8_t flags = 0;
  if (!body.U16(&soundId) || !body.U8(&flags) || !body.U32(&sampleCount))
    return false;
  format = DefineSoundFormat(flags);
  data.Reset(new SwfSoundData(format, SwfSoundData::Owner::kDefineSound));
  // Id, flags and sample count take 7 bytes, so a 20-byte body leaves 13 for the sound data.
  return data->Read(body, body.Remaining());
}

void SwfDefineSoundRecord::WriteBody(SwfWriter& writer) const {
  writer.U16(soundId);
  writer.U8(FormatByte(format));
  writer.U32(sampleCount);
  if (data)
    data->Write(writer);
}

bool SwfStartSoundRecord::Parse(SwfCursor& body, SwfReadState&) {
  if (!body.U16(&soundId) || !body.U8(&infoFlags))
    return false;
  // An absent field takes no bytes, so WriteBody must test the same flags in the same order.
  if ((infoFlags & kHasInPoint) && !body.U32(&inPoint))
    return false;
  if ((infoFlags & kHasOutPoint) && !body.U32(&outPoint))
    return false;
  if ((infoFlags & kHasLoops) && !body.U16(&loopCount))
    return false;
  if (infoFlags & kHasEnvelope) {
    if (!body.U8(&envelopePoints) || !body.Take(uint64_t(envelopePoints) * 8, &envelope))
      return false;
  }
  // Without these bytes Write would put out fewer than the header's length and report failure.
  return body.TakeRest(&rest_);
}

void SwfStartSoundRecord::WriteBody(SwfWriter& writer) const {
  writer.U16(soundId);
  writer.U8(infoFlags);
  if (infoFlags & kHasInPoint)
    writer.U32(inPoint);
  if (infoFlags & kHasOutPoint)
    writer.U32(outPoint);
  if (infoFlags & kHasLoops)
    writer.U16(loopCount);
  if (infoFlags & kHasEnvelope) {
    writer.U8(envelopePoints);
    writer.Put(envelope);
  }
  writer.Put(rest_);
}

bool SwfSoundStreamHeadRecord::Parse(SwfCursor& body, SwfReadState& state) {
  uint8_t playbackByte = 0, streamByte = 0;
  if (!body.U8(&playbackByte) || !body.U8(&streamByte) || !body.U16(&sampleCount))
    return false;
  // The upper four bits are not kept; WriteBody puts them out as 0.
  playback = {0, uint8_t(playbackByte >> 2 & 3), uint8_t(playbackByte >> 1 & 1),
              uint8_t(playbackByte & 1)};
  stream = DefineSoundFormat(streamByte);
  if (stream.format == 2 && !body.U16(&latencySeek))
    return false;
  if (!body.TakeRest(&rest_))
    return false;
  // Set only once the whole head has parsed, so a head that fails leaves the earlier format in
  // place.
  state.streamFormat = stream;
  return true;
}

void SwfSoundStreamHeadRecord::WriteBody(SwfWriter& writer) const {
  writer.U8(FormatByte(playback) & 0x0f);
  writer.U8(FormatByte(stream));
  writer.U16(sampleCount);
  if (stream.format == 2)
    writer.U16(latencySeek);
  writer.Put(rest_);
}

bool SwfSoundStreamBlockRecord::Parse(SwfCursor& body, SwfReadState& state) {
  // SwfSoundData holds its own copy of the format, so a later stream head does not change this
  // block.
  data.Reset(new SwfSoundData(state.streamFormat, SwfSoundData::Owner::kStreamBlock));
  return data->Read(body, body.Remaining());
}

void SwfSoundStreamBlockRecord::WriteBody(SwfWriter& writer) const {
  if (data)
    data->Write(writer);
}

bool SwfDefineSpriteRecord::Read(SwfReadState& state) {
  const off_t position = lseek(state.fd, 0, SEEK_CUR);
  if (state.depth >= SwfReadState::kMaxDepth || position < 0 ||
      uint64_t(position) > state.fileSize || Length() > state.fileSize - uint64_t(position))
    return false;
  SwfBytes head;
  // Only the id and frame count are read, which leaves the descriptor at the first child. The body
  // kept by the base class stays empty.
  if (!head.ReadFrom(state.fd, 4))
    return false;
  SwfCursor cursor(head);
  if (!cursor.U16(&spriteId) || !cursor.U16(&frameCount))
    return false;
  ++state.depth;
  const bool read = ReadSwfRecordList(state, true, &children);
  // Lowered on failure too, so the depth counts enclosing sprites and not earlier siblings.
  --state.depth;
  return read;
}

uint64_t SwfDefineSpriteRecord::WrittenLength() const {
  // The 4 bytes are id and frame count. WrittenSize is virtual, so a nested sprite counts with its
  // own sound children already left out.
  uint64_t length = 4;
  for (const SwfRecord* child = children.Get(); child; child = child->next.Get()) {
    if (!IsSoundCode(child->code))
      length += child->WrittenSize();
  }
  return length;
}

uint64_t SwfDefineSpriteRecord::WrittenSize() const {
  const uint64_t length = WrittenLength();
  // True for a sprite that came in the long form although its length was below 63. Cut to 15
  // bytes, one that had 38 takes 6 + 15 = 21, while one that had 102 takes 2 + 15 = 17.
  const bool keepsLongForm = shortLength == kLongLengthMark && longLength < kLongLengthMark;
  return (length < kLongLengthMark && !keepsLongForm ? 2 : 6) + length;
}

bool SwfDefineSpriteRecord::Write(int fd) const {
  // The header goes out before the children, so the length has to be worked out ahead of them.
  const uint64_t length = WrittenLength();
  const bool keepsLongForm = shortLength == kLongLengthMark && longLength < kLongLengthMark;
  SwfWriter writer(fd);
  if (length < kLongLengthMark && !keepsLongForm)
    WriteHeader(writer, code, uint16_t(length), 0);
  else
    WriteHeader(writer, code, kLongLengthMark, uint32_t(length));
  const uint64_t headerBytes = writer.Count();
  writer.U16(spriteId);
  writer.U16(frameCount);
  // Each child that writes its body whole has written WrittenSize() bytes with its header.
  bool written = writer.Count() - headerBytes == 4;
  // The first child that fails ends the loop; what was written before it stays in the output.
  for (const SwfRecord* child = children.Get(); child && written; child = child->next.Get()) {
    if (!IsSoundCode(child->code))
      written = child->Write(fd);
  }
  return written;
}
