#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "export/output/encoded_packet.h"
#include "export/subtitles/subtitle_tracks.h"
#include "platform/ffmpeg/ffmpeg_api.h"

// Turns the subtitle items of an export's tracks into packets for the program's own writers, one
// FFmpeg subtitle stream per track in a "dvd" output context of its own. Bitmap items become DVD
// sub-picture units; text items are marked done without a packet (a DVD carries sub-pictures
// only). Made by the export's output set-up and owned by its output file; the tracks are borrowed
// from the caller, and which items are done is kept here, so the caller's source stays as it was.
// The export's video thread.
class SubtitleEncoder {
 public:
  // The work buffer of one packet.
  static constexpr size_t kPacketBufferBytes = 900000;

  explicit SubtitleEncoder(const ExportSubtitleSource* source);
  SubtitleEncoder(const SubtitleEncoder&) = delete;
  SubtitleEncoder& operator=(const SubtitleEncoder&) = delete;
  virtual ~SubtitleEncoder();

  // The first pending item of track `trackIndex` that has started by `timeMs`: marked done, and
  // for a bitmap item its sub-picture unit in `packetOut` (pointing into the encoder's buffer,
  // valid until the next call), stamped with the item's start. False when no packet came: nothing
  // due yet, a text item, or a unit that could not be made. Items already done are passed over.
  virtual bool EncodeAt(size_t trackIndex, int64_t timeMs, EncodedPacket* packetOut);

  size_t GetTrackCount() const { return streams_.size(); }

 private:
  friend bool OpenSubtitleMuxer(int32_t frameWidth, int32_t frameHeight, SubtitleEncoder* encoder);

  struct TrackStream {
    size_t trackIndex = 0;
    AVCodecContext* context = nullptr;
    AVStream* stream = nullptr;
    std::vector<bool> done;
  };

  // The sub-picture unit of `item` into the packet buffer; its length, or -1.
  int32_t EncodeBitmap(const ExportSubtitleItem& item);

  const ExportSubtitleSource* source_;
  AVFormatContext* muxer_ = nullptr;
  std::vector<TrackStream> streams_;
  uint32_t frameHeight_ = 0;
  uint32_t frameWidth_ = 0;
  AVRational timeBase_ = {1, 1000};
  std::unique_ptr<uint8_t[]> packetBuffer_;
  bool failed_ = false;
};

// Sets `encoder` up for frames of `frameWidth` x `frameHeight`: the "dvd" output context with one
// subtitle stream per track (ids from 2), each with its encoder open. False on any failure.
[[nodiscard]] bool OpenSubtitleMuxer(int32_t frameWidth,
                                     int32_t frameHeight,
                                     SubtitleEncoder* encoder);

// The rows [*startY, *endY) of a frame `frameHeight` high (and of a bitmap `bitmapHeight` high)
// that subtitle pictures cover: the user's "SubtitleStartY" and "SubtitleEndY", by default the
// whole frame. False when they leave no row.
[[nodiscard]] bool GetSubtitleBand(int32_t frameHeight,
                                   int32_t bitmapHeight,
                                   int32_t* startY,
                                   int32_t* endY);
