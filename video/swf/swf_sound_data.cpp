/*
 * Splits sound bytes into the leading MP3 fields and the raw data, and writes them back in the
 * same order. The kind, fixed at construction, and the owner decide which fields exist, so Read
 * and Write must test them alike.
 */
#include "video/swf/swf_sound_data.h"

namespace {

SwfSoundData::Kind KindOfFormat(uint8_t format) {
  switch (format) {
    case 0:
    case 3:
      return SwfSoundData::kUncompressed;
    case 1:
      return SwfSoundData::kAdpcm;
    case 2:
      return SwfSoundData::kMp3;
    default:
      return SwfSoundData::kOther;
  }
}

}  // namespace

SwfSoundData::SwfSoundData(const SwfSoundFormat& format, Owner owner)
    : format_(format), owner_(owner), kind_(KindOfFormat(format.format)) {}

bool SwfSoundData::Read(SwfCursor& cursor, uint64_t length) {
  if (cursor.Remaining() < length)
    return false;
  SwfBytes all;
  if (!cursor.Take(length, &all))
    return false;
  SwfCursor body(all);
  if (kind_ == kMp3) {
    // A DefineSound record has its own sample count, so only stream blocks carry one here.
    if (owner_ == Owner::kStreamBlock && !body.U16(&sampleCount_))
      return false;
    if (!body.U16(&seekSamples_))
      return false;
  }
  return body.TakeRest(&data_);
}

void SwfSoundData::Write(SwfWriter& writer) const {
  if (kind_ == kMp3) {
    if (owner_ == Owner::kStreamBlock)
      writer.U16(sampleCount_);
    writer.U16(seekSamples_);
  }
  writer.Put(data_);
}
