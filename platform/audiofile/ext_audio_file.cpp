/*
 * Gives callers one handle type for audio files and passes their calls on to the reader or the
 * writer behind it. OpenUrl and CreateWithUrl build that object first and wrap it in a handle only
 * when it succeeded; Dispose finishes a written file and frees the handle. Calls that make sense
 * in one direction answer kBadParameter on a handle of the other. The log handler is shared by all
 * files, and FFmpeg's log callback is installed once, before the first file is opened or created.
 */
#include "platform/audiofile/ext_audio_file.h"

#include <atomic>
#include <cstring>

#include "platform/audiofile/ffmpeg_entry_points.h"
#include "platform/audiofile/input_file.h"
#include "platform/audiofile/output_file.h"
#include "platform/ffmpeg/decoder_call.h"

namespace audiofile {
namespace {

// Atomic because SetLogHandler may run on one thread while FFmpeg logs on another.
std::atomic<LogHandler> logHandler{nullptr};

// FFmpeg's own lines (warnings about a damaged file, encoder statistics when a file closes) are
// not for the terminal: they go to the handler the program installed, or nowhere. FFmpeg calls
// this on its own threads and inside decoder calls, where it is still checked for races.
void ForwardFfmpegLine(void* context, int level, const char* format, va_list args) {
  const ffmpeg::CallbackScope checked;
  // Loaded once, so the null test and the call below use the same handler even if it is replaced
  // in between.
  const LogHandler handler = logHandler.load();
  // FFmpeg's levels grow as messages matter less, so this drops info, verbose and debug lines.
  if (!handler || level > AV_LOG_WARNING)
    return;
  char line[kLogLineBytes];
  // Set afresh for each call, so a line that continues an earlier one gets its context's prefix
  // too.
  int prefix = 1;
  Ff().av_log_format_line2(context, level, format, args, line, sizeof line, &prefix);
  size_t length = strlen(line);
  while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
    line[--length] = 0;
  // A message made of line ends alone is empty by now and is not passed on.
  if (length > 0)
    handler(line);
}

void QuietenFfmpegOnce() {
  // A static local is initialised once even when several threads open their first files together.
  static const bool quietened = [] {
    // SetLogHandler comes here without asking FfmpegAvailable, so the entry point may be null.
    if (Ff().av_log_set_callback)
      Ff().av_log_set_callback(ForwardFfmpegLine);
    return true;
  }();
  (void)quietened;
}

}  // namespace

// A handle holds a file opened for reading or one being written.
class File {
 public:
  explicit File(InputFile* input) : input_(input) {}
  explicit File(OutputFile* output) : output_(output) {}
  ~File() {
    delete input_;
    delete output_;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  InputFile* Input() const { return input_; }
  OutputFile* Output() const { return output_; }

 private:
  // The constructors set exactly one of the two, so where Input() is null the calls below may use
  // Output() without a test.
  InputFile* input_ = nullptr;
  OutputFile* output_ = nullptr;
};

void SetLogHandler(LogHandler handler) {
  logHandler.store(handler);
  QuietenFfmpegOnce();
}

Status OpenUrl(const char* path, File** file) {
  if (!file)
    return kBadParameter;
  *file = nullptr;
  if (!FfmpegAvailable())
    return kCannotOpen;
  QuietenFfmpegOnce();
  InputFile* input = nullptr;
  Status status = InputFile::Open(path, &input);
  if (status == kOk)
    *file = new File(input);
  return status;
}

Status CreateWithUrl(const char* path,
                     uint32_t fileType,
                     const audiotypes::StreamDescription& format,
                     uint32_t flags,
                     File** file) {
  if (!file)
    return kBadParameter;
  *file = nullptr;
  if (!FfmpegAvailable())
    return kCannotCreate;
  QuietenFfmpegOnce();
  OutputFile* output = nullptr;
  Status status = OutputFile::Create(path, fileType, format, flags, &output);
  if (status == kOk)
    *file = new File(output);
  return status;
}

Status Dispose(File* file) {
  if (!file)
    return kBadParameter;
  // Finish must come before the delete, since its status is the caller's last word on the file.
  // The handle is freed even when Finish fails, so it must not be disposed of again.
  Status status = file->Output() ? file->Output()->Finish() : kOk;
  delete file;
  return status;
}

Status GetFileDataFormat(File* file, audiotypes::StreamDescription* format) {
  if (!file || !format)
    return kBadParameter;
  *format = file->Input() ? file->Input()->FileFormat() : file->Output()->FileFormat();
  return kOk;
}

Status SetClientDataFormat(File* file, const audiotypes::StreamDescription& format) {
  if (!file)
    return kBadParameter;
  return file->Input() ? file->Input()->SetClientFormat(format)
                       : file->Output()->SetClientFormat(format);
}

Status GetFileLengthFrames(File* file, int64_t* frames) {
  if (!file || !frames || !file->Input())
    return kBadParameter;
  *frames = file->Input()->LengthFrames();
  return kOk;
}

Status Read(File* file, uint32_t* frames, BufferList* buffers) {
  if (!file || !file->Input()) {
    // A caller that loops on the frame count alone still stops when the handle is wrong.
    if (frames)
      *frames = 0;
    return kBadParameter;
  }
  return file->Input()->Read(frames, buffers);
}

Status Seek(File* file, int64_t frame) {
  if (!file || !file->Input())
    return kBadParameter;
  return file->Input()->Seek(frame);
}

Status Write(File* file, uint32_t frames, const BufferList* buffers) {
  if (!file || !file->Output())
    return kBadParameter;
  return file->Output()->Write(frames, buffers);
}

Status GetApplicableEncodeBitRates(File* file, BitRateRange* ranges, uint32_t* count) {
  if (!file || !file->Output())
    return kBadParameter;
  return file->Output()->GetApplicableBitRates(ranges, count);
}

Status SetBitRateControlMode(File* file, uint32_t mode) {
  if (!file || !file->Output())
    return kBadParameter;
  return file->Output()->SetBitRateControlMode(mode);
}

Status SetVbrQuality(File* file, uint32_t quality) {
  if (!file || !file->Output())
    return kBadParameter;
  return file->Output()->SetVbrQuality(quality);
}

Status SetBitRate(File* file, uint32_t bitsPerSecond) {
  if (!file || !file->Output())
    return kBadParameter;
  return file->Output()->SetBitRate(bitsPerSecond);
}

}  // namespace audiofile
