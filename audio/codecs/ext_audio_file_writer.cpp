/*
 * Writes interleaved float frames to an encoded file through the platform's extended audio file
 * service. The constructor creates the file, declares the client format, sets up the AAC encoder
 * and allocates the planes; Write then splits each block into those planes and hands them over,
 * and Finish disposes of the file. Failures along the way are collected in the error flag instead
 * of being returned at once.
 */
#include "audio/codecs/ext_audio_file_writer.h"

#include <cerrno>

#include "audio/formats/ext_audio_file_reader.h"

namespace {

constexpr uint32_t kMinRateHz = 8000;
constexpr uint8_t kMaxHeAacChannels = 2;
constexpr uint32_t kBitsPerKilobit = 1000;
// Most bit-rate ranges asked of an encoder.
constexpr uint32_t kMaxBitRateRanges = 64;

bool IsAacFamily(uint32_t dataFormat) {
  return dataFormat == audiofile::kFormatAac || dataFormat == audiofile::kFormatAacHe ||
         dataFormat == audiofile::kFormatAacHeV2;
}

}  // namespace

ExtAudioFileWriter::ExtAudioFileWriter(const char* path, const ExtAudioFormat& format)
    : LSoundSinkBase(int32_t(format.sampleRate), format.channels, -1) {
  const audiotypes::StreamDescription fileFormat = FileFormatFor(format);
  RouteFfmpegLogToProgramLog();
  if (audiofile::CreateWithUrl(path, format.fileType, fileFormat, audiofile::kCreateEraseFile,
                               &file_) != audiofile::kOk) {
    // A null file is the mark for "not open" that Write, Finish and the destructor test.
    file_ = nullptr;
    error_ = 1;
    return;
  }
  if (audiofile::SetClientDataFormat(
          file_, audiofile::ClientFormat(format.sampleRate, format.channels)) != audiofile::kOk) {
    // No return here: the file is open and stays in file_, so Finish still disposes of it.
    error_ = 1;
  }
  if (IsAacFamily(format.dataFormat))
    ApplyEncoderSettings(format);
  if (!buffers_.Allocate(channels_))
    error_ = 1;
}

ExtAudioFileWriter::~ExtAudioFileWriter() {
  if (file_)
    (void)Finish();  // no one reads a result here: callers that need it use FinishSink first
}

void ExtAudioFileWriter::ApplyEncoderSettings(const ExtAudioFormat& format) {
  if (audiofile::SetBitRateControlMode(file_, format.bitRateMode) != audiofile::kOk) {
    error_ = 1;
    return;
  }
  // Variable mode is steered by a quality value, so the bit-rate steps below are skipped.
  if (format.bitRateMode == kBitRateModeVariable) {
    if (audiofile::SetVbrQuality(file_, format.vbrQuality) != audiofile::kOk)
      error_ = 1;
    return;
  }
  // Caps the rate so that the conversion to bits per second fits 32 bits: at most 4294967 kbps,
  // which becomes 4294967000.
  const uint32_t kbps = format.bitRateKbps < UINT32_MAX / kBitsPerKilobit
                            ? format.bitRateKbps
                            : UINT32_MAX / kBitsPerKilobit;
  audiofile::BitRateRange ranges[kMaxBitRateRanges];
  uint32_t count = kMaxBitRateRanges;
  // After a failed query the array holds nothing usable, so the lookup is given an empty list.
  if (audiofile::GetApplicableEncodeBitRates(file_, ranges, &count) != audiofile::kOk)
    count = 0;
  const uint32_t bitRate = NearestApplicableBitRate(kbps * kBitsPerKilobit, ranges, count);
  if (audiofile::SetBitRate(file_, bitRate) != audiofile::kOk)
    error_ = 1;
}

void ExtAudioFileWriter::Write(const float* in, int64_t frames) {
  if (!in || frames <= 0)
    return;
  if (!file_ || buffers_.List()->count == 0) {
    error_ = 1;  // never opened, or finished: these frames are lost
    return;
  }
  // A call of 9000 frames becomes two blocks, of 8192 and 808.
  for (int64_t done = 0; done < frames;) {
    const int64_t left = frames - done;
    const uint32_t n =
        left < ExtAudioFileBuffers::kFrames ? uint32_t(left) : ExtAudioFileBuffers::kFrames;
    const float* block = in + done * channels_;
    for (uint32_t c = 0; c < channels_; ++c) {
      float* plane = buffers_.Channel(c);
      // Interleaved to planar: with 2 channels, plane 1 takes samples 1, 3, 5 and so on of the
      // block.
      for (uint32_t i = 0; i < n; ++i)
        plane[i] = block[uint64_t(i) * channels_ + c];
    }
    buffers_.SetFrames(n);
    errno = 0;  // what the failed write leaves, not an older error
    if (audiofile::Write(file_, n, buffers_.List()) != audiofile::kOk)
      FailWithSystemError();  // errno of the failed write, when a file operation failed
    // Failed blocks are counted too and the loop goes on; the error flag, not the frame count,
    // tells of the loss.
    framesWritten_ += n;
    done += n;
  }
}

bool ExtAudioFileWriter::Finish() {
  if (file_) {
    errno = 0;
    if (audiofile::Dispose(file_) != audiofile::kOk)
      FailWithSystemError();
    // Cleared even when the dispose failed, so a second Finish or the destructor does not dispose
    // of the file twice.
    file_ = nullptr;
  }
  return !HasError();
}

LSoundSink CreateExtAudioFileWriter(const char* path, ExtAudioFormat& format) {
  if (!path || !path[0])
    return LSoundSink();  // a failed null sink of 44100 Hz, 1 channel
  // These limits change the caller's `format` before the writer is built from it, so both agree on
  // what is written.
  if (format.sampleRate < kMinRateHz)
    format.sampleRate = kMinRateHz;
  if (format.dataFormat == audiofile::kFormatAacHe && format.channels > kMaxHeAacChannels)
    format.channels = kMaxHeAacChannels;
  return MakeSink<ExtAudioFileWriter>(path, format);
}
