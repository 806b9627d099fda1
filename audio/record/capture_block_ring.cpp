#include "audio/record/capture_block_ring.h"

#include <new>

#include "core/memory/guarded_new.h"
#include "core/threads/wait_interface.h"
#include "platform/coreaudio/input_unit.h"

bool CaptureBlockRing::Allocate(uint32_t count, uint32_t frames, uint32_t channels) {
  Free();
  if (count == 0 || frames == 0 || channels == 0)
    return false;
  const uint64_t samples = uint64_t{frames} * channels;
  if (!IsAllocationAllowed(count * samples * sizeof(int32_t)))
    return false;
  blocks_.reset(new (std::nothrow) CaptureBlock[count]);
  if (!blocks_)
    return false;
  for (uint32_t i = 0; i < count; ++i) {
    CaptureBlock& block = blocks_[i];
    block.data.reset(new (std::nothrow) int32_t[samples]);
    if (!block.data || block.freed.readFd < 0 || block.filled.readFd < 0) {
      blocks_.reset();
      return false;
    }
    block.samples = samples;
    block.capacity = frames;
  }
  count_ = count;
  channels_ = channels;
  Reset();
  return true;
}

void CaptureBlockRing::Free() {
  blocks_.reset();
  count_ = 0;
  writeIndex_ = readIndex_ = 0;
}

void CaptureBlockRing::Reset() {
  for (uint32_t i = 0; i < count_; ++i) {
    blocks_[i].frames = 0;
    blocks_[i].filled.Reset();
    blocks_[i].freed.Set();
  }
  writeIndex_ = readIndex_ = 0;
}

coreaudio::OSStatus CaptureBlockRing::Fill(coreaudio::InputUnit* unit, uint32_t frames) {
  if (count_ == 0)
    return coreaudio::kErrUninitialized;
  CaptureBlock& block = blocks_[writeIndex_];
  // Only a block found freed may be written: finding it so orders the reader's last use of it
  // before our writes. A block whose filled signal the reader has just reset is not free yet.
  if (!block.freed.Wait(kFreeWaitMs))
    return coreaudio::kErrDeviceFailed;  // the reader fell four seconds behind: drop this audio
  audiotypes::AudioBuffer buffer;
  buffer.channels = channels_;
  buffer.byteSize = static_cast<uint32_t>(block.samples * sizeof(int32_t));
  buffer.data = block.data.get();
  const uint32_t wanted = frames < block.capacity ? frames : block.capacity;
  coreaudio::OSStatus status = unit->Render(coreaudio::kElementInputBus, wanted, &buffer);
  if (status != coreaudio::kNoErr) {
    block.frames = 0;  // the block stays free for the next period
    return status;
  }
  block.frames = buffer.byteSize / (channels_ * sizeof(int32_t));
  block.freed.Reset();
  block.filled.Set();
  writeIndex_ = (writeIndex_ + 1) % count_;
  return coreaudio::kNoErr;
}

CaptureBlock* CaptureBlockRing::WaitFilled(LWaitInterface& wait, int timeoutMs) {
  if (count_ == 0)
    return nullptr;
  CaptureBlock& block = blocks_[readIndex_];
  // The wait polls the pipe only; IsSet then orders the device thread's fill before our reads.
  if (timeoutMs != 0 && wait.WaitFd(block.filled, timeoutMs) != kWaitReady)
    return nullptr;
  if (!block.filled.IsSet())
    return nullptr;
  return &block;
}

void CaptureBlockRing::Release(CaptureBlock* block) {
  block->frames = 0;
  block->filled.Reset();
  block->freed.Set();
  readIndex_ = (readIndex_ + 1) % count_;
}
