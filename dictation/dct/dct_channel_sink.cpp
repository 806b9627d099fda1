/*
 * Records sound into one container file. While audio arrives, each channel is encoded into its own
 * temporary GSM file; Finish closes these, reads them back in channel order, saves them together
 * with the record's data at the target path and deletes them. An error sticks in error_ from the
 * constructor on: later writes are dropped and no container is built. The destructor calls Finish
 * if nobody has.
 */
#include "dictation/dct/dct_channel_sink.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "audio/codecs/wav_writer_for_format.h"
#include "core/files/caches_folder.h"
#include "core/files/file_copy.h"
#include "core/files/file_lock.h"
#include "core/text/short_string.h"
#include "dictation/dct/dct_io.h"

namespace {

// The channel files' format: GSM 6.10, mono, two 160-sample frames in each 65-byte block.
WaveFormatRecord GsmChannelFormat(int32_t rateHz) {
  WaveFormatRecord format{};
  format.formatTag = kWaveTagGsm610;
  format.channels = 1;
  format.sampleRate = uint32_t(rateHz);
  // Each 65-byte block holds 320 samples, so 8000 Hz gives 8000 * 65 / 320 = 1625 bytes per
  // second. The product is taken in 64 bits so that a high rate cannot overflow it.
  format.avgBytesPerSec = uint32_t(int64_t(rateHz) * 65 / 320);
  format.blockAlign = 65;
  format.extraSize = 2;
  return format;
}

// Reads the whole file at `path` under a shared lock into `task` as a channel.
int ReadChannelFile(const char* path, DctTask& task) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return kDctFailed;
  int result = kDctFailed;
  struct stat info;
  if (FlockWithRetry(fd, LOCK_SH | LOCK_NB, DctChannelSink::kLockTimeoutMs) == 0 &&
      fstat(fd, &info) == 0) {
    LArray<uint8_t> bytes;
    const uint64_t size = uint64_t(info.st_size);
    // An empty file still asks for one byte, so the request is never for zero.
    if (bytes.Allocate(size ? size : 1)) {
      result = ReadWithProgress(nullptr, fd, bytes.data, size);
      if (result == kDctDone && !task.AddChannel(bytes.data, size))
        result = kDctFailed;
    }
  }
  // Closing the descriptor also gives up the lock.
  close(fd);
  return result;
}

}  // namespace

LSoundSink DctChannelSink::Create(int32_t rateHz,
                                  uint8_t channels,
                                  const DctRecord& record,
                                  const char* path) {
  return MakeSink<DctChannelSink>(rateHz, channels, record, path);
}

DctChannelSink::DctChannelSink(int32_t rateHz,
                               uint8_t channels,
                               const DctRecord& record,
                               const char* path)
    : LSoundSinkBase(rateHz, channels, -1) {
  CopyBounded(path_, path, sizeof path_);
  // The record is carried over member by member; a member added to DctRecord needs its own line
  // here to reach the saved container.
  record_.noticeOnly = record.noticeOnly;
  record_.senderId = record.senderId;
  record_.number = record.number;
  memcpy(record_.name, record.name, sizeof record_.name);
  memcpy(record_.fields, record.fields, sizeof record_.fields);
  record_.created = record.created;
  record_.priority = record.priority;
  record_.notes.Assign(record.notes);
  for (const DctAttachment* a = record.attachments.head; a; a = a->next) {
    if (!record_.AddAttachment(a->name, a->data.data, a->size))
      error_ = 1;
  }
  // Finish and RemoveTempFiles still run after this error, which is why their loops bound the
  // channel index themselves.
  if (channels_ > kDctMaxChannels || rate_ < 1)
    error_ = 1;
  if (error_)
    return;

  char folder[kPathSize];
  if (!GetCachesFolder(folder))
    error_ = 1;
  const WaveFormatRecord format = GsmChannelFormat(rate_);
  for (int i = 0; i < channels_ && !error_; ++i) {
    Channel& channel = outputs_[i];
    if (!PathJoin(channel.tempPath, folder, kTempPattern, "")) {
      channel.tempPath[0] = '\0';
      error_ = 1;
      break;
    }
    const int fd = mkstemp(channel.tempPath);  // 0600: the recording is private
    if (fd < 0) {
      // An empty path tells RemoveTempFiles that there is no file to delete.
      channel.tempPath[0] = '\0';
      error_ = 1;
      break;
    }
    // mkstemp is used to create the file under a unique name; the writer is handed the path, not
    // this descriptor.
    close(fd);
    channel.writer = CreateWavWriterForFormat(channel.tempPath, format);
    if (channel.writer->HasError())
      error_ = 1;
  }
}

DctChannelSink::~DctChannelSink() {
  if (!finished_)
    (void)Finish();
}

void DctChannelSink::Write(const float* in, int64_t frames) {
  if (finished_ || error_ || frames <= 0) {
    // A write after Finish sets the error, but result_ keeps the value Finish returned.
    if (finished_)
      error_ = 1;
    return;
  }
  if (channels_ == 1) {
    outputs_[0].writer->Write(in, frames);
  } else {
    // The scratch buffer only grows, so blocks of equal or smaller size reuse it. After a failed
    // allocation its size counts as 0.
    if (frames > scratchFrames_) {
      if (!scratch_.Allocate(uint64_t(frames))) {
        scratchFrames_ = 0;
        error_ = 1;
        return;
      }
      scratchFrames_ = frames;
    }
    // Samples are interleaved by frame: with two channels, channel 1 takes in[1], in[3], in[5] and
    // so on.
    for (int c = 0; c < channels_; ++c) {
      for (int64_t f = 0; f < frames; ++f)
        scratch_[f] = in[f * channels_ + c];
      outputs_[c].writer->Write(scratch_.data, frames);
    }
  }
  // Every channel is given the same frames, so the first one's count stands for all.
  framesWritten_ = outputs_[0].writer->GetFramesWritten();
  for (int c = 0; c < channels_; ++c) {
    if (outputs_[c].writer->HasError())
      error_ = 1;
  }
}

bool DctChannelSink::Finish() {
  if (finished_)
    return result_;
  // Set before the work so that a second call, or the destructor, returns the stored result
  // instead of saving again.
  finished_ = true;
  // Each writer completes its file when it goes.
  for (int c = 0; c < channels_ && c < kDctMaxChannels; ++c) {
    // The writers have to be finished and released before BuildContainer, which reads their files
    // back.
    if (!FinishSink(outputs_[c].writer))
      error_ = 1;
    outputs_[c].writer.Reset();
  }
  result_ = !error_ && BuildContainer();
  if (!result_)
    error_ = 1;
  // Runs on success and failure alike, so no recording stays behind in the caches folder.
  RemoveTempFiles();
  return result_;
}

bool DctChannelSink::BuildContainer() {
  DctTask task;
  CopyBounded(task.path, path_, sizeof task.path);
  task.file = &record_;
  // One unreadable channel gives up the whole container before anything is saved.
  for (int c = 0; c < channels_; ++c) {
    if (ReadChannelFile(outputs_[c].tempPath, task) != kDctDone)
      return false;
  }
  return SaveDctFile(nullptr, task) == kDctDone;
}

void DctChannelSink::RemoveTempFiles() {
  for (int c = 0; c < channels_ && c < kDctMaxChannels; ++c) {
    if (outputs_[c].tempPath[0])
      unlink(outputs_[c].tempPath);
    outputs_[c].tempPath[0] = '\0';
  }
}
