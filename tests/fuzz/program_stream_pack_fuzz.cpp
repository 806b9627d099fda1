// The DVD program-stream pack scanner over arbitrary packs and start positions. Input: two bytes
// of start position (big-endian, up to 2047), a byte whose low bit asks for a table record, then
// the pack (missing bytes are 0). The pack is exactly one pack long, so any read past it is caught.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "export/dvd/program_stream_scanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3)
    return 0;
  const int32_t position = (data[0] << 8 | data[1]) % kDvdPackBytes;
  const bool withRecord = data[2] & 1;
  data += 3;
  size -= 3;
  auto pack = std::make_unique<uint8_t[]>(kDvdPackBytes);
  memset(pack.get(), 0, kDvdPackBytes);
  memcpy(pack.get(), data, size < size_t(kDvdPackBytes) ? size : size_t(kDvdPackBytes));
  DvdVobuRecord record;
  uint32_t lastCode = 0;
  const DvdScanPlace place{3 * kDvdPackBytes, 40 * kDvdPackBytes, 1, 4 * kDvdPackBytes};
  const int32_t end =
      ScanProgramStreamPack(pack.get(), position, &lastCode, withRecord ? &record : nullptr, place);
  // The walk only goes forward; a packet may run on past the pack, but never by more than the
  // largest length field.
  if (end < position || end > kDvdPackBytes + 0xFFFF + 6)
    abort();
  return 0;
}
