#pragma once

#include "platform/ffmpeg/ffmpeg_api.h"

// A queue of demultiplexed packets, oldest first. Not locked itself: its owner guards it.
class FfmpegPacketQueue {
 public:
  FfmpegPacketQueue() = default;
  FfmpegPacketQueue(const FfmpegPacketQueue&) = delete;
  FfmpegPacketQueue& operator=(const FfmpegPacketQueue&) = delete;
  ~FfmpegPacketQueue() { Clear(); }

  // Takes over `packet` (allocated with av_packet_alloc) at the tail.
  void Push(AVPacket* packet);
  // The oldest packet, now the caller's (free it with av_packet_free); null when empty.
  AVPacket* Pop();
  // Frees every packet.
  void Clear();
  bool IsEmpty() const { return !head_; }

 private:
  struct Node {
    Node* next;
    AVPacket* packet;
  };
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
};
