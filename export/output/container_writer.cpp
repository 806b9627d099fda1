/*
 * Refuses packets once the output has failed, rechecks for an error after the derived writer's
 * work, and gives the optional hooks empty defaults.
 */
#include "export/output/container_writer.h"

#include "export/output/output_file_handle.h"

bool ContainerWriter::WritePacket(const EncodedPacket& packet, int32_t streamIndex) {
  if (handle_->HasError())
    return false;
  return WriteStreamPacket(packet, streamIndex) && !handle_->HasError();
}

void ContainerWriter::SetVideoCodecData(const uint8_t*, uint64_t) {}

void ContainerWriter::SetAudioCodecData(const uint8_t*, uint64_t) {}

void ContainerWriter::SetPlayedRange(int32_t, int64_t, int64_t) {}
