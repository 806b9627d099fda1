/*
 * Turns a run of pictures into one looping GIF by encoding each as a complete single-image stream,
 * cutting that stream into pieces and writing the pieces out again in a new order. A frame is held
 * back until the next one arrives, because its delay goes ahead of its pixels and is the gap
 * between the two times. The constructor creates, locks and signs a temporary file; the destructor
 * writes the last frame and the trailer, then commits or abandons the file.
 */
#include "video/source/gif_sequence_writer.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "core/memory/grow_buffer.h"
#include "image/codecs/image_codec.h"
#include "image/files/image_file_io.h"
#include "image/files/image_file_types.h"

namespace {

constexpr uint8_t kLoopForever[19] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P',
                                      'E',  '2',  '.',  '0', 3,   1,   0,   0,   0};

// The low three bits n stand for 2^(n+1) colours of three bytes each: n = 0 gives 6 bytes, n = 7
// gives 768.
uint64_t TableBytes(uint8_t packed) {
  return 3 * (uint64_t{2} << (packed & 7));
}

// The encoder settings the writer saves its frames with.
ImageSaveOptions FrameOptions() {
  ImageSaveOptions options;
  options.jpegQuality = 100;
  options.bmpDepth = 2;
  options.bmpBackground = 0xFFFFFFFFu;
  options.pnmKind = 5;
  options.pnmThreshold = 32;
  options.heifMode = 0;
  options.heifQuality = 90;
  return options;
}

}  // namespace

bool SplitGifStream(const uint8_t* bytes,
                    uint64_t size,
                    std::vector<uint8_t>* screen,
                    std::vector<uint8_t>* descriptor,
                    std::vector<uint8_t>* colours,
                    std::vector<uint8_t>* data) {
  if (!bytes || size < 13)
    return false;
  // The first 6 bytes are the signature, left out because the writer puts its own in the file.
  screen->assign(bytes + 6, bytes + 13);
  colours->clear();
  data->clear();
  uint64_t at = 13;
  const uint8_t screenPacked = (*screen)[4];
  if (screenPacked & 0x80) {
    const uint64_t table = TableBytes(screenPacked);
    if (table > size - at)
      return false;
    colours->assign(bytes + at, bytes + at + table);
    at += table;
  }
  // Sub-blocks from `at` up to and including the zero length; the end, or 0 when cut short.
  auto skipBlocks = [&](uint64_t from) -> uint64_t {
    while (from < size) {
      const uint64_t length = bytes[from];
      if (length == 0)
        return from + 1;
      // A block takes its length byte and `length` more, so with 5 bytes left a length of 4 fits
      // and 5 does not.
      if (length >= size - from)
        return 0;
      from += 1 + length;
    }
    return 0;
  };
  while (at < size) {
    const uint8_t byte = bytes[at];
    if (byte == 0x21) {  // extension: label, then sub-blocks
      if (size - at < 2)
        return false;
      at = skipBlocks(at + 2);
      if (at == 0)
        return false;
    } else if (byte == 0x2C) {  // image
      if (size - at < 11)
        return false;
      descriptor->assign(bytes + at, bytes + at + 10);
      at += 10;
      uint8_t& packed = (*descriptor)[9];
      if (packed & 0x80) {
        const uint64_t table = TableBytes(packed);
        if (table > size - at)
          return false;
        colours->assign(bytes + at, bytes + at + table);
        at += table;
      } else {
        // The size bits come from the screen because WritePending later sets only the local-table
        // flag; a reader must then find the right table length. With 1 in those bits it expects 4
        // colours, 12 bytes.
        packed = static_cast<uint8_t>((packed & ~7) | (screenPacked & 7));
      }
      const uint64_t end = skipBlocks(at + 1);  // the LZW code size byte, then sub-blocks
      if (end == 0)
        return false;
      data->assign(bytes + at, bytes + end);
      at = end;
    } else {
      break;  // the trailer, or a byte that starts no block
    }
  }
  return !data->empty();
}

GifSequenceWriter::GifSequenceWriter(int32_t formatId, const char* path) {
  format_.formatId = formatId > 7 ? 0 : formatId;
  // The steps stop at the first failure, and fd_ is set just before the signature goes out because
  // Write sends to it.
  if (!path || !file_.Create(path, 0600) || flock(file_.Fd(), LOCK_EX | LOCK_NB) != 0 ||
      (fd_ = file_.Fd(), !Write("GIF89a", 6))) {
    fd_ = -1;
    file_.Abandon();
    error_ = 2;
  }
}

GifSequenceWriter::~GifSequenceWriter() {
  if (fd_ < 0)
    return;
  // No later frame sets the last one's delay, so it gets 1000 ms, written as 100 hundredths.
  if (!pending_.data.empty() && !WritePending(1000))
    failed_ = true;
  // A writer that took no frame (an export that failed or was cancelled before its first) has no
  // picture to keep: the file at the path stays as it was.
  if (failed_ || !firstWritten_ || !Write(";", 1) || !file_.Commit())
    file_.Abandon();
  fd_ = -1;
}

bool GifSequenceWriter::Write(const void* bytes, size_t count) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  while (count > 0) {
    const ssize_t n = write(fd_, p, count);
    if (n < 0 && errno == EINTR)
      continue;
    // Zero counts as a failure too, or the loop could run without end.
    if (n <= 0)
      return false;
    p += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

bool GifSequenceWriter::Encode(const LImageBuffer& image, Frame* frame) const {
  LByteBlock block;
  const ImageSaveOptions options = FrameOptions();
  if (SaveImageToMemory(image, &block, kImageSaveKindGif, &options) != 0 || block.size == 0)
    return false;
  return SplitGifStream(block.data, block.size, &frame->screen, &frame->descriptor, &frame->colours,
                        &frame->data);
}

// The first frame sends the screen descriptor, the file's colour table and the loop block ahead of
// itself; a later one puts its table between its descriptor and its data.
bool GifSequenceWriter::WritePending(int64_t delayMs) {
  if (fd_ < 0)
    return false;
  if (!firstWritten_ && !(Write(pending_.screen.data(), pending_.screen.size()) &&
                          Write(pending_.colours.data(), pending_.colours.size()) &&
                          Write(kLoopForever, sizeof kLoopForever))) {
    return false;
  }
  // 45 ms becomes 4 hundredths; a time that runs backwards gives 0, and a long gap stops at what
  // the 16-bit field holds.
  const int64_t hundredths = delayMs / 10;
  const uint16_t delay = static_cast<uint16_t>(hundredths < 0       ? 0
                                               : hundredths > 65535 ? 65535
                                                                    : hundredths);
  const uint8_t control[8] = {
      0x21, 0xF9, 0x04, 0x00, static_cast<uint8_t>(delay), static_cast<uint8_t>(delay >> 8),
      0x00, 0x00};
  std::vector<uint8_t> descriptor = pending_.descriptor;
  // A zero byte makes the first image use the file's table; 0x80 announces a local table right
  // after the descriptor.
  descriptor[9] = firstWritten_ ? static_cast<uint8_t>(descriptor[9] | 0x80) : 0;
  if (!Write(control, sizeof control) || !Write(descriptor.data(), descriptor.size()) ||
      (firstWritten_ && !Write(pending_.colours.data(), pending_.colours.size())) ||
      !Write(pending_.data.data(), pending_.data.size())) {
    return false;
  }
  firstWritten_ = true;
  return true;
}

bool GifSequenceWriter::WriteFrame(const LImageBuffer& frame, int64_t timeMs) {
  if (HasError())
    return false;
  // The new time closes the held frame's delay: times 0 and 40 give it 40 ms. After a failure here
  // or in Encode, failed_ makes the destructor drop the temporary file.
  if (!pending_.data.empty() && !WritePending(timeMs - pendingTime_)) {
    failed_ = true;
    return false;
  }
  Frame encoded;
  if (!Encode(frame, &encoded)) {
    failed_ = true;
    return false;
  }
  pending_ = std::move(encoded);
  pendingTime_ = timeMs;
  return true;
}
