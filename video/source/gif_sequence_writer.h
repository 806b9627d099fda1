#pragma once

#include <cstdint>
#include <vector>

#include "core/files/replacement_file.h"
#include "video/source/video_sink.h"

// The animated GIF sink: every frame becomes one image of a GIF89a file that loops for ever, each
// shown until the next frame's time (the last for one second). Each frame is saved as a
// single-image GIF stream through the image saver (save kind 2) and its pieces reassembled: the
// first frame's screen descriptor and colour table become the file's, later frames carry theirs as
// local tables. The file is written under a hidden temporary name beside the path and renamed over
// it when the writer goes, so a writer that could not start, took no frame, or whose frame
// failed, leaves what was at the path. One thread at a time.
class GifSequenceWriter : public LVideoSinkBase {
 public:
  // `formatId` is the export's picture format (above 7 becomes 0). A path whose temporary file
  // cannot be made or locked gives error 2.
  GifSequenceWriter(int32_t formatId, const char* path);
  ~GifSequenceWriter() override;

  bool WriteFrame(const LImageBuffer& frame, int64_t timeMs) override;

 private:
  // The pieces of the pending frame, taken from its encoded stream.
  struct Frame {
    std::vector<uint8_t> screen;      // 7-byte logical screen descriptor
    std::vector<uint8_t> descriptor;  // 10-byte image descriptor, ',' included
    std::vector<uint8_t> colours;     // the colour table that applies to the image
    std::vector<uint8_t> data;        // LZW code size, sub-blocks and terminator
  };

  [[nodiscard]] bool Encode(const LImageBuffer& image, Frame* frame) const;
  [[nodiscard]] bool WritePending(int64_t delayMs);
  [[nodiscard]] bool Write(const void* bytes, size_t count);

  ReplacementFile file_;
  int fd_ = -1;
  Frame pending_;
  int64_t pendingTime_ = 0;
  bool firstWritten_ = false;
  bool failed_ = false;
};

// Walks a GIF stream as the writer does: the screen descriptor and its global table, then the
// blocks; the last image's descriptor, colour table (local, else the global one with the
// descriptor's size bits set from the screen's) and data are kept. False for a stream that ends
// inside a piece, has no image, or holds a byte that starts no block.
bool SplitGifStream(const uint8_t* bytes,
                    uint64_t size,
                    std::vector<uint8_t>* screen,
                    std::vector<uint8_t>* descriptor,
                    std::vector<uint8_t>* colours,
                    std::vector<uint8_t>* data);
