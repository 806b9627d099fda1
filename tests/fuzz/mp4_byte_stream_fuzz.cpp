// The MP4 writer's byte paths over arbitrary bytes: byte-stream to length-prefixed conversion,
// parameter-set extraction from key frames, and the avcC and hvcC records built from start-code
// configuration. Input: one flags byte, one byte giving the configuration's share, the
// configuration bytes, then the packet bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "export/mp4/h264_nal_units.h"
#include "export/mp4/mp4_box_buffer.h"
#include "export/mp4/mp4_config_boxes.h"
#include "export/mp4/mp4_writer.h"
#include "export/output/output_file_handle.h"
#include "export/settings/export_codecs.h"
#include "export/settings/export_settings.h"
#include "tests/fuzz/fuzz_temp_folder.h"

namespace {

// A heap copy of exactly `size` bytes, so that any read past them is caught.
std::unique_ptr<uint8_t[]> ExactCopy(const uint8_t* data, size_t size) {
  auto copy = std::make_unique<uint8_t[]>(size ? size : 1);
  if (size)
    memcpy(copy.get(), data, size);
  return copy;
}

void CheckStretch(bool found, uint64_t begin, uint64_t end, size_t size) {
  if (found && !(begin < end && end <= size))
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2)
    return 0;
  const uint8_t flags = data[0];
  const size_t configSize = size_t(data[1]) * (size - 2) / 255;
  const auto config = ExactCopy(data + 2, configSize);
  const size_t packetSize = size - 2 - configSize;
  const auto packet = ExactCopy(data + 2 + configSize, packetSize);

  const uint64_t length = H264::AnnexBToLengthPrefixed(packet.get(), packetSize, nullptr);
  auto converted = std::make_unique<uint8_t[]>(length ? length : 1);
  if (H264::AnnexBToLengthPrefixed(packet.get(), packetSize, converted.get()) != length)
    abort();
  uint64_t begin = 0;
  uint64_t end = 0;
  bool found = H264::FindH264ParameterSets(packet.get(), packetSize, &begin, &end);
  CheckStretch(found, begin, end, packetSize);
  found = H264::FindH265ParameterSets(packet.get(), packetSize, &begin, &end);
  CheckStretch(found, begin, end, packetSize);
  Mp4BoxBuffer boxes;
  AppendAvcCBox(config.get(), int32_t(configSize), &boxes);
  AppendHvcCBox(config.get(), int32_t(configSize), 25, &boxes);

  // The whole writer: configuration given or taken from the packet, samples converted.
  ExportSettings settings;
  settings.containerId = kContainerMp4;
  settings.videoCodec = (flags & 1) ? kCodecHevc : kCodecH264;
  settings.audioCodec = kCodecAac;
  OutputFileHandle handle;
  const std::string path = FuzzTempFolder() + "/out.mp4";
  if (!handle.Open(path.c_str()))
    abort();
  {
    Mp4Writer writer(&handle, settings);
    writer.SetMoovReserve((flags & 2) ? 3000 : 0);
    if (writer.AddVideoTrack(64, 48, 25) != 0)
      abort();
    if (flags & 4)
      writer.SetVideoCodecData(config.get(), configSize);
    (void)writer.Begin();
    EncodedPacket encoded;
    encoded.presentationTime = 0;
    encoded.decodingTime = 0;
    encoded.timeBaseDen = 25;
    encoded.flags = kPacketKeyFrame;
    encoded.data = packet.get();
    encoded.size = packetSize;
    (void)writer.WritePacket(encoded, 0);
    encoded.presentationTime = encoded.decodingTime = 1;
    (void)writer.WritePacket(encoded, 0);
    (void)writer.Finish();
  }
  handle.Abandon();
  return 0;
}
