#pragma once

#include "export/output/encoded_packet.h"
#include "tests/support/demuxed_media_for_testing.h"

namespace tarvel::test {

// A demuxed packet as an encoder would hand it to a container writer (the bytes stay `in`'s).
inline EncodedPacket ToEncodedPacket(const DemuxedPacket& in) {
  EncodedPacket packet;
  packet.presentationTime = in.pts;
  packet.decodingTime = in.dts;
  packet.timeBaseNum = in.timeBase.num;
  packet.timeBaseDen = in.timeBase.den;
  packet.flags = in.key ? kPacketKeyFrame : 0;
  packet.data = in.data.data();
  packet.size = in.data.size();
  return packet;
}

}  // namespace tarvel::test
