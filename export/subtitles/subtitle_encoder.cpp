/*
 * Hands out subtitle pictures as packets while the export's time advances. OpenSubtitleMuxer has
 * to succeed first: it fills streams_, and EncodeAt refuses a track index that has no entry there.
 * EncodeAt then scans the track's items in order, EncodeBitmap crops the due picture to the band
 * from the settings, and EncodeSubPicture writes the unit into packetBuffer_. All tracks share
 * that one buffer, so a packet must be used up before the next call for any track.
 */
#include "export/subtitles/subtitle_encoder.h"

#include <algorithm>
#include <new>

#include "core/settings/settings_registry.h"
#include "export/subtitles/sub_picture.h"
#include "export/subtitles/subtitle_codec.h"
#include "image/format/pixel_formats.h"
#include "video/ffmpeg/ffmpeg_library.h"

namespace {

// The muxer's subtitle streams are numbered after the video and sound streams.
constexpr int kFirstSubtitleStreamId = 2;
constexpr AVRational kProgramStreamClock = {1, 90000};

}  // namespace

// The end row is cut to both heights, the start row is not. With no settings, a 576-row frame and
// a 480-row bitmap give rows 0 to 479; settings of 510 and 560 on full 576-row pictures give 50
// rows. A negative start, or a start at or past the end, gives false.
bool GetSubtitleBand(int32_t frameHeight, int32_t bitmapHeight, int32_t* startY, int32_t* endY) {
  *startY = SettingsRegistry::GetUserInt("VideoOutput", "SubtitleStartY", 0);
  *endY = std::min({SettingsRegistry::GetUserInt("VideoOutput", "SubtitleEndY", frameHeight),
                    frameHeight, bitmapHeight});
  return *startY >= 0 && *endY > *startY;
}

SubtitleEncoder::SubtitleEncoder(const ExportSubtitleSource* source)
    : source_(source), packetBuffer_(new (std::nothrow) uint8_t[kPacketBufferBytes]) {
  failed_ = !packetBuffer_;
}

SubtitleEncoder::~SubtitleEncoder() {
  // The codec contexts are separate from the muxer and are closed one by one. The streams belong
  // to the muxer and go with it, so they need no call of their own.
  for (TrackStream& track : streams_)
    CloseSubtitleCodec(&track.context);
  if (muxer_)
    FfmpegLibrary::Instance()->api.avformat_free_context(muxer_);
}

bool OpenSubtitleMuxer(int32_t frameWidth, int32_t frameHeight, SubtitleEncoder* encoder) {
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  // An encoder that already has a muxer is refused, so a set-up that failed halfway cannot be
  // tried again on the same object.
  if (!encoder->source_ || encoder->muxer_ || !api.av_guess_format || !api.avformat_alloc_context ||
      !api.avformat_new_stream)
    return false;
  const AVOutputFormat* format = api.av_guess_format("dvd", nullptr, nullptr);
  encoder->muxer_ = format ? api.avformat_alloc_context() : nullptr;
  if (!encoder->muxer_)
    return false;
  encoder->muxer_->oformat = format;
  encoder->frameWidth_ = uint32_t(std::max(frameWidth, 0));
  encoder->frameHeight_ = uint32_t(std::max(frameHeight, 0));
  const std::vector<ExportSubtitleTrack>& tracks = encoder->source_->tracks;
  encoder->streams_.reserve(tracks.size());
  for (size_t i = 0; i < tracks.size(); ++i) {
    SubtitleEncoder::TrackStream track;
    track.trackIndex = i;
    track.done.assign(tracks[i].items.size(), false);
    track.stream = api.avformat_new_stream(encoder->muxer_, nullptr);
    // Tracks already in streams_ stay there on failure, and the encoder's destructor closes their
    // codecs and frees the muxer.
    if (!track.stream)
      return false;
    track.stream->id = kFirstSubtitleStreamId + int(i);
    // The program stream's 90 kHz clock, which the muxer would give the stream when it began.
    track.stream->time_base = kProgramStreamClock;
    track.context =
        OpenSubtitleCodec(tracks[i].kind, tracks[i].headerText, frameWidth, frameHeight);
    if (!track.context)
      return false;
    encoder->streams_.push_back(std::move(track));
  }
  return true;
}

int32_t SubtitleEncoder::EncodeBitmap(const ExportSubtitleItem& item) {
  if (!item.bitmap)
    return -1;
  const LImageFormat& format = item.bitmap->GetFormat();
  const uint8_t* pixels = item.bitmap->GetPlane();
  if (!item.bitmap->IsValid() || format.formatId != kImageFormat8Bit || !pixels)
    return -1;
  int32_t startY = 0;
  int32_t endY = 0;
  if (!GetSubtitleBand(int32_t(frameHeight_), format.height, &startY, &endY))
    return -1;
  SubPictureRect rect;
  rect.x = 0;
  rect.y = startY;
  rect.width = std::min(int32_t(frameWidth_), format.width);
  rect.height = endY - startY;
  // A negative frame width was stored as 0 at set-up, so it ends here too.
  if (rect.width <= 0)
    return -1;
  rect.pitch = int32_t(format.rowStride);
  // The picture starts at the band's first row, so the pointer skips startY whole rows; the
  // product is taken in 64 bits.
  rect.pixels = pixels + int64_t(startY) * rect.pitch;
  return EncodeSubPicture(packetBuffer_.get(), int32_t(kPacketBufferBytes), &rect, 1,
                          std::max<int64_t>(0, item.endMs - item.startMs));
}

bool SubtitleEncoder::EncodeAt(size_t trackIndex, int64_t timeMs, EncodedPacket* packetOut) {
  if (failed_ || !source_ || trackIndex >= streams_.size())
    return false;
  TrackStream& track = streams_[trackIndex];
  const ExportSubtitleTrack& subtitles = source_->tracks[track.trackIndex];
  for (size_t i = 0; i < subtitles.items.size() && i < track.done.size(); ++i) {
    const ExportSubtitleItem& item = subtitles.items[i];
    // Items are in time order, so the first one still to come ends the search.
    if (item.startMs > timeMs)
      return false;
    // Done items, and items without an end, are passed over: stopping at them would hold back
    // every later item of the track.
    if (track.done[i] || item.endMs < 0)
      continue;
    // Marked before the unit is made, so an item whose encoding fails is dropped and not tried
    // again on every later call.
    track.done[i] = true;
    // A text item uses up the whole call, so a text track moves on by at most one item per call. A
    // bitmap track's item without a picture instead lets the search go on to the next item.
    if (subtitles.kind != kSubtitleBitmap)
      return false;
    if (!item.hasBitmap || !item.bitmap)
      continue;
    const int32_t length = EncodeBitmap(item);
    if (length <= 0)
      return false;
    const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
    const AVRational streamBase = track.stream->time_base;
    // From milliseconds to the stream's clock: a start of 100 ms becomes 9000 ticks at 90 kHz.
    const int64_t time = api.av_rescale_q(item.startMs, timeBase_, streamBase);
    *packetOut = EncodedPacket();
    packetOut->presentationTime = time;
    packetOut->decodingTime = time;
    packetOut->timeBaseNum = streamBase.num;
    packetOut->timeBaseDen = streamBase.den;
    packetOut->flags = kPacketKeyFrame;
    packetOut->data = packetBuffer_.get();
    packetOut->size = uint64_t(length);
    return true;
  }
  return false;
}
