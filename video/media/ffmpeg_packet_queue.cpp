/*
 * Keeps a singly linked list with a pointer to each end, so adding and taking a packet need no
 * walk.
 */
#include "video/media/ffmpeg_packet_queue.h"

#include "video/ffmpeg/ffmpeg_library.h"

void FfmpegPacketQueue::Push(AVPacket* packet) {
  Node* node = new Node{nullptr, packet};
  if (tail_)
    tail_->next = node;
  else
    head_ = node;
  tail_ = node;
}

AVPacket* FfmpegPacketQueue::Pop() {
  Node* node = head_;
  if (!node)
    return nullptr;
  head_ = node->next;
  // A tail left at the node deleted below would make the next Push write into freed memory.
  if (!head_)
    tail_ = nullptr;
  AVPacket* packet = node->packet;
  delete node;
  return packet;
}

void FfmpegPacketQueue::Clear() {
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  while (AVPacket* packet = Pop())
    api.av_packet_free(&packet);
}
