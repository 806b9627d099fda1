/*
 * Plays fixed-size coded blocks as a continuous stream of samples, with silence before frame 0,
 * past the length and where the file falls short. Read drains what is left in `block`, decodes
 * whole blocks straight into the caller's buffer, and keeps the tail of a last partial block for
 * the next call. NextBlock feeds both paths from a read-ahead buffer and advances the file offset,
 * so blocks are decoded in file order until Seek moves the offset and clears the decoder.
 */
#include "audio/formats/gsm/gsm_block_reader.h"

#include <unistd.h>

#include <cstring>

#include "audio/formats/format_bytes.h"

GsmBlockReader::GsmBlockReader(int fd,
                               int32_t rateHz,
                               float maxAmplitude,
                               int32_t blockSamples,
                               int32_t blockBytes,
                               int64_t dataStartOffset)
    : LSoundSourceBase(rateHz, 1, maxAmplitude),
      fd_(fd),
      dataStart(dataStartOffset),
      blockSamples_(blockSamples),
      blockBytes_(blockBytes),
      blockPos(blockSamples),
      fileOffset_(dataStartOffset) {}

GsmBlockReader::~GsmBlockReader() {
  if (fd_ >= 0)
    close(fd_);
}

void GsmBlockReader::NextBlock(float* out) {
  // Refills when the wanted block is not wholly buffered, which covers seeks in either direction.
  if (fileOffset_ < bufferStart_ || fileOffset_ + blockBytes_ > bufferStart_ + bufferBytes_) {
    bufferStart_ = fileOffset_;
    bufferBytes_ =
        int64_t(ReadAt(fd_, fileOffset_, buffer_, uint64_t(kBufferBlocks) * blockBytes_));
  }
  if (fileOffset_ + blockBytes_ > bufferStart_ + bufferBytes_)
    memset(out, 0, sizeof(float) * uint64_t(blockSamples_));
  else
    DecodeBlock(buffer_ + (fileOffset_ - bufferStart_), out);
  // Moves on even after a silent block, so later blocks keep their place in time.
  fileOffset_ += blockBytes_;
}

void GsmBlockReader::Read(float* out, int64_t frames) {
  if (frames <= 0)
    return;
  const int64_t oldPosition = position;
  position += frames;
  if (position <= 0) {
    memset(out, 0, uint64_t(frames) * sizeof(float));
    return;
  }
  int64_t done = 0;
  if (oldPosition < 0) {
    done = -oldPosition;
    memset(out, 0, uint64_t(done) * sizeof(float));
  }
  // Frames before the length are decoded audio; the rest of the request is silence.
  const int64_t from = oldPosition < 0 ? 0 : oldPosition;
  const int64_t to = position < length ? position : length;
  int64_t wanted = to > from ? to - from : 0;
  if (status_ != kSourceUsable)
    wanted = 0;

  const int64_t fromBlock = blockSamples_ - blockPos < wanted ? blockSamples_ - blockPos : wanted;
  if (fromBlock > 0) {
    memcpy(out + done, block + blockPos, uint64_t(fromBlock) * sizeof(float));
    blockPos += fromBlock;
    done += fromBlock;
    wanted -= fromBlock;
  }
  // `block` is used up here if anything is still wanted, so whole blocks can skip that copy.
  while (wanted >= blockSamples_) {
    NextBlock(out + done);
    done += blockSamples_;
    wanted -= blockSamples_;
  }
  if (wanted > 0) {
    NextBlock(block);
    memcpy(out + done, block, uint64_t(wanted) * sizeof(float));
    blockPos = wanted;
    done += wanted;
  }
  memset(out + done, 0, uint64_t(frames - done) * sizeof(float));
}

void GsmBlockReader::Seek(int64_t frame) {
  decoder_ = GsmDecoderState();
  blockPos = blockSamples_;
  position = frame;
  if (frame <= 0) {
    fileOffset_ = dataStart;
    return;
  }
  if (frame < length) {
    // With 160-sample, 33-byte blocks, frame 500 lies in block 3: offset dataStart + 99, then
    // blockPos 20.
    fileOffset_ = dataStart + (frame / blockSamples_) * blockBytes_;
    NextBlock(block);
    blockPos = frame % blockSamples_;
    return;
  }
  // Past the end: reads give silence.
  fileOffset_ = dataStart + (length / blockSamples_) * blockBytes_;
}
