#pragma once

#include <cstdint>
#include <vector>

#include "export/output/container_writer.h"
#include "export/settings/export_settings.h"
#include "export/vob/vob_file_name.h"

class OutputFileHandle;

// The stream numbers the VOB writer takes.
inline constexpr int32_t kVobVideoStream = 1;
inline constexpr int32_t kVobSoundStream = 2;
inline constexpr int32_t kVobSubPictureStream = 3;

// The program's own DVD-Video writer: an MPEG-2 program stream of 2048-byte packs with MPEG-2
// video, AC-3 sound (private stream 1, sub-stream 0x80) and DVD sub-pictures (sub-stream 0x20).
// Each group of pictures is one video object unit, opened by a navigation pack that is filled in
// once the unit is complete. A file that grows past the split size is closed and the export goes
// on in the next numbered file (named from the settings' pattern, beside the first unless the
// "VOBFolder" setting names a folder); every part is a temporary file that the output commits or
// removes with the first. Video packets carry the encoder's picture flags (bit 0 key frame, bit 1
// P, bit 2 B picture). One thread at a time; the destructor completes the last file.
class VobWriter : public ContainerWriter {
 public:
  static constexpr uint64_t kPackBytes = 2048;
  static constexpr uint64_t kDefaultSplitBytes = 1070000001;

  VobWriter(OutputFileHandle* handle, const ExportSettings& settings);
  ~VobWriter() override;

  [[nodiscard]] bool Begin() override { return true; }
  [[nodiscard]] bool Finish() override { return true; }

  // 90 kHz ticks added to every time stamp: half the time the video bit rate takes to fill the
  // decoder's video buffer.
  int64_t GetPtsOffset() const { return ptsOffset_; }
  // The name formatted for the current file (the first: part 1).
  const char* GetFileName() const { return fileName_; }
  // Splits at `bytes` instead of kDefaultSplitBytes.
  void SetSplitSizeForTesting(uint64_t bytes) { splitBytes_ = bytes; }

  // The 4-byte BCD time code of frame `frame` at 29.97 (`ntsc`) or 25 frames per second.
  static void TimeCode(int64_t frame, bool ntsc, uint8_t out[4]);

 protected:
  [[nodiscard]] bool WriteStreamPacket(const EncodedPacket& packet, int32_t streamIndex) override;

 private:
  // Converts `time` of a packet with time base num/den to 90 kHz, halves away from zero.
  static int64_t To90k(int64_t time, int32_t num, int32_t den);

  void Write(const void* bytes, uint64_t size);
  void WriteZeros(uint64_t size);
  void WriteAt(int64_t position, const void* bytes, uint64_t size);
  int64_t Position();
  // Writes a pack header at the current clock (with `stuffing` 0xFF bytes), then advances it.
  void WritePackHeader(int stuffing = 0);
  void WritePadding(uint64_t bytes);
  void WritePesStart(uint8_t streamId, uint64_t length);

  void LayFirstNavPack(const EncodedPacket& packet);
  void WriteNavPack(int32_t timeBaseNum, int32_t timeBaseDen);
  void PatchEndTimes();
  void SplitWhenFull();

  void WriteVideo(const EncodedPacket& packet);
  void PackVideo(const EncodedPacket& packet);
  void WriteVideoPesStart(uint64_t length);
  // Writes the buffered video bytes alone into the pack begun.
  void CloseBufferedVideo();
  void OpenVobu(const EncodedPacket& packet);
  // Writes the relative address of `lastPack`, the ended unit's last pack, into its navigation
  // pack: the unit's packs are not all written when that pack is filled.
  void PatchVobuEndAddress(uint32_t lastPack);
  void NoteReferenceFrameEnd();
  void WriteVideoTimeStamps(const EncodedPacket& packet, bool first);

  void WriteSound(const EncodedPacket& packet);
  void WriteSoundPack();
  void WriteLastSoundPack();
  void WriteSubPicture(const EncodedPacket& packet);
  void WriteLastVideoPacks();
  void Complete();

  int64_t LargestPts90() const;

  ExportSettings settings_;
  uint32_t fileNumber_ = 1;
  char fileName_[kVobFileNameSize] = {};
  uint64_t splitBytes_ = kDefaultSplitBytes;
  uint8_t body_[kPackBytes - 14] = {};  // the navigation pack after its pack header
  int64_t bodyPlace_ = 0;
  int64_t scr_ = 0;
  int64_t ptsOffset_ = 0;
  int32_t videoTbNum_ = 1;
  int32_t videoTbDen_ = 25;
  int64_t largestPts_ = INT64_MIN;
  int64_t vobuStartPts90_ = 0;
  int64_t frameCounter_ = 0;
  int64_t timeCodeFrame_ = 0;
  int16_t vobuPackCount_ = 0;
  uint32_t packCounter_ = 0;
  uint32_t navBlock_ = 0;
  int64_t navScr_ = 0;
  uint32_t referenceEnds_[3] = {};
  uint32_t previousVobuValue_ = 0xBFFFFFFF;
  std::vector<int64_t> endTimePlaces_;
  size_t firstUnpatched_ = 0;
  bool firstNavPackPending_ = true;
  bool navPackFilled_ = false;
  bool endAddressPatchable_ = true;  // the current unit's navigation pack is in the open file
  bool noSoundPackYet_ = true;
  bool firstKeyFramePending_ = true;
  bool timeStampedPesWritten_ = false;
  bool frameStart_ = false;
  uint32_t previousVideoFlags_ = 0;
  // The video bytes not yet in a pack.
  uint8_t videoBuffer_[2034] = {};
  int64_t videoPending_ = 0;
  // The sound bytes not yet in a pack.
  uint8_t soundBuffer_[4096] = {};
  int64_t soundPending_ = 0;
  uint8_t soundFrames_ = 0;
  int64_t soundCarryOver_ = 0;
  int64_t pendingSoundPts90_ = INT64_MIN;
  bool completed_ = false;
};
