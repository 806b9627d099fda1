/*
 * Copies a media file's picture and sound into a new file with other export settings.
 * ConvertVideoFile opens the sources, reserves the output name, and hands over to SetUpConversion,
 * which opens the sinks and fits the sound to them, and then to RunConversion, which runs the copy
 * loop, completes the outputs and releases everything. The loop moves sound and picture in turns,
 * measured by the time each has reached. Setup has to come before the run, since the loop reads
 * the sound's rate and channel count once, at its start. In lossless mode undecoded packets
 * replace the decoded frames.
 */
#include "video/convert/video_conversion.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "audio/effects/channel_mix_effect.h"
#include "audio/effects/gain_limit_effect.h"
#include "audio/effects/resample_effect.h"
#include "core/threads/default_wait.h"
#include "core/threads/wait_interface.h"
#include "export/job/ffmpeg_encode_job.h"
#include "export/pipeline/export_pipeline.h"
#include "image/scale/scale_to_fit.h"
#include "video/convert/container_extension.h"
#include "video/convert/unique_file_name.h"
#include "video/ffmpeg/ffmpeg_library.h"
#include "video/media/channel_layout_source.h"
#include "video/media/ffmpeg_channel_layouts.h"
#include "video/media/ffmpeg_media_file.h"
#include "video/open/media_open.h"

namespace {

constexpr char kConvertingText[] = "Converting video file...";
constexpr char kConvertingLosslessText[] = "Converting video file (lossless)...";
constexpr char kVideoPositionLabel[] = "Video position: ";
// The time one picture read may take. If each of the 300 failed reads allowed in a row used it up,
// a stalled video would end after about 30 seconds.
constexpr int32_t kFrameBudgetMs = 100;
constexpr uint32_t kNoFrameBudget = 0xffffffff;
constexpr int64_t kReportEveryMs = 1000;
constexpr int kGrowingWaitStepMs = 30;
// Reached after 100 sleeps of 30 ms without new sound.
constexpr int kGrowingWaitTotalMs = 3000;
constexpr int32_t kDefaultRateHz = 44100;

// The sound's channels made what the sink takes: FFmpeg's layout converter when it knows both
// layouts and they differ, else the plain mixer for a different count.
void AdaptChannels(LSoundSource* sound, uint8_t sinkChannels, int64_t channelLayout) {
  FfmpegLibrary* library = FfmpegLibrary::Instance();
  // The FFmpeg function may be absent; then only the plain mixer below is left.
  if (library->av_get_default_channel_layout) {
    // A negative layout means unknown: FFmpeg's default for the channel count stands in.
    const int64_t in = channelLayout >= 0
                           ? channelLayout
                           : library->av_get_default_channel_layout(sound->GetChannels());
    const int64_t out = library->av_get_default_channel_layout(sinkChannels);
    const int32_t inCode = FfmpegChannelLayoutToIndex(uint64_t(in));
    const int32_t outCode = FfmpegChannelLayoutToIndex(uint64_t(out));
    if (inCode != outCode) {
      // Built apart from `*sound`, so that a failed setup leaves the sound as it was for the
      // mixer.
      LSoundSource converted;
      ChannelLayoutEffect(inCode, outCode).CreateStream(converted, *sound);
      // A converter that could not be set up would give silence: the plain mixer serves then.
      if (converted.GetStatus() == kSourceUsable)
        *sound = converted;
    }
  }
  // Looks at the count as it is now: after a conversion that already gave the sink's count,
  // nothing is mixed twice.
  if (sound->GetChannels() != sinkChannels)
    ChannelMixEffect(sinkChannels).CreateStream(*sound, *sound);
}

// Milliseconds of `frames` frames at `rateHz`.
int64_t FramesToMs(int64_t frames, int32_t rateHz) {
  // Multiplies first to keep the fraction of a second: 22050 frames at 44100 Hz give 500 ms.
  return frames * 1000 / rateHz;
}

// The picture and sound copy of one RunConversion.
class ConversionCopy {
 public:
  // Expects the sound already adapted to its sink. Sound takes part only when both its source and
  // its sink are usable; otherwise a default rate and one channel keep the time sums and the block
  // size valid.
  ConversionCopy(LWaitInterface* progress, ConversionJob* job) : progress_(progress), job_(job) {
    soundTaken_ = !job->soundSink->HasError() && job->sound.GetStatus() == kSourceUsable;
    rateHz_ = soundTaken_ ? job->sound.GetRate() : kDefaultRateHz;
    channels_ = soundTaken_ ? job->sound.GetChannels() : 1;
    block_.resize(size_t(kConversionSoundBlockFrames) * channels_);
    const double rate = job->video.Get()->GetFrameRate() > 0
                            ? job->video.Get()->GetFrameRate()
                            : job->video.Get()->GetNominalFrameRate();
    // Rounded to the nearest millisecond: 25 frames a second give 40, 30 give 33. It stays 0 when
    // no rate is known.
    frameIntervalMs_ = rate > 0 ? int64_t(1000.0 / rate + 0.5) : 0;
  }

  ConversionResult Run(int64_t totalMs, bool indeterminate);
  bool SoundTaken() const { return soundTaken_; }

 private:
  // A growing sound counts as left even when its present end is reached, since more may come. The
  // limit overrules that.
  bool SoundLeft() {
    LSoundSourceBase* sound = job_->sound.Get();
    if (!soundTaken_ || SoundLimitReached())
      return false;
    return sound->IsGrowing() || sound->GetPosition() < sound->GetLength();
  }
  // Whether the last frame written lies within one frame interval (and a millisecond of rounding)
  // of the known length `lengthMs`.
  bool ReachedLength(int64_t lengthMs) const {
    // With 100 ms frames and a length of 2000 ms, a last frame at 1900 counts as the end (1900 +
    // 100 + 1 >= 2000), one at 1800 does not.
    return lengthMs != kVideoLengthUnknown && lastFrameMs_ != INT64_MIN &&
           lastFrameMs_ + frameIntervalMs_ + 1 >= lengthMs;
  }
  // `limitMs` cuts the copy only together with `stopAtLimit`; alone it just shortens the total
  // used for progress.
  bool SoundLimitReached() const {
    return job_->stopAtLimit && job_->limitMs > 0 &&
           FramesToMs(soundFrames_, rateHz_) >= job_->limitMs;
  }
  // Moves sound until `untilMs`; false when the sound had nothing more to give.
  int64_t MoveSound(int64_t frames);
  void MoveSoundUntil(int64_t untilMs);
  // The rest of the sound after the picture's end.
  void MoveRestOfSound();
  // Reads and writes one picture; false when none came. Sets *failed on a write failure and
  // *ended at the end of the input.
  bool CopyPicture(bool* failed, bool* ended);
  bool WriteFrame(VideoFrame* frame);
  void MaybeReport(int64_t totalMs, bool indeterminate);

  LWaitInterface* progress_;
  ConversionJob* job_;
  bool soundTaken_ = false;
  int32_t rateHz_ = kDefaultRateHz;
  uint8_t channels_ = 1;
  // Holds one block of kConversionSoundBlockFrames frames for all channels, so a single read must
  // not ask for more.
  std::vector<float> block_;
  // Frames written to the sound sink so far; the sound's time is worked out from this, not from
  // the source's position.
  int64_t soundFrames_ = 0;
  // The time the picture has reached, which the sound is steered by.
  int64_t pictureMs_ = 0;
  // INT64_MIN until a first picture is written; several tests rely on that mark.
  int64_t lastFrameMs_ = INT64_MIN;
  int64_t frameIntervalMs_ = 0;
  LImageFormat firstFormat_;
  LImageBuffer reshaped_;
  std::chrono::steady_clock::time_point lastReport_ = std::chrono::steady_clock::now();
};

// Answers the number of frames moved, which is below `frames` when the source has no more at the
// moment or the limit is reached.
int64_t ConversionCopy::MoveSound(int64_t frames) {
  LSoundSourceBase* sound = job_->sound.Get();
  int64_t moved = 0;
  while (moved < frames) {
    // Each step is the smallest of what is still asked for, the block's size, what the source
    // holds now and what the limit leaves. The length is asked anew each time because a growing
    // source gets longer.
    int64_t n = std::min(frames - moved, kConversionSoundBlockFrames);
    n = std::min(n, sound->GetLength() - sound->GetPosition());
    // A limit of 1000 ms at 44100 Hz allows 44100 frames: five full blocks make 40960, and the
    // sixth is cut to 3140.
    if (job_->stopAtLimit && job_->limitMs > 0)
      n = std::min(n, job_->limitMs * rateHz_ / 1000 - soundFrames_);
    if (n <= 0)
      break;
    sound->Read(block_.data(), n);
    job_->soundSink->Write(block_.data(), n);
    soundFrames_ += n;
    moved += n;
  }
  return moved;
}

void ConversionCopy::MoveSoundUntil(int64_t untilMs) {
  // The target is an absolute time, so sound already moved is subtracted: 500 ms at 44100 Hz asks
  // for 22050 frames at first, and nothing when repeated.
  const int64_t wanted = untilMs * rateHz_ / 1000 - soundFrames_;
  if (wanted > 0)
    (void)MoveSound(wanted);
}

void ConversionCopy::MoveRestOfSound() {
  int waitedMs = 0;
  while (SoundLeft()) {
    if (MoveSound(kConversionSoundBlockFrames) > 0) {
      // The wait counts only silence in a row, so a slowly growing file is followed as long as it
      // keeps giving sound.
      waitedMs = 0;
      continue;
    }
    // A file still being written: wait a little for more.
    if (!job_->sound->IsGrowing() || waitedMs >= kGrowingWaitTotalMs ||
        progress_->Sleep(kGrowingWaitStepMs))
      break;
    waitedMs += kGrowingWaitStepMs;
  }
}

// The first frame fixes format and size for the whole copy; a later frame that differs is scaled
// into `reshaped_`. A failed scale answers false and so counts as a failed write.
bool ConversionCopy::WriteFrame(VideoFrame* frame) {
  const LImageFormat& format = frame->image.GetFormat();
  const LImageBuffer* picture = &frame->image;
  if (firstFormat_.formatId == kImageFormatNone) {
    firstFormat_ = format;
  } else if (format.formatId != firstFormat_.formatId || format.width != firstFormat_.width ||
             format.height != firstFormat_.height) {
    // The sink was opened for the first frame's shape.
    if (!ScaleImageToFit(frame->image, reshaped_, firstFormat_.width, firstFormat_.height, false,
                         kScaleToFitBicubic))
      return false;
    picture = &reshaped_;
  }
  return job_->videoSink.WriteFrame(*picture, frame->time);
}

// A false answer with neither flag set means that no picture came this time; Run counts those and
// may try again.
bool ConversionCopy::CopyPicture(bool* failed, bool* ended) {
  if (job_->packetCopier) {
    PacketInfo packet;
    if (!job_->packetCopier->DecodeNextFrame(-1, false, &packet)) {
      *ended = true;
      return false;
    }
    if (!WriteCopiedPacket(&job_->copyTarget, packet)) {
      job_->writeFailed = true;
      *failed = true;
      return false;
    }
    // A packet without a presentation time is placed by its decoding time.
    const int64_t pts = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
    FfmpegLibrary* library = FfmpegLibrary::Instance();
    // Ticks to milliseconds: 180000 at a time base of 1/90000 gives 2000.
    if (pts != AV_NOPTS_VALUE && packet.timeBaseDen > 0 && library->av_rescale_rnd)
      pictureMs_ = library->av_rescale_rnd(pts, int64_t(packet.timeBaseNum) * 1000,
                                           packet.timeBaseDen, AV_ROUND_NEAR_INF);
    // Packets come in decoding order, so presentation times can step back; the highest one is
    // kept.
    lastFrameMs_ = std::max(lastFrameMs_, pictureMs_);
    return true;
  }
  VideoFrame frame;
  const uint32_t budget = job_->readWithoutLimit ? kNoFrameBudget : kFrameBudgetMs;
  if (!job_->video.ReadFrame(progress_, &frame, budget))
    return false;
  // A frame exactly at the limit is left out: with 2000 ms and 100 ms frames, the last one written
  // is at 1900.
  if (job_->limitMs > 0 && job_->stopAtLimit && frame.time >= job_->limitMs) {
    *ended = true;
    return false;
  }
  // Output times must rise. A repeated or earlier frame is dropped but still answers true, as the
  // source is alive and the failed reads should start again from 0.
  if (lastFrameMs_ != INT64_MIN && frame.time <= lastFrameMs_) {
    job_->skippedFrame = true;
    return true;
  }
  if (!WriteFrame(&frame)) {
    job_->writeFailed = true;
    // Asked here because RunConversion releases the sink before its caller can look at the error.
    if (job_->videoSink.Get()->GetError() == kVideoSinkOutputFull)
      job_->outputFull = true;
    *failed = true;
    return false;
  }
  lastFrameMs_ = frame.time;
  pictureMs_ = frame.time;
  return true;
}

void ConversionCopy::MaybeReport(int64_t totalMs, bool indeterminate) {
  const auto now = std::chrono::steady_clock::now();
  // The clock starts when the copy is constructed, so the first report comes after a second at the
  // earliest.
  if (now - lastReport_ < std::chrono::milliseconds(kReportEveryMs))
    return;
  lastReport_ = now;
  (void)ReportVideoPosition(progress_, pictureMs_, totalMs, indeterminate);
}

// Each round brings the sound to 500 ms past the picture, then copies pictures until they catch
// up. With 100 ms frames the first round moves 500 ms of sound and the frames 0 to 500, the second
// takes the sound to 1000 ms. When no sound is left, the inner loop runs to the picture's end.
ConversionResult ConversionCopy::Run(int64_t totalMs, bool indeterminate) {
  const int64_t lengthMs = job_->video.GetLength();
  int32_t failedReads = 0;
  bool pictureEnded = false;
  while (!pictureEnded) {
    if (progress_->IsCancelled())
      return ConversionResult::kCancelled;
    if (job_->video.HasError())
      return ConversionResult::kFailed;
    if (SoundLeft())
      MoveSoundUntil(pictureMs_ + kConversionSoundLeadMs);
    const bool soundLeft = SoundLeft();
    const int64_t soundMs = FramesToMs(soundFrames_, rateHz_);
    // A growing sound with nothing new yet holds the picture back: wait for it.
    if (soundLeft && pictureMs_ >= soundMs && lastFrameMs_ != INT64_MIN &&
        progress_->Sleep(kGrowingWaitStepMs))
      return ConversionResult::kCancelled;
    // Pictures up to the sound's time, or all of them when no sound is left.
    while (!soundLeft || pictureMs_ < soundMs || lastFrameMs_ == INT64_MIN) {
      bool failed = false;
      if (CopyPicture(&failed, &pictureEnded)) {
        // Only failures in a row count.
        failedReads = 0;
      } else {
        if (failed)
          return ConversionResult::kFailed;
        if (pictureEnded)
          break;
        // A failed read close to the known length is the normal end, so the 300 tries are spared.
        if (ReachedLength(lengthMs)) {
          pictureEnded = true;
          break;
        }
        if (++failedReads >= kConversionMaxFailedReads) {
          // A picture that stops for good well before its known length was cut short.
          if (lengthMs != kVideoLengthUnknown)
            return ConversionResult::kFailed;
          pictureEnded = true;
          break;
        }
        if (progress_->IsCancelled())
          return ConversionResult::kCancelled;
      }
      MaybeReport(totalMs, indeterminate);
    }
    MaybeReport(totalMs, indeterminate);
  }
  // The sound may outlast the picture; its rest follows before the outputs are completed.
  MoveRestOfSound();
  if (progress_->IsCancelled())
    return ConversionResult::kCancelled;
  // Without any picture the length is 0, not the INT64_MIN mark.
  job_->outputLengthMs = lastFrameMs_ == INT64_MIN ? 0 : lastFrameMs_;
  return ConversionResult::kDone;
}

}  // namespace

// Row 1 takes the time, as RunConversion keeps its title in row 0. For example, 3725004 ms shows
// as 01:02:05.004. A null `progress` still gets the fraction as the answer.
double ReportVideoPosition(LWaitInterface* progress,
                           int64_t positionMs,
                           int64_t totalMs,
                           bool indeterminate) {
  const int64_t position = std::max<int64_t>(positionMs, 0);
  char text[96];
  snprintf(text, sizeof text, "%s %.2lld:%.2lld:%.2lld.%.3lld", kVideoPositionLabel,
           static_cast<long long>(position / 3600000),
           static_cast<long long>(position / 60000 % 60),
           static_cast<long long>(position / 1000 % 60), static_cast<long long>(position % 1000));
  const double fraction = totalMs > 0 ? std::min(1.0, double(positionMs) / double(totalMs)) : 0.0;
  if (progress) {
    progress->SetStatusText(text, 1);
    if (!indeterminate)
      progress->SetProgress(fraction);
  }
  return fraction;
}

// Refuses the packet when the job has no video stream or a needed FFmpeg function is absent.
bool WriteCopiedPacket(CopiedPacketTarget* target, const PacketInfo& packet) {
  FfmpegLibrary* library = FfmpegLibrary::Instance();
  const ffmpeg::Api& api = library->api;
  if (!target->job || target->job->GetVideoStreamIndex() < 0 || !api.av_packet_alloc ||
      !api.av_packet_free || !library->av_rescale_q)
    return false;
  AVPacket* out = api.av_packet_alloc();
  if (!out)
    return false;
  out->stream_index = target->job->GetVideoStreamIndex();
  const AVRational to = target->job->GetVideoStreamTimeBase();
  // The default input time base of 0/1 means not set: the times then pass through unchanged.
  const bool rescale = target->inputTimeBase.num > 0 && target->inputTimeBase.den > 0;
  // For example, 9000 ticks of 1/90000 become 100 in a stream of 1/1000. AV_NOPTS_VALUE is a mark,
  // not a time, and must not be rescaled.
  out->pts = packet.pts != AV_NOPTS_VALUE && rescale
                 ? library->av_rescale_q(packet.pts, target->inputTimeBase, to)
                 : packet.pts;
  out->dts = packet.dts != AV_NOPTS_VALUE && rescale
                 ? library->av_rescale_q(packet.dts, target->inputTimeBase, to)
                 : packet.dts;
  // The muxer reads the bytes during the write; they stay with the input file until then.
  out->data = const_cast<uint8_t*>(packet.data);
  out->size = packet.size;
  // Only the key frame mark is carried over.
  out->flags = packet.flags & AV_PKT_FLAG_KEY;
  const bool written = target->job->WritePacket(out) >= 0;
  // The bytes belong to the input file, so the packet lets go of them before it is freed.
  out->data = nullptr;
  out->size = 0;
  api.av_packet_free(&out);
  ++target->videoPackets;
  return written;
}

bool SetUpConversion(LWaitInterface* progress,
                     LVideoSource* video,
                     LSoundSource* sound,
                     const char* path,
                     LVideoSink* videoSink,
                     LSoundSink* soundSink,
                     const ExportSettings& settings,
                     int64_t channelLayout) {
  LDefaultWait plainWait;
  if (!progress)
    progress = &plainWait;
  // Rate and channel count 0 ask the pipeline for a picture without sound.
  if (sound->GetStatus() != kSourceUsable)
    return BuildVideoExportPipeline(progress, video, 0, 0, path, videoSink, soundSink, settings);
  if (!BuildVideoExportPipeline(progress, video, sound->GetRate(), sound->GetChannels(), path,
                                videoSink, soundSink, settings))
    return false;
  // The sink's own rate and channels are known only once the pipeline is built, so the sound is
  // adapted after it.
  LSoundSinkBase* sink = soundSink->Get();
  if (sink->HasError())  // the output takes no sound
    return true;
  if (sound->GetRate() != sink->GetRate())
    ResampleEffect(sink->GetRate() > 0 ? sink->GetRate() : kDefaultRateHz)
        .CreateStream(*sound, *sound);
  AdaptChannels(sound, sink->GetChannels(), channelLayout);
  // Comes last, so that the amplitude is judged after resampling and mixing.
  if (sound->GetMaxAmplitude() > kMaxAmplitude16Bit)
    GainLimitEffect(kMaxAmplitude16Bit).CreateStream(*sound, *sound);
  return true;
}

ConversionResult RunConversion(LWaitInterface* progress, ConversionJob* job, const char* title) {
  LDefaultWait plainWait;
  if (!progress)
    progress = &plainWait;
  // A caller's title wins over the two standard texts.
  const char* text = title ? title : job->packetCopier ? kConvertingLosslessText : kConvertingText;
  progress->SetStatusText(text, 0);
  progress->SetProgress(0.0);
  int64_t totalMs = job->video.GetLength();
  // A limit shorter than the video becomes the total, so that progress can reach 1 at the limit.
  if (job->limitMs > 0 && job->limitMs < totalMs)
    totalMs = job->limitMs;
  const bool indeterminate = totalMs == kVideoLengthUnknown || (totalMs < 1 && job->limitMs < 1);
  if (indeterminate)
    progress->BeginIndeterminate();

  // Constructed after the caller's setup, because it takes rate and channels from `job->sound` as
  // they are now.
  ConversionCopy copy(progress, job);
  ConversionResult result = copy.Run(totalMs, indeterminate);
  if (result == ConversionResult::kDone) {
    // The outputs are whole only once completed; a sink that could not complete them failed.
    const bool videoDone = job->videoSink.Get()->Finish();
    // Sound that took no part has nothing to complete and must not fail the conversion. A failed
    // video does not keep the sound sink from being completed.
    const bool soundDone = !copy.SoundTaken() || FinishSink(job->soundSink);
    if (!videoDone || !soundDone) {
      job->writeFailed = true;
      result = ConversionResult::kFailed;
    }
  }
  // Released on every result, so afterwards a caller learns what happened from the result and the
  // job's flags.
  job->videoSink.Reset();
  job->soundSink.Reset();
  job->video.Reset();
  job->sound.Reset();
  progress->SetStatusText("", 0);
  progress->SetStatusText("", 1);
  // Pairs with BeginIndeterminate above, hence the same stored condition.
  if (indeterminate)
    progress->EndIndeterminate();
  return result;
}

ConversionResult ConvertVideoFile(LWaitInterface* progress, ConversionRequest* request) {
  LDefaultWait plainWait;
  if (!progress)
    progress = &plainWait;
  ConversionJob job;
  OpenMediaSources(progress, request->inputPath, &job.video, &job.sound, nullptr, true);
  if (job.video.HasError())
    return ConversionResult::kFailed;
  // The name is reserved only once the input has opened, so an unreadable input creates no file.
  if (!MakeConversionOutputPath(request->outputPath, request->outputFolder, request->inputPath,
                                GetContainerExtension(request->settings)) ||
      !MakeUniqueFileName(request->outputPath))
    return ConversionResult::kFailed;
  ConversionResult result = ConversionResult::kFailed;
  // The layout -1 is unknown: AdaptChannels goes by the channel count.
  if (SetUpConversion(progress, &job.video, &job.sound, request->outputPath, &job.videoSink,
                      &job.soundSink, request->settings, -1))
    result = RunConversion(progress, &job, nullptr);
  // The writers put a finished file over the name; anything else leaves the empty file that
  // reserved it, which goes.
  job.videoSink.Reset();
  // RunConversion has done these already, but it does not run when the setup fails. The sinks must
  // be gone before the file is removed.
  job.soundSink.Reset();
  job.video.Reset();
  job.sound.Reset();
  // Only the file goes; `outputPath` keeps its text, so it names a copy only after kDone.
  if (result != ConversionResult::kDone)
    unlink(request->outputPath);
  return result;
}
