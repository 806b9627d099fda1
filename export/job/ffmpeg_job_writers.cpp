// The job's per-frame work: a picture, the subtitles due at its time and blocks of sound become
// packets; and the closing of the output.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/log/log.h"
#include "export/encoders/ffmpeg_video_encoder_base.h"
#include "export/job/ffmpeg_encode_job.h"
#include "export/job/ffmpeg_job_rules.h"
#include "export/settings/export_codecs.h"
#include "export/subtitles/subtitle_codec.h"
#include "image/buffer/plane_layout.h"
#include "image/format/pixel_formats.h"
#include "platform/ffmpeg/decoder_call.h"
#include "video/ffmpeg/ffmpeg_library.h"

namespace {

constexpr size_t kMaxCueText = 260;
constexpr int kBitmapColours = 4;
constexpr int kPaletteEntries = 16;
constexpr int kMinimumTopMargin = 2;
// The pause between two looks at the encoder while Close waits for it to stop.
constexpr useconds_t kPumpWaitMicroseconds = 2000;

}  // namespace

bool FfmpegEncodeJob::EncodeVideoFrame(const LImageBuffer& frame, int64_t timeMs) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // When the first picture comes later than 0 it is encoded twice, at 0 and at its own time, so
  // that the video starts at 0. A first picture at 500 ms thus gives frames at 0 and 500.
  if (firstFrame_) {
    firstFrame_ = false;
    if (timeMs > 0 && !EncodeOneFrame(frame, 0))
      return false;
  }
  return EncodeOneFrame(frame, timeMs);
}

// Brings one picture into the encoder's pixel format in up to three steps (matrix, BGRA, scaler),
// sends it and drains the packets that are ready. The caller holds lock_. False means that this
// frame was not encoded; failed_ is set further down, when the output itself breaks.
bool FfmpegEncodeJob::EncodeOneFrame(const LImageBuffer& frame, int64_t timeMs) {
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  if (notReady_ || failed_ || !begun_ || !videoContext_ || !formatContext_ || !sourceFrame_)
    return false;
  // The scaler call below uses the encoder's height for the source too, so a picture of another
  // size must be refused here.
  if (!frame.IsValid() || frame.GetFormat().formatId != sinkFormat_.formatId ||
      frame.GetFormat().width != videoContext_->width ||
      frame.GetFormat().height != videoContext_->height)
    return false;
  // The stream's tag says the matrix of its samples: frames made with the other are rewritten.
  const LImageBuffer* picture = InTaggedYuvMatrix(frame, videoContext_, &matrixChanged_);
  if (!picture)
    return false;
  if (framesToBgra_) {
    // The BGRA image is allocated at the first frame and reused, which works because the size
    // check above holds every frame to the encoder's size.
    if (!bgraFrame_.IsValid())
      bgraFrame_.AllocateLikeDefault(LImageFormat::Make(kImageFormatBgra32, frame.GetFormat().width,
                                                        frame.GetFormat().height));
    if (!bgraFrame_.ConvertFrom(frame))
      return false;
    picture = &bgraFrame_;
  }
  const LImageFormat& format = picture->GetFormat();
  const ImagePlane planes[3] = {ImagePlane::kMain, ImagePlane::kU, ImagePlane::kV};
  const int planeCount = IsPlanarImageFormat(format.formatId) ? 3 : 1;
  // Pointers from the frame before are cleared first, so that no plane of an earlier picture stays
  // in the frame.
  for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
    sourceFrame_->data[i] = nullptr;
    sourceFrame_->linesize[i] = 0;
  }
  for (int i = 0; i < planeCount; ++i) {
    // The rows lie inside the image's store, or there are none.
    const LConstRowIterator rows = picture->GetPlaneRows(planes[i], 0);
    if (!rows.HasRow())
      return false;
    // The frame borrows the picture's rows without copying them, so `picture` has to live until
    // the frame is scaled or sent. The cast is needed because AVFrame has no const data pointers.
    sourceFrame_->data[i] = const_cast<uint8_t*>(rows.first);
    sourceFrame_->linesize[i] = int(rows.stride);
  }
  sourceFrame_->format = sourcePixelFormat_;
  sourceFrame_->width = videoContext_->width;
  sourceFrame_->height = videoContext_->height;
  AVFrame* encoded = sourceFrame_;
  if (convertedFrame_) {
    if (!scaler_ || !api.sws_scale)
      return false;
    if (api.sws_scale(scaler_, sourceFrame_->data, sourceFrame_->linesize, 0, videoContext_->height,
                      convertedFrame_->data, convertedFrame_->linesize) < 0)
      return false;
    encoded = convertedFrame_;
  }
  // In constant-quality mode the encoder takes the quality from each frame, so it is set again
  // every time.
  if (videoContext_->flags & AV_CODEC_FLAG_QSCALE)
    encoded->quality = videoContext_->global_quality;
  // Milliseconds become ticks of the codec time base: 40 ms at 1/25 is tick 1. The picture type is
  // reset to none so that the encoder picks it.
  encoded->pts = api.av_rescale_q(timeMs, kJobMilliseconds, videoContext_->time_base);
  encoded->pict_type = AV_PICTURE_TYPE_NONE;
  if (ffmpeg::CallDecoder(api.avcodec_send_frame, videoContext_, encoded) < 0)
    return false;
  if (!ReceiveVideoPackets())
    return false;
  // Close uses this time to work out where a DVD's last picture ends.
  lastFrameMs_ = timeMs;
  return true;
}

// Takes packets until the encoder wants more input (EAGAIN) or has been flushed (EOF); both count
// as success. Draining after each send matters, because an encoder with a full queue refuses the
// next frame. The same loop serves the flush in Close.
bool FfmpegEncodeJob::ReceiveVideoPackets() {
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  for (;;) {
    api.av_packet_unref(packet_);
    const int result = ffmpeg::CallDecoder(api.avcodec_receive_packet, videoContext_, packet_);
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
      return true;
    if (result < 0)
      return false;
    // The first pass only gathers the rate statistics.
    if (passMode_ == 1) {
      // The statistics are gathered packet by packet, since stats_out holds just the latest piece.
      // HandOverPassStatistics gives the whole text out at the end.
      if (videoContext_->stats_out)
        passStatistics_ += videoContext_->stats_out;
      continue;
    }
    if (!WriteVideoPacket(packet_))
      return false;
  }
}

// Copies the first pass's statistics into the caller's buffer, with the closing zero. The buffer
// must come from malloc and hold at least kPassStatisticsBytes; a longer text makes it grow and
// replaces the caller's pointer. If growing fails, the old buffer stays valid and unchanged.
bool FfmpegEncodeJob::HandOverPassStatistics() {
  if (passMode_ != 1 || !passData_ || !*passData_)
    return true;
  const size_t size = passStatistics_.size() + 1;
  if (size > kPassStatisticsBytes) {
    char* grown = static_cast<char*>(realloc(*passData_, size));
    if (!grown)
      return false;
    *passData_ = grown;
  }
  memcpy(*passData_, passStatistics_.c_str(), size);
  return true;
}

// Shifts the packet's times, converts them to the stream's time base and writes it. The AVI lead
// is in codec ticks and must be added before the conversion, the stream shift is in stream ticks
// and must be added after it. A time without a value is skipped, because adding to that marker
// would turn it into a real time.
bool FfmpegEncodeJob::WriteVideoPacket(AVPacket* packet) {
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  if (packet->pts != AV_NOPTS_VALUE)
    packet->pts += aviVideoLeadTicks_;
  if (packet->dts != AV_NOPTS_VALUE)
    packet->dts += aviVideoLeadTicks_;
  api.av_packet_rescale_ts(packet, videoContext_->time_base, videoStream_->time_base);
  if (packet->pts != AV_NOPTS_VALUE)
    packet->pts += videoStreamShift_;
  if (packet->dts != AV_NOPTS_VALUE)
    packet->dts += videoStreamShift_;
  packet->stream_index = videoStream_->index;
  const int result = WritePacket(packet);
  if (result >= 0)
    return true;
  if (OutputIsBroken(result)) {
    failed_ = true;
    return false;
  }
  // The muxer refused this one packet while the output is sound: the export goes on without it.
  Log::Printf("Export: the muxer refused a video packet (%d)", result);
  return true;
}

// Encodes the cues that have started by timeMs. An SSA track sends all that are due and is
// searched to its end, so its cues may be in any order. Other kinds must be sorted by start time:
// the search stops at the first future cue, and after one encoding attempt the next cue waits for
// the next call.
void FfmpegEncodeJob::EncodeSubtitles(size_t index, int64_t timeMs) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  if (index >= subtitles_.size() || !begun_ || !api.avcodec_encode_subtitle)
    return;
  SubtitleStream& sub = subtitles_[index];
  if (!sub.context || !sub.stream)
    return;
  const bool ssa = sub.track.kind == kSubtitleSsa;
  for (FfmpegSubtitleCue& cue : sub.track.cues) {
    if (cue.startMs > timeMs) {
      if (ssa)
        continue;
      break;
    }
    // A cue already sent (or without an end) is passed over, whatever the track's kind.
    if (cue.endMs < 0 || cue.sent)
      continue;
    // Marked before encoding, so a cue that turns out unusable or fails is not tried again at
    // every later frame.
    cue.sent = true;

    AVSubtitleRect rect;
    memset(&rect, 0, sizeof(rect));
    AVSubtitleRect* rects[1] = {&rect};
    AVSubtitle subtitle;
    memset(&subtitle, 0, sizeof(subtitle));
    subtitle.start_display_time = 0;
    // The display time is relative to the cue's start: 1000 to 3500 ms gives 2500. An end before
    // the start gives 0 instead of wrapping in the unsigned field.
    subtitle.end_display_time = uint32_t(std::max<int64_t>(0, cue.endMs - cue.startMs));
    subtitle.num_rects = 1;
    subtitle.rects = rects;
    subtitle.pts = api.av_rescale_q(cue.startMs, kJobMilliseconds, AV_TIME_BASE_Q);
    const int32_t outWidth = videoContext_ ? videoContext_->width : 0;
    const int32_t outHeight = videoContext_ ? videoContext_->height : 0;
    rect.x = int(cue.marginLeft);
    rect.y = int(std::max<uint32_t>(cue.marginTop, kMinimumTopMargin));
    rect.w = outWidth - int(cue.marginLeft) - int(cue.marginRight);
    rect.h = outHeight - int(cue.marginTop) - int(cue.marginBottom);
    // The palette and the line are declared outside the branches because the rectangle merely
    // points to them, and they must outlive the encode call.
    uint32_t palette[kPaletteEntries];
    std::string line;
    if (sub.track.kind == kSubtitleBitmap) {
      if (cue.pixels.empty() || cue.bitmapWidth <= 0 || cue.bitmapHeight <= 0 ||
          cue.pixels.size() < size_t(cue.bitmapWidth) * size_t(cue.bitmapHeight))
        continue;
      // The rectangle never reaches past the bitmap's pixels.
      rect.w = std::min(rect.w, cue.bitmapWidth);
      rect.h = std::min(rect.h, cue.bitmapHeight);
      if (rect.w <= 0 || rect.h <= 0)
        continue;
      for (int i = 0; i < kPaletteEntries; ++i)
        palette[i] = 0xFF000000u + 15u * uint32_t(i);
      // Pixel value 0 is the cue's background: see-through, not a black box over the picture.
      palette[0] = 0;
      rect.type = SUBTITLE_BITMAP;
      rect.nb_colors = kBitmapColours;
      rect.data[0] = cue.pixels.data();
      // There is one byte a pixel, and the row step stays the bitmap's full width even when the
      // rectangle was cut narrower; otherwise the rows would slant.
      rect.linesize[0] = cue.bitmapWidth;
      rect.data[1] = reinterpret_cast<uint8_t*>(palette);
      rect.linesize[1] = kPaletteEntries * 4;
    } else {
      const std::string text = cue.text.substr(0, kMaxCueText);
      // The encoder expects an ASS event line. For plain text the prefix supplies the fields
      // before the text: read order 0, layer 0, style Default, no name, three zero margins and no
      // effect. An SSA cue is passed as it is.
      line = ssa ? text : "0,0,Default,,0,0,0,," + text;
      rect.type = SUBTITLE_ASS;
      rect.ass = line.data();
    }
    const int bytes = api.avcodec_encode_subtitle(sub.context, subtitleBuffer_.data(),
                                                  int(subtitleBuffer_.size()), &subtitle);
    if (bytes > 0) {
      if (sub.track.kind == kSubtitleBitmap)
        PatchDvdSubtitleContrast(subtitleBuffer_.data(), size_t(bytes));
      AVPacket* packet = api.av_packet_alloc();
      if (packet) {
        packet->data = subtitleBuffer_.data();
        packet->size = bytes;
        // Subtitle packets are not reordered, so both times are the cue's own start, even when the
        // picture that triggered it is later.
        packet->pts = packet->dts =
            api.av_rescale_q(cue.startMs, kJobMilliseconds, sub.stream->time_base);
        packet->duration = api.av_rescale_q(int64_t(subtitle.end_display_time), kJobMilliseconds,
                                            sub.stream->time_base);
        packet->flags = AV_PKT_FLAG_KEY;
        packet->stream_index = sub.stream->index;
        const int result = WritePacket(packet);
        if (OutputIsBroken(result))
          failed_ = true;
        // The packet's bytes belong to subtitleBuffer_, so the packet lets go of them before it is
        // freed.
        packet->data = nullptr;
        packet->size = 0;
        api.av_packet_free(&packet);
      }
    }
    if (!ssa)
      break;
  }
}

// Cuts incoming blocks of any size into frames of exactly nextFrameLength_ samples per channel;
// what is left over waits in pending_ for the next call or for Close. For an own encoder the lock
// is released while writing, so the caller must not hold lock_ itself, and one thread at a time
// may feed sound.
void FfmpegEncodeJob::EncodeSound(const float* samples, int64_t frames) {
  std::unique_lock<std::recursive_mutex> hold(lock_);
  if (notReady_ || failed_ || !begun_ || !audioContext_ || frames <= 0 || !samples)
    return;
  const size_t channels = size_t(soundChannels_);
  size_t offset = 0;
  const size_t total = size_t(frames) * channels;
  while (offset < total) {
    const size_t wanted = size_t(nextFrameLength_) * channels;
    // With stereo and a frame length of 1024, `wanted` is 2048 floats; if 500 are waiting, at most
    // 1548 are taken. The subtraction cannot wrap here, because the length changes just after
    // pending_ was emptied.
    const size_t take = std::min(wanted - pending_.size(), total - offset);
    pending_.insert(pending_.end(), samples + offset, samples + offset + take);
    offset += take;
    if (pending_.size() < wanted)
      break;
    const int32_t length = nextFrameLength_;
    bool encoded;
    if (ownEncoder_) {
      // A tool's pipe may be full until its pump thread, which writes through the lock, reads.
      hold.unlock();
      encoded = EncodeSoundFrame(pending_.data(), length);
      hold.lock();
    } else {
      encoded = EncodeSoundFrame(pending_.data(), length);
    }
    if (!encoded) {
      failed_ = true;
      return;
    }
    pending_.clear();
    // For AMV the length may differ from frame to frame. The rule needs the clock already moved
    // past this frame, which EncodeSoundFrame has done by now.
    if (samplesPerVideoFrame_ > 0)
      nextFrameLength_ =
          AmvNextFrameLength(audioClock_, frameSamples_, samplesPerVideoFrame_, length);
  }
}

// Sends one frame of interleaved floats, either as raw bytes to the own encoder or as an AVFrame
// to FFmpeg. `frameSamples` counts samples per channel, and `samples` must hold that many times
// the channel count.
bool FfmpegEncodeJob::EncodeSoundFrame(const float* samples, int32_t frameSamples) {
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  const int64_t count = int64_t(frameSamples) * soundChannels_;
  if (ownEncoder_) {
    const AVSampleFormat formats[] = {AV_SAMPLE_FMT_U8, AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S32,
                                      AV_SAMPLE_FMT_FLT};
    // ownSampleFormat_ is an index from 0 to 3 into the table above, and the sizes 1, 2, 4 and 4
    // have to match its order.
    const size_t bytesPerSample = ownSampleFormat_ == 0 ? 1 : ownSampleFormat_ == 1 ? 2 : 4;
    converted_.resize(size_t(count) * bytesPerSample);
    ConvertFloatToEncoderSamples(converted_.data(), samples, count, formats[ownSampleFormat_]);
    return ownEncoder_->Write(converted_.data(), converted_.size());
  }
  AVFrame* frame = api.av_frame_alloc();
  if (!frame)
    return false;
  frame->format = audioContext_->sample_fmt;
  frame->nb_samples = frameSamples;
  frame->sample_rate = soundRate_;
  // av_frame_get_buffer sizes its planes from the format, the sample count and the channel layout,
  // so all three must be set before it.
  bool ok = api.av_channel_layout_copy(&frame->ch_layout, &audioContext_->ch_layout) >= 0 &&
            api.av_frame_get_buffer(frame, 0) >= 0;
  if (ok) {
    // Planar formats are converted as their packed counterpart, then one channel after the other.
    const AVSampleFormat packed = api.av_get_packed_sample_fmt(audioContext_->sample_fmt);
    const int bytesPerSample = api.av_get_bytes_per_sample(packed);
    if (!api.av_sample_fmt_is_planar(audioContext_->sample_fmt)) {
      // The converter returns 0 for a format it does not know, so comparing with the full count
      // turns that into a failure instead of sending an unfilled frame.
      ok = ConvertFloatToEncoderSamples(frame->data[0], samples, count, packed) == count;
    } else {
      converted_.resize(size_t(count) * size_t(bytesPerSample));
      ok = ConvertFloatToEncoderSamples(converted_.data(), samples, count, packed) == count;
      for (int c = 0; ok && c < soundChannels_; ++c) {
        uint8_t* plane = frame->extended_data[c];
        // In stereo S16P, sample 3 of channel 1 is read from byte (3 x 2 + 1) x 2 = 14 and stored
        // at byte 6 of its plane.
        for (int32_t i = 0; i < frameSamples; ++i)
          memcpy(plane + size_t(i) * bytesPerSample,
                 converted_.data() + (size_t(i) * soundChannels_ + c) * bytesPerSample,
                 size_t(bytesPerSample));
      }
    }
  }
  if (ok) {
    // The time is a running count of samples per channel, so frames follow each other without gaps
    // even when their lengths differ.
    frame->pts = audioClock_;
    ok = api.avcodec_send_frame(audioContext_, frame) >= 0;
  }
  // The encoder keeps its own reference to what it still needs, so the frame can be freed right
  // after sending.
  api.av_frame_free(&frame);
  audioClock_ += frameSamples;
  return ok && ReceiveAudioPackets();
}

// Writes out the packets the sound encoder has ready. soundTimeShift_ is in codec ticks, so it is
// added before the conversion to the stream's time base. As with video, a packet the muxer refuses
// is dropped and the loop goes on; a broken output ends it with false, which the callers turn into
// a failed export.
bool FfmpegEncodeJob::ReceiveAudioPackets() {
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  AVPacket* packet = api.av_packet_alloc();
  if (!packet)
    return false;
  bool ok = true;
  for (;;) {
    const int result = api.avcodec_receive_packet(audioContext_, packet);
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
      break;
    if (result < 0) {
      ok = false;
      break;
    }
    if (packet->pts != AV_NOPTS_VALUE)
      packet->pts += soundTimeShift_;
    if (packet->dts != AV_NOPTS_VALUE)
      packet->dts += soundTimeShift_;
    api.av_packet_rescale_ts(packet, audioContext_->time_base, audioStream_->time_base);
    packet->stream_index = audioStream_->index;
    const int written = WritePacket(packet);
    api.av_packet_unref(packet);
    if (OutputIsBroken(written)) {
      ok = false;
      break;
    }
  }
  api.av_packet_free(&packet);
  return ok;
}

// Ends the export in a fixed order: the remaining sound, the own encoder, the remaining pictures,
// the trailer, the codecs, the output file, and then commit or abandon. It runs once, and later
// calls return the stored result. Most steps have `&& ok` at the end so that they still run after
// an earlier one failed.
bool FfmpegEncodeJob::Close() {
  std::unique_lock<std::recursive_mutex> hold(lock_);
  if (closed_)
    return closeResult_;
  closed_ = true;
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  bool ok = begun_ && !failed_;
  if (begun_) {
    if (audioContext_ && !failed_) {
      if (!pending_.empty()) {
        // A last partial frame is filled up with silence: 600 waiting floats become 2048 for a
        // stereo frame of 1024 samples.
        pending_.resize(size_t(nextFrameLength_) * soundChannels_, 0.0f);
        ok = EncodeSoundFrame(pending_.data(), nextFrameLength_) && ok;
        pending_.clear();
      }
      if (!ownEncoder_) {
        // Sending a null frame starts the flush, after which the encoder gives out the packets it
        // held back until it reports the end.
        ok = api.avcodec_send_frame(audioContext_, nullptr) >= 0 && ReceiveAudioPackets() && ok;
      }
    }
    if (ownEncoder_) {
      // The encoder's last packets come through the lock, from its pump thread too.
      hold.unlock();
      ownEncoder_->Finish();
      // The pump thread may still be delivering packets to the muxer, so the encoder can be
      // destroyed, and the trailer written, only once it has stopped.
      while (ownEncoder_->IsStarted())
        usleep(kPumpWaitMicroseconds);
      hold.lock();
      ownEncoder_.reset();
    }
    if (videoContext_ && !failed_) {
      ok = ffmpeg::CallDecoder(api.avcodec_send_frame, videoContext_, nullptr) >= 0 &&
           ReceiveVideoPackets() && ok;
      ok = HandOverPassStatistics() && ok;
    }
    // failed_ is tested again because the flushes above can set it. The trailer has to come after
    // the last packet and while the output is still open.
    ok = !failed_ && api.av_write_trailer(formatContext_) >= 0 && ok;
  } else {
    ownEncoder_.reset();
  }
  CloseCodecs();
  if (outputOpened_ && formatContext_->pb) {
    // Write errors can stay unnoticed in the buffered output, so its error state is checked before
    // closing, and closing may report one more.
    if (formatContext_->pb->error < 0)
      ok = false;
    if (!CloseOutputContext())
      ok = false;
  }
  outputOpened_ = false;
  if (dvdOutput_) {
    // Without a given end time the last picture is shown for one frame, rounded to whole
    // milliseconds: at 25 fps that adds 40, at 29.97 fps 33.
    const int64_t endMs =
        dvdEndTimeMs_ >= 0 ? dvdEndTimeMs_ : lastFrameMs_ + int64_t(1000.0 / frameRate_ + 0.5);
    ok = ok && begun_ && dvdOutput_->Finish(endMs);
    if (!ok)
      dvdOutput_->Abandon();
  } else if (ok && begun_ && !(outputFormat_->flags & AVFMT_NOFILE)) {
    // The commit comes after the output context was closed, when all bytes have been written. With
    // AVFMT_NOFILE, output_ is abandoned instead and the result stays as it was.
    ok = output_.Commit();
  } else {
    output_.Abandon();
  }
  // This has to be last, because the steps above still use formatContext_.
  FreeAll();
  closeResult_ = ok && begun_;
  return closeResult_;
}

void FfmpegEncodeJob::CloseCodecs() {
  // Opening and closing codecs shares one lock across the library. Close calls this while holding
  // lock_, so code that needs both locks must take them in that order.
  std::lock_guard<std::recursive_mutex> library(FfmpegLibraryMutex);
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  if (videoContext_) {
    // The count of open codecs goes down only when a codec was really closed, which keeps it in
    // step with the openings.
    if (api.avcodec_close(videoContext_) >= 0)
      AddFfmpegOpenCodecs(-1);
    api.avcodec_free_context(&videoContext_);
  }
  if (audioContext_) {
    // An own encoder's stream has a context that was never opened.
    if (audioOpened_ && api.avcodec_close(audioContext_) >= 0)
      AddFfmpegOpenCodecs(-1);
    api.avcodec_free_context(&audioContext_);
  }
  for (SubtitleStream& sub : subtitles_)
    CloseSubtitleCodec(&sub.context);
}

void FfmpegEncodeJob::FreeAll() {
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  if (scaler_)
    api.sws_freeContext(scaler_);
  // sws_freeContext and avformat_free_context take the pointer by value, so the members are
  // cleared by hand; av_frame_free and av_packet_free clear theirs themselves.
  scaler_ = nullptr;
  if (sourceFrame_)
    api.av_frame_free(&sourceFrame_);
  if (convertedFrame_)
    api.av_frame_free(&convertedFrame_);
  if (packet_)
    api.av_packet_free(&packet_);
  if (formatContext_)
    api.avformat_free_context(formatContext_);
  formatContext_ = nullptr;
  // The streams belong to the format context and were freed with it, so these pointers, and those
  // of the subtitle tracks, are dropped without a free.
  videoStream_ = nullptr;
  audioStream_ = nullptr;
  for (SubtitleStream& sub : subtitles_)
    sub.stream = nullptr;
  pending_.clear();
  converted_.clear();
  subtitleBuffer_.clear();
}
