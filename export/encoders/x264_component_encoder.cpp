/*
 * Encodes H.264 in a child process: commands and fixed-size records go out on one pipe, replies
 * come back on another, and pictures and coded bytes pass through a shared memory file. Open
 * starts the component and Configure sends its settings. EncodeFrame lays the planes in the
 * memory, and ReceivePacket notes the packet that the component wrote behind them, which GetPacket
 * copies out. Only one packet can wait, so it must be taken before the next frame. A broken
 * exchange closes the pipes, and later calls then fail.
 */
#include "export/encoders/x264_component_encoder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "audio/processes/codec_pipe.h"
#include "core/components/components.h"
#include "core/files/fd_io.h"
#include "core/files/path.h"
#include "core/process/child_process.h"
#include "core/process/command_args.h"
#include "core/settings/settings_registry.h"
#include "export/settings/export_codecs.h"
#include "export/settings/export_settings.h"
#include "export/settings/rate_tables.h"
#include "image/buffer/image_buffer.h"
#include "image/buffer/plane_layout.h"
#include "image/convert/yuv_matrix_change.h"
#include "image/format/image_format.h"

namespace {

constexpr int32_t kPlanarYuv420 = 9;
constexpr uint32_t kRowAlignment = 16;
constexpr uint32_t kTimeBaseDen = 1000;
constexpr size_t kProfileBytes = 20;

// The bytes of a row of `bytes` in the shared memory: rounded up to 16.
uint64_t SharedRowBytes(uint64_t bytes) {
  // 320 stays 320, while 321 becomes 336.
  return (bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
}

// Copied bytewise because the record's fields are packed without alignment, such as a double at
// offset 25.
template <typename T>
void Store(uint8_t* at, T value) {
  memcpy(at, &value, sizeof value);
}

template <typename T>
T Load(const uint8_t* at) {
  T value;
  memcpy(&value, at, sizeof value);
  return value;
}

}  // namespace

X264ComponentEncoder::~X264ComponentEncoder() {
  // Only a configured component is told to close. Waiting for its answer lets it handle the
  // command before the pipes go; the answer's value does not matter.
  if (!failed_ && HasOpenPipes()) {
    const uint32_t close[2] = {kCommandClose, kMarker};
    uint32_t answer = 0;
    if (Send(close, sizeof close))
      Receive(&answer, sizeof answer);
  }
  ClosePipes();
  // Comes after ClosePipes, which waits for the child to exit, so the memory is not taken away
  // while the component may still use it.
  sharedMemory_.Destroy();
}

const char* X264ComponentEncoder::ProfileName(int profileIdc) {
  switch (profileIdc) {
    case kProfileBaseline:
      return "baseline";
    case kProfileMain:
      return "main";
    case kProfileHigh:
      return "high";
    case kProfileHigh10:
      return "high10";
    case kProfileHigh422:
      return "high422";
    case kProfileHigh444:
      return "high444";
    default:
      return "";
  }
}

bool X264ComponentEncoder::PrepareSharedMemory(const LImageFormat& frameFormat) {
  // The frame's bytes with every row rounded up to 16 bytes: luma, then two chroma planes of half
  // the width and (rounded up) half the rows.
  const int64_t width = frameFormat.width > 0 ? frameFormat.width : 0;
  const int64_t height = frameFormat.height > 0 ? frameFormat.height : 0;
  // For 320x240 this is 320 * 240 + 2 * 160 * 120 = 115200 bytes.
  const uint64_t frameBytes =
      SharedRowBytes(uint64_t(width)) * uint64_t(height) +
      2 * SharedRowBytes(uint64_t(width + 1) / 2) * uint64_t((height + 1) / 2);
  // Twice the frame's size, so that the coded packet has room behind the picture. Sizes of zero or
  // below ask for no memory and fail.
  const bool created = frameBytes > 0 && sharedMemory_.Create(frameBytes * 2);
  // A file made for a mapping that then failed goes with the object too.
  sharedMemory_.removeOnDestroy = sharedMemory_.path[0] != 0;
  // Odd sizes are refused because EncodeFrame halves the width and the rows for the chroma planes.
  return created && frameFormat.formatId == kPlanarYuv420 && (frameFormat.width & 1) == 0 &&
         (frameFormat.height & 1) == 0;
}

bool X264ComponentEncoder::Open(const LImageFormat& frameFormat,
                                const ExportRateBlock& rateBlock,
                                uint32_t threadCount,
                                bool globalHeader,
                                bool startCodes,
                                int profileIdc,
                                uint8_t optionByte,
                                uint32_t optionWord) {
  // failed_ also means "not configured yet": it must still be set here, and Configure clears it,
  // so an encoder opens only once.
  if (!failed_ || HasOpenPipes() || !PrepareSharedMemory(frameFormat))
    return false;
  char path[kPathSize];
  if (!GetComponentPath(kComponentName, path))
    return false;
  LCommandArgs command;
  command.Add(path);
  int outFd = -1;
  int inFd = -1;
  if (!RunShellCommand(&childPid_, &outFd, &inFd, command))
    return false;
  // The child's output is what this side reads, and its input is what this side writes.
  readFd_ = outFd;
  writeFd_ = inFd;

  // A packed record with fields at fixed offsets. It starts as zeros, so whatever is not stored
  // below is sent as zero.
  uint8_t record[kConfigurationBytes] = {};
  record[0] = globalHeader ? 1 : 0;
  Store<uint32_t>(record + 1, uint32_t(frameFormat.width));
  Store<uint32_t>(record + 5, uint32_t(frameFormat.height));
  Store<uint32_t>(record + 9, uint32_t(frameFormat.aspect.num));
  Store<uint32_t>(record + 13, uint32_t(frameFormat.aspect.den));
  // The time base is 1/1000, so frame times go to the component in milliseconds as they are.
  Store<uint32_t>(record + 17, 1);
  Store<uint32_t>(record + 21, kTimeBaseDen);
  double rateFactor = 0;
  uint32_t bitRateKbps = 0;
  // Only one of the two rate controls is filled in; the other is sent as zero.
  if (rateBlock.useQuality)
    rateFactor = GetQualityForCodec(kCodecH264, EffectiveQualityLevel(rateBlock.qualityLevel));
  else
    bitRateKbps = rateBlock.bitRateKbps;
  Store<double>(record + 25, rateFactor);
  Store<uint32_t>(record + 33, threadCount);
  memcpy(record + 37, sharedMemory_.path, SharedMemoryFile::kPathBytes);
  record[293] = startCodes ? 1 : 0;
  // Copies at most 19 of the field's 20 bytes, so the last one stays zero and ends the name. An
  // unknown profile sends an empty name.
  strncpy(reinterpret_cast<char*>(record + 294), ProfileName(profileIdc), kProfileBytes - 1);
  record[314] = optionByte;
  Store<uint32_t>(record + 315, bitRateKbps);
  Store<uint32_t>(record + 319, optionWord);
  Store<uint32_t>(record + 323, kMarker);
  if (!Configure(record))
    return false;
  // Written only once the component has accepted its configuration.
  SettingsRegistry::SetUserString("Software", "RunningEncoder", "X264");
  return true;
}

bool X264ComponentEncoder::OpenOnPipesForTesting(const LImageFormat& frameFormat,
                                                 int readFd,
                                                 int writeFd) {
  // Refused here, the descriptors stay with the caller. From the next lines on they belong to the
  // encoder, which closes them on failure.
  if (!failed_ || HasOpenPipes())
    return false;
  readFd_ = readFd;
  writeFd_ = writeFd;
  if (!PrepareSharedMemory(frameFormat)) {
    ClosePipes();
    return false;
  }
  uint8_t record[kConfigurationBytes] = {};
  Store<uint32_t>(record + 1, uint32_t(frameFormat.width));
  Store<uint32_t>(record + 5, uint32_t(frameFormat.height));
  memcpy(record + 37, sharedMemory_.path, SharedMemoryFile::kPathBytes);
  Store<uint32_t>(record + 323, kMarker);
  return Configure(record);
}

// Sends the command and record as one message, then reads an 8-byte reply that starts with the
// length of the stream header, and then the header itself. A length of zero leaves header_ null
// and is no error. failed_ is cleared last, so a handshake that stops halfway leaves the encoder
// unusable.
bool X264ComponentEncoder::Configure(const uint8_t* record) {
  uint8_t message[sizeof(uint32_t) + kConfigurationBytes];
  Store<uint32_t>(message, kCommandConfigure);
  memcpy(message + sizeof(uint32_t), record, kConfigurationBytes);
  uint8_t reply[8];
  if (!Send(message, sizeof message) || !Receive(reply, sizeof reply))
    return false;
  // A header longer than the shared memory cannot be real: the reply is treated as cut short.
  const uint32_t length = Load<uint32_t>(reply);
  if (length > sharedMemory_.size) {
    ClosePipes();
    return false;
  }
  header_.reset(length ? new uint8_t[length] : nullptr);
  headerLength_ = length;
  if (length && !Receive(header_.get(), length)) {
    header_.reset();
    headerLength_ = 0;
    return false;
  }
  failed_ = false;
  return true;
}

bool X264ComponentEncoder::EncodeFrame(const LImageBuffer& given, int64_t timeMs) {
  // A waiting packet refuses the frame because its bytes lie in the shared memory that the new
  // planes would overwrite.
  if (failed_ || !HasOpenPipes() || !given.IsValid() ||
      given.GetFormat().formatId != kPlanarYuv420 || pendingSize_ != 0)
    return false;
  // Despite its name, lastFrameNumber_ holds the time in milliseconds of the last encoded frame. A
  // frame that is not later is dropped with success.
  if (timeMs <= lastFrameNumber_)
    return true;
  // The component tags HD streams BT.709 and leaves SD ones to BT.601: frames made with the other
  // matrix are rewritten in that one.
  const LImageBuffer* converted = InYuvMatrix(given, YuvMatrix::kUnspecified, &matrixChanged_);
  if (!converted)
    return false;
  const LImageBuffer& frame = *converted;
  const LImageFormat& format = frame.GetFormat();

  // Y, then U and V with half the width and rows, one after another from the start of the shared
  // memory, each row at the shared memory's own stride: the frame's rows may be padded far wider
  // (a decoder's 128 bytes for 64 pixels), which would leave no room for the packet after them.
  const ImagePlane planes[3] = {ImagePlane::kMain, ImagePlane::kU, ImagePlane::kV};
  uint8_t record[kFrameRecordBytes] = {};
  uint8_t* memory = static_cast<uint8_t*>(sharedMemory_.address);
  uint64_t total = 0;
  for (int i = 0; i < 3; ++i) {
    LConstRowIterator rows = frame.GetPlaneRows(planes[i], 0);
    const PlaneGeometry geometry = GetPlaneGeometry(format, planes[i]);
    const uint64_t rowCount = i == 0 ? uint64_t(format.height) : uint64_t(format.height) / 2;
    const uint64_t rowBytes = i == 0 ? uint64_t(format.width) : uint64_t(format.width) / 2;
    const uint64_t stride = SharedRowBytes(rowBytes);
    const uint64_t bytes = SaturatingMultiply(stride, int64_t(rowCount));
    // Checked before any copying: the plane must have the stride and rows that its format
    // promises. Its bytes must also be fewer than those left, so `total` stays below the memory's
    // size, the subtraction cannot wrap and some room remains for the packet.
    if (!rows.HasRow() || rows.stride != geometry.stride || geometry.stride < rowBytes ||
        int64_t(rowCount) > geometry.rows || bytes >= sharedMemory_.size - total ||
        bytes > UINT32_MAX)
      return false;
    for (uint64_t row = 0; row < rowCount; ++row, rows.Next()) {
      if (!rows.HasRow())
        return false;
      // Copies only the visible samples; the padding at the end of a shared row is not written.
      memcpy(memory + total + row * stride, rows.current, size_t(rowBytes));
    }
    // Three groups of three words: offsets from byte 0, sizes from 12 and strides from 24. For
    // 320x240 the offsets are 0, 76800 and 96000.
    Store<uint32_t>(record + 4 * i, uint32_t(total));
    Store<uint32_t>(record + 12 + 4 * i, uint32_t(bytes));
    Store<uint32_t>(record + 24 + 4 * i, uint32_t(stride));
    total += bytes;
  }
  // Tells the component where the packet may start and how much room it has: for 320x240, offset
  // 115200 with 115200 bytes free.
  Store<uint32_t>(record + 36, uint32_t(total));
  Store<uint32_t>(record + 40, uint32_t(sharedMemory_.size - total));
  Store<int64_t>(record + 44, timeMs);

  uint8_t message[sizeof(uint32_t) + kFrameRecordBytes];
  Store<uint32_t>(message, kCommandFrame);
  memcpy(message + sizeof(uint32_t), record, kFrameRecordBytes);
  // Waits for the reply to each frame. The component puts the packet right behind the planes, so
  // `total` is also the offset to read it from. A reply of size zero is success with no packet
  // yet.
  if (!Send(message, sizeof message) || !ReceivePacket(total))
    return false;
  lastFrameNumber_ = timeMs;
  return true;
}

// Only sets a flag; the drain commands themselves are sent by GetPacket.
bool X264ComponentEncoder::BeginDrain() {
  draining_ = true;
  return true;
}

bool X264ComponentEncoder::GetPacket(EncodedPacket* packetOut) {
  // Each call asks for one more delayed packet, and only when none is waiting. The drain is over
  // when the reply has size zero, which makes this call return false.
  if (pendingSize_ == 0 && draining_ && !failed_ && HasOpenPipes()) {
    uint8_t message[sizeof(uint32_t) + kDrainRecordBytes] = {};
    Store<uint32_t>(message, kCommandDrain);
    // No picture is in the memory now, so a packet may fill all of it, and it is read from offset
    // 0.
    Store<uint64_t>(message + 12, sharedMemory_.size);
    Store<uint32_t>(message + 20, kMarker);
    // The results need no check: on failure pendingSize_ stays zero and the test below returns
    // false.
    if (Send(message, sizeof message))
      ReceivePacket(0);
  }
  // Without a place to put it, the packet stays waiting for a later call.
  if (pendingSize_ == 0 || !packetOut)
    return false;
  packetOut->presentationTime = pendingPts_;
  packetOut->decodingTime = pendingDts_;
  packetOut->timeBaseNum = 1;
  packetOut->timeBaseDen = int32_t(kTimeBaseDen);
  packetOut->flags = pendingKey_ ? kPacketKeyFrame : 0;
  // The caller gets a copy because the next frame or drain reuses the shared memory.
  packetOut->ownedBuffer.reset(new uint8_t[pendingSize_]);
  memcpy(packetOut->ownedBuffer.get(), pendingData_, size_t(pendingSize_));
  packetOut->data = packetOut->ownedBuffer.get();
  packetOut->size = pendingSize_;
  // Lets EncodeFrame accept the next frame.
  pendingSize_ = 0;
  pendingData_ = nullptr;
  return true;
}

// The reply holds only the packet's size, its presentation and decoding times and the key mark;
// the coded bytes are already in the shared memory at `offset`. The offset is compared with the
// memory's size first, so that the room left cannot wrap below zero. A refused reply leaves no
// packet pending.
bool X264ComponentEncoder::ReceivePacket(uint64_t offset) {
  uint8_t reply[kPacketReplyBytes];
  if (!Receive(reply, sizeof reply))
    return false;
  const uint64_t size = Load<uint64_t>(reply);
  // A packet that would run past the shared memory cannot be real: treated as a short reply.
  if (offset > sharedMemory_.size || size > sharedMemory_.size - offset) {
    ClosePipes();
    return false;
  }
  pendingPts_ = Load<int64_t>(reply + 8);
  pendingDts_ = Load<int64_t>(reply + 16);
  pendingKey_ = reply[24] != 0;
  pendingSize_ = size;
  pendingData_ = size ? static_cast<const uint8_t*>(sharedMemory_.address) + offset : nullptr;
  return true;
}

bool X264ComponentEncoder::Send(const void* bytes, size_t size) {
  if (!HasOpenPipes())
    return false;
  if (CodecPipe::WriteAll(writeFd_, static_cast<const uint8_t*>(bytes), size))
    return true;
  // After a partial message the two sides no longer agree on where the next one starts, so the
  // pipes are given up, not retried. Receive does the same after a short read.
  ClosePipes();
  return false;
}

bool X264ComponentEncoder::Receive(void* out, size_t size) {
  if (!HasOpenPipes())
    return false;
  if (ReadFully(readFd_, out, size) == int64_t(size))
    return true;
  ClosePipes();
  return false;
}

// The descriptors are closed before the wait: a child blocked on reading its input then sees the
// end of it and can exit, where waiting first could hang.
void X264ComponentEncoder::ClosePipes() {
  Pipe pipe{readFd_, writeFd_};
  pipe.Close();
  readFd_ = -1;
  writeFd_ = -1;
  if (childPid_ > 0) {
    // A signal can interrupt the wait, which is then repeated so that the child does not stay a
    // zombie.
    while (waitpid(childPid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  // Keeps a second call, such as the destructor's after a failed Send, from waiting for the same
  // child again.
  childPid_ = -1;
}
