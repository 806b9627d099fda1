#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "export/mp4/mp4_movie_boxes.h"
#include "export/mp4/mp4_track.h"
#include "export/output/container_writer.h"
#include "export/settings/export_settings.h"
#include "export/settings/output_stream_params.h"

class Mp4BoxBuffer;
class OutputFileHandle;

// The program's own MP4 writer. The movie box (`moov`) gets a reserve right after the file-type
// box, the samples go into one `mdat` behind it, and on video packets, at most once a second, the
// complete `moov` is rewritten into the reserve and the `mdat` size patched, so a file whose
// writing stopped early still plays up to about the last rewrite. Without a reserve the `moov`
// goes behind the `mdat` at the end. A `moov` that outgrows its reserve is left out of the
// periodic rewrites and goes behind the `mdat` at the end, the reserve becoming one `free` box;
// nothing outside the reserve is ever overwritten.
// Owned by its VideoOutputFile and writing through that output's handle; the video and sound
// sinks may call it from their own threads, so its operations are serialised by a lock. The
// destructor completes the file.
class Mp4Writer : public ContainerWriter {
 public:
  Mp4Writer(OutputFileHandle* handle, const ExportSettings& settings);
  ~Mp4Writer() override;

  // Bytes kept for the `moov` before the samples (0: the `moov` goes at the end). Set before
  // Begin; a reserve below the 16 bytes of its placeholder boxes is raised to 16.
  void SetMoovReserve(uint32_t bytes);

  // Adds the video track for the settings' video codec (H.264, HEVC or MPEG-4 part 2) with the
  // frame size (rounded up to even) and rate. Returns its stream index, -1 when the video track
  // exists already, the codec has no MP4 sample entry or the rate is not positive.
  [[nodiscard]] int32_t AddVideoTrack(uint32_t width, uint32_t height, double framesPerSecond);
  // Adds the sound track for the stream parameters' sound codec and bit rate, at `sampleRate`.
  // Returns its stream index, -1 when the sound track exists already or the rate is 0.
  [[nodiscard]] int32_t AddAudioTrack(uint32_t sampleRate);

  [[nodiscard]] bool Begin() override;
  void SetVideoCodecData(const uint8_t* bytes, uint64_t length) override;
  void SetAudioCodecData(const uint8_t* bytes, uint64_t length) override;
  // For the sound track (whose time scale is its packets' rate): its edit list then skips the
  // leading samples and ends after the played ones (with the track when `playedSamples` is -1).
  void SetPlayedRange(int32_t streamIndex, int64_t leadingSamples, int64_t playedSamples) override;
  // Writes the final `moov` (once; later calls answer the first's result). False when a write
  // of the file failed.
  [[nodiscard]] bool Finish() override;

  // As if `bytes` of samples were already in the `mdat`: the payload size and every later
  // sample's position grow by it, so tests reach the 4 GiB forms without writing 4 GiB.
  void AddPayloadOffsetForTesting(uint64_t bytes);

 protected:
  Mp4Writer(OutputFileHandle* handle, const ExportSettings& settings, Mp4Flavour flavour);

  [[nodiscard]] bool WriteStreamPacket(const EncodedPacket& packet, int32_t streamIndex) override;

  // Whether this video packet calls for a header rewrite, and the second it counts as: the wall
  // clock's second (the run loop's clock), so the rewrite happens at most once a second of work.
  virtual int64_t RefreshSecond(const EncodedPacket& packet);

  // Writes the final `moov` once; the destructor of every flavour runs it.
  bool CompleteFile();

 private:
  struct Sample {
    const uint8_t* data;
    uint64_t size;
    bool keyFrame;
    int32_t stream;
    int64_t presentationTime;
    int64_t decodingTime;
  };

  void WriteFileHead();
  void ExtractParameterSets(const EncodedPacket& packet);
  [[nodiscard]] bool AddSample(const Sample& sample);
  // Writes one video sample, as 4-byte length-prefixed units when the configuration is in
  // byte-stream form; returns the stored length.
  uint64_t WriteVideoData(const uint8_t* data, uint64_t size);
  void RewriteHeader();
  void WriteFinalMoov();
  // Patches the `mdat` size (the 16-byte large-size form past 4 GiB).
  void PatchMdatSize();
  // Builds the `moov` in memory.
  void BuildMoov(Mp4BoxBuffer* out);
  // True when a `moov` of `size` bytes fits the reserve with room for the covering `free` box.
  bool FitsReserve(uint64_t size) const;
  // Writes `moov` into the reserve with the `free` box that covers the rest.
  void WriteMoovIntoReserve(const Mp4BoxBuffer& moov);
  uint64_t Position() const;
  void SeekTo(uint64_t position);
  void Write(const void* bytes, uint64_t size);

  std::mutex lock_;
  const Mp4Flavour flavour_;
  uint32_t moovReserve_ = 0;
  int64_t lastRefreshSecond_;
  ExportSettings settings_;
  int32_t videoTrackIndex_ = -1;
  int32_t audioTrackIndex_ = -1;
  int32_t trackCount_ = 0;
  int32_t videoFrameTimeBaseNum_ = 1;
  int32_t videoFrameTimeBaseDen_ = 1;
  double frameRate_ = 0;
  bool haveParams_ = false;
  OutputStreamParams params_;
  Mp4Track tracks_[kMp4TrackSlots];
  uint64_t creationTime_ = 0;
  int64_t runningAudioTime_ = 0;
  uint64_t mdatOffset_ = 0;
  uint64_t moovOffset_ = 0;
  uint64_t mdatPayloadSize_ = 0;
  uint64_t positionBias_ = 0;
  bool begun_ = false;
  bool finished_ = false;
  bool finishResult_ = false;
  std::vector<uint8_t> sampleBuffer_;
};
