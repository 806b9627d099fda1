/*
 * Turns float frames into MP3 bytes through the encoder's function table and hands them to a
 * locked file or to a queue in memory. Construction opens the output, creates the encoder handle
 * and applies the settings, in that order; a step that fails marks the sink failed, and later
 * writes then encode nothing. Writes are cut into pieces that fit one output buffer. Finish drains
 * the encoder, closes it and then the file, and the destructor runs it too.
 */
#include "audio/codecs/mp3_file_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>

#include "core/files/fd_io.h"
#include "core/files/file_lock.h"

namespace {

// The encoder needs 1.25 x frames + 7200 bytes of room; pieces of this many frames always fit the
// output buffer.
constexpr int64_t kPieceFrames = 16384;
constexpr double kCdBitRateKbps = 1411.2;
constexpr int kModeMono = 3;
constexpr int kModeForcedMidSide = 2;
constexpr int kVbrDefault = 4;

}  // namespace

Mp3FileWriter::Mp3FileWriter(const char* path,
                             const Mp3EncoderSettings& settings,
                             int32_t rateHz,
                             uint8_t channels)
    : Mp3FileWriter(
          [] {
            LameFunctions lame;
            (void)lame.LoadComponent();  // a missing component leaves the table unloaded
            return lame;
          }(),
          path,
          settings,
          rateHz,
          channels) {}

Mp3FileWriter::Mp3FileWriter(LameFunctions lame,
                             const char* path,
                             const Mp3EncoderSettings& settings,
                             int32_t rateHz,
                             uint8_t channels)
    : LSoundSinkBase(rateHz, std::min<uint8_t>(channels, 2), -1), lame_(std::move(lame)) {
  hasPath_ = path && path[0];
  if (hasPath_ && !OpenOutput(path)) {
    Fail();
    return;
  }
  // The `loaded` test comes first because the pointers of an unloaded table are null. On failure
  // handle_ stays null, which tells Finish that there is nothing to flush or close.
  if (!lame_.loaded || !(handle_ = lame_.lame_init())) {
    Fail();
    return;
  }
  SetUp(settings, rateHz);
}

Mp3FileWriter::~Mp3FileWriter() {
  (void)Finish();
  if (descriptor_ >= 0)
    close(descriptor_);
}

bool Mp3FileWriter::OpenOutput(const char* path) {
  // No O_TRUNC here: the content must survive until the lock is held, or opening would wipe a file
  // that another process is still writing.
  int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0)
    return false;
  // The truncation runs only once the lock is held. If it fails, closing the descriptor also gives
  // the lock back.
  if (FlockWithRetry(fd, LOCK_EX | LOCK_NB, kLockTimeoutMs) != 0 || ftruncate(fd, 0) != 0) {
    close(fd);
    return false;
  }
  descriptor_ = fd;
  return true;
}

int Mp3FileWriter::ChooseMode(uint8_t channels, const Mp3EncoderSettings& settings) {
  if (channels == 1)
    return kModeMono;
  // The default channelMode of 4 becomes 0 here. A setting of 3 gives mono for two-channel input
  // as well, and SetUp then doubles the bit rate as it does for one channel.
  return settings.channelMode <= 3 ? settings.channelMode : 0;
}

int32_t Mp3FileWriter::ChooseOutputRate(int32_t rateHz, const Mp3EncoderSettings& settings) {
  const bool cbr = settings.constantBitRate;
  const int maxKbps = cbr ? settings.cbrBitRateKbps : settings.vbrMaxBitRateKbps;
  const int minKbps = cbr ? settings.cbrBitRateKbps : settings.vbrMinBitRateKbps;
  // MP3 rates below 32 kHz have no bit rate above 160 kbps, so a higher ceiling needs a rate from
  // the upper group.
  if (rateHz < 32000 && maxKbps >= 161)
    return 44100;
  int32_t r = std::min(rateHz, 48000);
  // The reverse case: the upper group starts at 32 kbps, so a lower minimum brings 48000 Hz down
  // to 22050.
  if (r > 22050 && minKbps < 32)
    r = 22050;
  // Snaps to 8000, 11025, 16000, 22050, 24000, 32000, 44100 or 48000. The direction depends on the
  // range, not on the nearest rate: 32001 rises to 44100, 47999 falls to 44100 and 12000 falls to
  // 11025.
  if (r > 44100 && r < 48000)
    r = 44100;
  else if (r > 32000 && r < 44100)
    r = 44100;
  else if (r > 24000 && r < 32000)
    r = 32000;
  else if (r > 16000 && r < 24000 && r != 22050)
    r = 22050;
  else if (r > 8000 && r < 16000 && r != 11025)
    r = 11025;
  else if (r < 8000)
    r = 8000;
  if (cbr && settings.cbrBitRateKbps >= 128 && r < 22050)
    r = 22050;
  return r;
}

void Mp3FileWriter::SetUp(const Mp3EncoderSettings& settings, int32_t rateHz) {
  lame_.lame_set_num_channels(handle_, channels_);
  const int mode = ChooseMode(channels_, settings);
  if (mode == kModeForcedMidSide) {
    lame_.lame_set_force_ms(handle_, 1);
  } else {
    lame_.lame_set_force_ms(handle_, 0);
    lame_.lame_set_mode(handle_, static_cast<MPEG_mode>(mode));
  }
  if (settings.constantBitRate) {
    // The compression ratio decides the bit rate when the parameters are applied. A fresh handle
    // has no bit rate yet (0), which gives no ratio to restate.
    const int b0 = lame_.lame_get_brate(handle_);
    if (b0 > 0) {
      lame_.lame_set_compression_ratio(handle_, static_cast<float>(kCdBitRateKbps / b0));
      lame_.lame_set_brate(handle_, b0);
    }
    lame_.lame_set_VBR(handle_, vbr_off);
    // The ratio is taken against stereo at 44.1 kHz, so mono asks for twice its rate.
    const int b = settings.cbrBitRateKbps * (mode == kModeMono ? 2 : 1);
    if (b > 0)
      lame_.lame_set_compression_ratio(handle_, static_cast<float>(kCdBitRateKbps / b));
    // Mono at 64 kbps gives b = 128 and a ratio of 1411.2 / 128 = 11.025, the same as stereo at
    // 128.
    lame_.lame_set_brate(handle_, b);
    lame_.lame_set_quality(handle_, settings.highQuality ? 2 : 5);
  } else {
    lame_.lame_set_VBR(handle_, static_cast<vbr_mode>(kVbrDefault));
    lame_.lame_set_VBR_min_bitrate_kbps(handle_, settings.vbrMinBitRateKbps);
    lame_.lame_set_VBR_max_bitrate_kbps(handle_, settings.vbrMaxBitRateKbps);
    lame_.lame_set_VBR_q(handle_, settings.vbrQuality);
  }
  lame_.lame_set_error_protection(handle_, settings.errorProtection);
  const int32_t outputRate = ChooseOutputRate(rateHz, settings);
  // Input and output rate are equal, so the encoder does no resampling; rate_ takes the same value
  // below, and frames must arrive at that rate.
  lame_.lame_set_in_samplerate(handle_, outputRate);
  lame_.lame_set_out_samplerate(handle_, outputRate);
  if (lame_.lame_init_params(handle_) < 0) {
    Fail();
    return;
  }
  rate_ = outputRate;
  output_ = std::make_unique<uint8_t[]>(kOutputBytes);
}

void Mp3FileWriter::Fail() {
  failed_ = true;
  error_ = 1;
}

void Mp3FileWriter::Write(const float* in, int64_t frames) {
  if (finished_)
    error_ = 1;
  if (failed_ || finished_ || !in || frames <= 0)
    return;
  // A failed delivery shows only in failed_, as EncodePiece still returns true then, so the loop
  // has to test it. 40000 frames go as 16384, 16384 and 7232.
  for (int64_t done = 0; done < frames && !failed_;) {
    const int64_t piece = std::min(frames - done, kPieceFrames);
    if (!EncodePiece(in + done * channels_, piece))
      Fail();
    done += piece;
  }
}

bool Mp3FileWriter::EncodePiece(const float* in, int64_t frames) {
  // The encoder always reads interleaved pairs; a mono encoder takes the left of each.
  const float* samples = in;
  if (channels_ == 1) {
    stereo_.resize(static_cast<size_t>(frames) * 2);
    for (int64_t i = 0; i < frames; ++i)
      stereo_[i * 2] = stereo_[i * 2 + 1] = in[i];
    samples = stereo_.data();
  }
  const int bytes = lame_.lame_encode_buffer_interleaved_ieee_float(
      handle_, samples, static_cast<int>(frames), output_.get(), static_cast<int>(kOutputBytes));
  if (bytes < 0)
    return false;
  // A result of 0 is normal, since the encoder holds samples back until it can put out a frame.
  // Such a piece is not added to framesWritten_.
  if (bytes > 0) {
    Deliver(static_cast<size_t>(bytes));
    framesWritten_ += frames;
  }
  return true;
}

void Mp3FileWriter::Deliver(size_t bytes) {
  if (!hasPath_) {
    pending_.insert(pending_.end(), output_.get(), output_.get() + bytes);
    return;
  }
  if (!WriteFully(descriptor_, output_.get(), bytes)) {
    FailWithSystemError();
    Fail();
  }
}

// Takes from the front, so bytes leave in encoding order. Finish adds the flushed tail to the same
// queue, so a caller has to collect once more after it.
size_t Mp3FileWriter::TakeEncoded(uint8_t* out, size_t capacity) {
  const size_t count = std::min(capacity, pending_.size());
  std::copy(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count), out);
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
  return count;
}

bool Mp3FileWriter::Finish() {
  if (finished_)
    return !HasError();
  // Set before the work, so the destructor's call after an explicit Finish returns early and does
  // not touch the closed handle.
  finished_ = true;
  if (handle_) {
    if (!failed_) {
      const int bytes =
          lame_.lame_encode_flush(handle_, output_.get(), static_cast<int>(kOutputBytes));
      if (bytes < 0)
        Fail();
      else
        Deliver(static_cast<size_t>(bytes));
    }
    lame_.lame_close(handle_);
    handle_ = nullptr;
  }
  if (descriptor_ >= 0) {
    // Closing can report a write error that came late, so its result counts towards the sink's
    // error; it also releases the lock.
    if (close(descriptor_) != 0) {
      FailWithSystemError();
      Fail();
    }
    descriptor_ = -1;
  }
  return !HasError();
}
