/*
 * Recognises ID3 tags by their leading bytes and decodes the body size of an ID3v2 tag.
 */
#include "audio/formats/mp3/mp3_id3_tags.h"

bool Id3v2BodyBytes(const uint8_t* header, int64_t* bodyBytes) {
  if (header[0] != 'I' || header[1] != 'D' || header[2] != '3')
    return false;
  if (header[3] == 0xFF || header[4] == 0xFF)
    return false;
  int64_t size = 0;
  for (int i = 6; i < 10; ++i) {
    if (header[i] & 0x80)
      return false;
    // Seven bits per byte, most significant first: 00 00 02 01 gives 2 * 128 + 1 = 257.
    size = size << 7 | header[i];
  }
  *bodyBytes = size;
  return true;
}

bool IsId3v1Tag(const uint8_t* tail) {
  return tail[0] == 'T' && tail[1] == 'A' && tail[2] == 'G';
}
