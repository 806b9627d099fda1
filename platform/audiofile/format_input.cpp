/*
 * Opens an input for FFmpeg either by its path or, when the chunk check sets an end, through a
 * custom I/O context that shows just the file's first bytes. For the second way a FileView on the
 * heap carries the descriptor, the end and the read position, and FFmpeg hands it back to the read
 * and seek callbacks. The view lives as long as the format context, and closing tells such
 * contexts by their read callback.
 */
#include "platform/audiofile/format_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/audiofile/riff_chunk_check.h"

namespace audiofile {
namespace {

constexpr int kViewBufferBytes = 32 * 1024;

// The first `endBytes` bytes of an open file, which FFmpeg reads as the whole file.
struct FileView {
  int fd = -1;
  int64_t endBytes = 0;
  int64_t position = 0;
};

// Reads at the view's own position with pread and cuts the request at the view's end: with
// endBytes 100000 and position 98304, a request for 32768 bytes reads 1696, and the next one gets
// AVERROR_EOF.
int ReadView(void* opaque, uint8_t* buffer, int size) {
  FileView* view = static_cast<FileView*>(opaque);
  const int64_t left = view->endBytes - view->position;
  if (left <= 0 || size <= 0)
    return AVERROR_EOF;
  const ssize_t got =
      pread(view->fd, buffer, size_t(left < size ? left : size), off_t(view->position));
  if (got < 0)
    return AVERROR(errno);
  if (got == 0)
    return AVERROR_EOF;
  view->position += got;
  return int(got);
}

// AVSEEK_SIZE gives the view's length, not the file's, so the demuxer never learns of the bytes
// behind it. A target past the end is accepted; the next read then reports the end.
int64_t SeekView(void* opaque, int64_t offset, int whence) {
  FileView* view = static_cast<FileView*>(opaque);
  int64_t target;
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
      return view->endBytes;
    case SEEK_SET:
      target = offset;
      break;
    case SEEK_CUR:
      target = view->position + offset;
      break;
    case SEEK_END:
      target = view->endBytes + offset;
      break;
    default:
      return AVERROR(EINVAL);
  }
  if (target < 0)
    return AVERROR(EINVAL);
  view->position = target;
  return target;
}

// Frees a view's I/O context, its buffer and its file.
void FreeView(const ffmpeg::Api& api, AVIOContext* io) {
  // Taken first, because the view is reachable only through `io`. The buffer is freed through the
  // context since FFmpeg may have replaced the one it was given.
  FileView* view = static_cast<FileView*>(io->opaque);
  api.av_freep(&io->buffer);
  api.avio_context_free(&io);
  close(view->fd);
  delete view;
}

}  // namespace

int OpenFormatInput(const ffmpeg::Api& api,
                    AVFormatContext** format,
                    const char* path,
                    AVDictionary** options) {
  const ChunkFileView check = CheckChunkFile(path);
  if (check.refused)
    return AVERROR_INVALIDDATA;
  if (check.endBytes < 0)
    return api.avformat_open_input(format, path, nullptr, options);
  if (!api.av_malloc || !api.av_freep || !api.avio_alloc_context || !api.avio_context_free ||
      !api.avformat_alloc_context)
    return AVERROR(ENOSYS);
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return AVERROR(errno);
  FileView* view = new FileView{fd, check.endBytes, 0};
  auto* buffer = static_cast<unsigned char*>(api.av_malloc(kViewBufferBytes));
  AVIOContext* io = buffer ? api.avio_alloc_context(buffer, kViewBufferBytes, 0, view, &ReadView,
                                                    nullptr, &SeekView)
                           : nullptr;
  AVFormatContext* context = io ? api.avformat_alloc_context() : nullptr;
  // A failed step leaves the later pointers null, so this one test covers the buffer, the I/O
  // context and the format context.
  if (!context) {
    if (io) {
      FreeView(api, io);
    } else {
      api.av_freep(&buffer);
      close(fd);
      delete view;
    }
    return AVERROR(ENOMEM);
  }
  context->pb = io;
  // On failure FFmpeg frees the context but leaves the I/O it was given.
  const int opened = api.avformat_open_input(&context, path, nullptr, options);
  if (opened < 0) {
    FreeView(api, io);
    return opened;
  }
  *format = context;
  return opened;
}

void CloseFormatInput(const ffmpeg::Api& api, AVFormatContext** format) {
  // The I/O pointer is picked up before closing, which nulls `*format` and leaves custom I/O to
  // its owner.
  AVIOContext* io = *format && ((*format)->flags & AVFMT_FLAG_CUSTOM_IO) ? (*format)->pb : nullptr;
  const bool ours = io && io->read_packet == &ReadView;
  api.avformat_close_input(format);
  if (ours)
    FreeView(api, io);
}

}  // namespace audiofile
