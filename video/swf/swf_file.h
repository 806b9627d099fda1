#pragma once

#include <cstdint>

#include "core/text/pointers.h"
#include "video/swf/swf_bytes.h"
#include "video/swf/swf_record.h"

// An uncompressed SWF (Flash) file read record by record: its header, whose frame rate and frame
// count give the duration FFmpeg cannot, and every record in file order. Compressed files are
// refused. One thread at a time.
class SwfFile {
 public:
  // Reads the header and then records until the read position reaches the file's size. False for
  // a file shorter than the 3-byte signature, a compressed file, or a record that fails to read
  // (the records before it stay). Header fields after the signature that the file lacks read as 0.
  [[nodiscard]] bool Read(int fd);

  bool isCompressed = false;  // any signature other than "FWS"
  uint8_t version = 0;
  uint32_t fileLength = 0;
  SwfBytes frameSize;      // the frame RECT, raw
  uint16_t frameRate = 0;  // 8.8 fixed point, whole part in the high byte
  uint16_t frameCount = 0;
  LPtr<SwfRecord> records;
};
