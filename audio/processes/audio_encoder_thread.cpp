#include "audio/processes/audio_encoder_thread.h"

#include <vector>

namespace {

constexpr size_t kPacketCapacity = 65536;

}  // namespace

CodecProcessThread::CodecProcessThread(std::unique_ptr<CodecPipe> pipe, AudioPacketWriter* writer)
    : pipe_(std::move(pipe)), writer_(writer) {}

CodecProcessThread::~CodecProcessThread() {
  // The tool sees the end of its input and ends its output, which ends the thread's reading.
  pipe_->Close();
  StopAndWait();
  pipe_->ClosePipes();
}

void CodecProcessThread::Run() {
  std::vector<uint8_t> packet(kPacketCapacity);
  while (!IsCancelled()) {
    size_t size = pipe_->ReadPacketBlocking(packet.data(), packet.size());
    if (size == 0)
      break;
    writer_->WriteAudioPacket(packet.data(), size);
  }
}
