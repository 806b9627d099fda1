#include "export/mp4/mov_writer.h"

#include <cstdint>

MovWriter::MovWriter(OutputFileHandle* handle, const ExportSettings& settings)
    : Mp4Writer(handle, settings, Mp4Flavour::kMov) {}

bool MovWriter::Finish() {
  return true;
}

int64_t MovWriter::RefreshSecond(const EncodedPacket& packet) {
  // 128 bits: the product of a 64-bit time and a 32-bit numerator does not overflow, and the
  // division cannot trap. WritePacket has refused a denominator of 0.
  const __int128 seconds =
      __int128(packet.presentationTime) * packet.timeBaseNum / packet.timeBaseDen;
  if (seconds > INT64_MAX)
    return INT64_MAX;
  if (seconds < INT64_MIN)
    return INT64_MIN;
  return int64_t(seconds);
}
