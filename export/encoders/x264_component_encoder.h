#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>

#include "core/files/shared_memory_file.h"
#include "export/output/encoded_packet.h"
#include "image/buffer/image_buffer.h"

struct LImageFormat;
struct ExportRateBlock;

// The H.264 encoder of the program's own writers: the "x264enc5" component, run as a child
// process, takes frames through a shared-memory file and answers with encoded packets over a pair
// of pipes, strictly request-reply. Owned by one export output and driven by its thread.
//
// Packet times are the frames' times in milliseconds (time base 1/1000). Any short or malformed
// reply closes the pipes for good: every later frame is refused.
class X264ComponentEncoder {
 public:
  static constexpr char kComponentName[] = "x264enc5";
  static constexpr uint32_t kMarker = 0x00012345;
  // H.264 profile ids that name a profile for the component.
  static constexpr int kProfileBaseline = 66;
  static constexpr int kProfileMain = 77;
  static constexpr int kProfileHigh = 100;
  static constexpr int kProfileHigh10 = 110;
  static constexpr int kProfileHigh422 = 122;
  static constexpr int kProfileHigh444 = 244;

  // Commands of the pipe protocol and the sizes of their records.
  static constexpr uint32_t kCommandConfigure = 1;
  static constexpr uint32_t kCommandFrame = 2;
  static constexpr uint32_t kCommandDrain = 3;
  static constexpr uint32_t kCommandClose = 4;
  static constexpr size_t kConfigurationBytes = 327;
  static constexpr size_t kFrameRecordBytes = 56;
  static constexpr size_t kDrainRecordBytes = 20;
  static constexpr size_t kPacketReplyBytes = 29;

  X264ComponentEncoder() = default;
  X264ComponentEncoder(const X264ComponentEncoder&) = delete;
  X264ComponentEncoder& operator=(const X264ComponentEncoder&) = delete;
  // Sends the close message to a running component, then removes the shared memory and reaps
  // the child.
  virtual ~X264ComponentEncoder();

  // Starts the component for frames of `frameFormat` (planar 4:2:0, even width and height) and
  // configures it: constant rate factor or bit rate from `rateBlock`, `threadCount` threads,
  // parameter sets returned as the header when `globalHeader`, `profileIdc` (66, 77, 100, 110, 122
  // or 244; any other value: no profile). `startCodes`, `optionByte` and `optionWord` are passed
  // to the component. False, and the encoder stays failed, when the format is refused, the
  // component is missing or dies, or its reply is short.
  [[nodiscard]] bool Open(const LImageFormat& frameFormat,
                          const ExportRateBlock& rateBlock,
                          uint32_t threadCount,
                          bool globalHeader,
                          bool startCodes,
                          int profileIdc,
                          uint8_t optionByte,
                          uint32_t optionWord);

  // Sends one frame shown at `timeMs`; true when it was sent, or when a frame at that time or a
  // later one was sent before. False when the encoder failed, its pipes are closed, a packet is
  // still waiting to be taken, or the frame is not a planar 4:2:0 frame that fits.
  virtual bool EncodeFrame(const LImageBuffer& frame, int64_t timeMs);
  // From now on GetPacket asks the component for its delayed frames.
  virtual bool BeginDrain();
  // Moves the waiting packet into `packetOut` (its bytes copied into the packet's own buffer);
  // false when there is none.
  virtual bool GetPacket(EncodedPacket* packetOut);

  bool IsFailed() const { return failed_; }
  bool HasOpenPipes() const { return readFd_ >= 0 && writeFd_ >= 0; }
  // The parameter sets (Annex B) when the header was asked for; length 0 otherwise.
  const uint8_t* GetHeader() const { return header_.get(); }
  uint64_t GetHeaderLength() const { return headerLength_; }
  // The shared memory's path (empty when there is none) and size.
  const char* GetSharedMemoryPath() const { return sharedMemory_.path; }
  uint64_t GetSharedMemorySize() const { return sharedMemory_.size; }

  // The profile name the component gets for `profileIdc`; "" for an unknown id.
  static const char* ProfileName(int profileIdc);

  // Runs the encoder over descriptors the caller made (the component's output and input), as
  // Open does after starting it: the shared memory for `frameFormat`, the configuration written
  // and the reply read. The encoder owns both descriptors from the call on, whatever its result.
  // For the reply reader's fuzz target.
  [[nodiscard]] bool OpenOnPipesForTesting(const LImageFormat& frameFormat,
                                           int readFd,
                                           int writeFd);

 private:
  // Creates the shared memory and checks the format (steps before the component starts).
  bool PrepareSharedMemory(const LImageFormat& frameFormat);
  bool Configure(const uint8_t* record);
  // Writes `bytes`; a failed write closes the pipes.
  bool Send(const void* bytes, size_t size);
  // Reads exactly `size` bytes; a short read closes the pipes.
  bool Receive(void* out, size_t size);
  // Reads a packet reply whose packet starts at `offset` of the shared memory.
  bool ReceivePacket(uint64_t offset);
  void ClosePipes();

  bool failed_ = true;
  int readFd_ = -1;
  int writeFd_ = -1;
  pid_t childPid_ = -1;
  SharedMemoryFile sharedMemory_;

  int64_t pendingPts_ = 0;
  int64_t pendingDts_ = 0;
  bool pendingKey_ = false;
  const uint8_t* pendingData_ = nullptr;
  uint64_t pendingSize_ = 0;

  int64_t lastFrameNumber_ = -1;
  bool draining_ = false;
  LImageBuffer matrixChanged_;  // a frame rewritten in the matrix its size tags the stream with

  uint64_t headerLength_ = 0;
  std::unique_ptr<uint8_t[]> header_;
};
