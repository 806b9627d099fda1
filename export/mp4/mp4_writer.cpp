/*
 * Stores encoded packets in the `mdat` of an MP4 or QuickTime file and describes them in a `moov`
 * built from per-track sample records. Tracks are added first, Begin writes the file's head,
 * WriteStreamPacket converts times and appends samples, and Finish or the destructor writes the
 * final `moov`. With a reserve, the `moov` lies before the `mdat` and is renewed while packets
 * arrive, so a file cut off early can be read up to the last renewal. The public calls take the
 * lock, and the helpers expect it to be held.
 */
#include "export/mp4/mp4_writer.h"

#include <unistd.h>

#include <cmath>
#include <cstring>

#include "core/log/diagnostic_record.h"
#include "export/mp4/h264_nal_units.h"
#include "export/mp4/mp4_box_buffer.h"
#include "export/mp4/mp4_rescale.h"
#include "export/output/output_file_handle.h"
#include "export/settings/export_codecs.h"
#include "platform/runloop/run_loop.h"

namespace {

constexpr uint32_t kPlaceholderBytes = 16;  // the empty `moov` header and the `free` header
constexpr uint64_t kZeroPiece = 4096;
constexpr uint64_t kBoxHeaderBytes = 8;
constexpr uint64_t kLargestBoxSize = 0xFFFFFFFF;
constexpr uint64_t kLargestPacketBytes = 10000000;
constexpr int32_t kSmallestVideoTimescale = 10000;
constexpr int64_t kMillisecondsPerSecond = 1000;
// A video sample in byte-stream form shorter than this holds no unit worth storing.
constexpr uint64_t kShortestByteStreamSample = 5;

constexpr uint32_t FourCc(const char (&code)[5]) {
  return FourCharacterCodec(code[0], code[1], code[2], code[3]);
}

void PutBig32(uint8_t* at, uint32_t value) {
  at[0] = uint8_t(value >> 24);
  at[1] = uint8_t(value >> 16);
  at[2] = uint8_t(value >> 8);
  at[3] = uint8_t(value);
}

// Odd sizes grow by one: 321 becomes 322, and 320 stays.
uint32_t RoundUpToEven(uint32_t value) {
  return value + (value & 1);
}

uint32_t SamplesPerAudioFrame(uint32_t codec, uint32_t sampleRate) {
  switch (codec) {
    case kCodecAmrNb:
      return 160;
    case kCodecMp3:
      // MP3 at the lower sampling rates, such as 24000 Hz, has frames of half the length.
      return sampleRate < 32000 ? 576 : 1152;
    case kCodecAac:
      return 1024;
    case kCodecAc3:
      return 256;
    default:
      return 0;
  }
}

}  // namespace

Mp4Writer::Mp4Writer(OutputFileHandle* handle, const ExportSettings& settings)
    : Mp4Writer(handle, settings, Mp4Flavour::kMp4) {}

Mp4Writer::Mp4Writer(OutputFileHandle* handle, const ExportSettings& settings, Mp4Flavour flavour)
    : ContainerWriter(handle), flavour_(flavour), settings_(settings) {
  // The wall clock's first reading always rewrites; video time's first rewrite comes at 1 s.
  lastRefreshSecond_ = flavour == Mp4Flavour::kMov ? 0 : -1;
  haveParams_ = GetOutputStreamParams(settings_, &params_);
}

// Completes a file that Finish did not; after Finish, CompleteFile just returns the stored result.
Mp4Writer::~Mp4Writer() {
  std::lock_guard<std::mutex> hold(lock_);
  (void)CompleteFile();
}

void Mp4Writer::SetMoovReserve(uint32_t bytes) {
  std::lock_guard<std::mutex> hold(lock_);
  // The head needs 16 bytes for its two box headers, so a reserve of 1 to 15 is raised to 16. Zero
  // stays zero and puts the `moov` at the end of the file.
  moovReserve_ = bytes > 0 && bytes < kPlaceholderBytes ? kPlaceholderBytes : bytes;
}

// Shifts the recorded positions and the payload size without writing anything, so the paths for
// files past 4 GiB can be reached with a small file.
void Mp4Writer::AddPayloadOffsetForTesting(uint64_t bytes) {
  std::lock_guard<std::mutex> hold(lock_);
  positionBias_ += bytes;
  mdatPayloadSize_ += bytes;
}

int32_t Mp4Writer::AddVideoTrack(uint32_t width, uint32_t height, double framesPerSecond) {
  std::lock_guard<std::mutex> hold(lock_);
  if (videoTrackIndex_ >= 0 || trackCount_ >= kMp4TrackSlots)
    return -1;
  uint32_t code = 0;
  if (settings_.videoCodec == kCodecMpeg4)
    code = FourCc("mp4v");
  else if (settings_.videoCodec == kCodecH264)
    code = FourCc("avc1");
  else if (settings_.videoCodec == kCodecHevc)
    code = FourCc("hvc1");
  int32_t num = 0;
  int32_t den = 0;
  if (code == 0 || !VideoFrameTimeBase(framesPerSecond, &num, &den))
    return -1;
  int64_t timescale = den;
  // Doubling keeps the frame duration a whole number: 25 fps goes from 25 up to 12800, where a
  // frame lasts 512 units. A denominator of 30000 is large enough already and stays.
  while (timescale < kSmallestVideoTimescale)
    timescale *= 2;
  // The track added first gets slot 0, whichever kind it is.
  const int32_t slot = audioTrackIndex_ >= 0 ? 1 : 0;
  Mp4Track& track = tracks_[slot];
  track.mediaType = kMp4MediaVideo;
  track.width = RoundUpToEven(width);
  track.height = RoundUpToEven(height);
  track.sampleEntryCode = code;
  track.timeBaseNum = 1;
  track.timeBaseDen = int32_t(timescale);
  track.sampleDuration = int32_t(std::llround(double(timescale) * num / den));
  videoFrameTimeBaseNum_ = num;
  videoFrameTimeBaseDen_ = den;
  frameRate_ = framesPerSecond;
  videoTrackIndex_ = slot;
  ++trackCount_;
  return slot;
}

int32_t Mp4Writer::AddAudioTrack(uint32_t sampleRate) {
  std::lock_guard<std::mutex> hold(lock_);
  if (audioTrackIndex_ >= 0 || trackCount_ >= kMp4TrackSlots || sampleRate == 0 ||
      sampleRate > uint32_t(INT32_MAX)) {
    return -1;
  }
  const int32_t slot = videoTrackIndex_ >= 0 ? 1 : 0;
  Mp4Track& track = tracks_[slot];
  track.mediaType = kMp4MediaAudio;
  track.sampleRate = sampleRate;
  track.timeBaseNum = 1;
  // One timescale unit is one audio sample, so sample counts serve as times without conversion.
  track.timeBaseDen = int32_t(sampleRate);
  track.samplesPerFrame = SamplesPerAudioFrame(params_.audioCodec, sampleRate);
  track.sampleDuration = int32_t(track.samplesPerFrame);
  track.bitRate = params_.audioBitRate * 1000;
  track.sampleEntryCode = FourCc("mp4a");
  audioTrackIndex_ = slot;
  ++trackCount_;
  return slot;
}

bool Mp4Writer::Begin() {
  std::lock_guard<std::mutex> hold(lock_);
  creationTime_ = 0;
  WriteFileHead();
  begun_ = true;
  return true;
}

void Mp4Writer::WriteFileHead() {
  Mp4BoxBuffer head;
  AppendFtypBox(flavour_, settings_.videoCodec, &head);
  Write(head.Data(), head.Size());
  moovOffset_ = Position();
  if (moovReserve_ > 0) {
    head.Clear();
    head.Put32(0);
    head.PutCode("moov");
    // With a reserve of 4700 bytes, the `moov` header takes 8 and this box the other 4692: its own
    // 8-byte header and 4684 zeros.
    head.Put32(moovReserve_ - uint32_t(kBoxHeaderBytes));
    head.PutCode("free");
    Write(head.Data(), head.Size());
    uint64_t zeros = moovReserve_ - kPlaceholderBytes;
    if (zeros > 0) {
      // Zeros go out in pieces of at most 4096 bytes, so a large reserve needs no buffer of its
      // own size.
      const std::vector<uint8_t> piece(zeros < kZeroPiece ? zeros : kZeroPiece, 0);
      while (zeros > 0) {
        const uint64_t now = zeros < piece.size() ? zeros : piece.size();
        Write(piece.data(), now);
        zeros -= now;
      }
    }
  }
  // An 8-byte box that the large-size `mdat` header takes over past 4 GiB.
  head.Clear();
  head.Put32(uint32_t(kBoxHeaderBytes));
  head.PutCode(flavour_ == Mp4Flavour::kMov ? "wide" : "free");
  Write(head.Data(), head.Size());
  mdatOffset_ = Position();
  head.Clear();
  // Size 0 means that the box runs to the end of the file; PatchMdatSize puts the real size here
  // later.
  head.Put32(0);
  head.PutCode("mdat");
  Write(head.Data(), head.Size());
}

// Has no effect before the video track exists. Configuration given here also keeps
// ExtractParameterSets from taking one out of the packets.
void Mp4Writer::SetVideoCodecData(const uint8_t* bytes, uint64_t length) {
  std::lock_guard<std::mutex> hold(lock_);
  if (videoTrackIndex_ < 0)
    return;
  tracks_[videoTrackIndex_].SetConfiguration(bytes, length);
}

void Mp4Writer::SetAudioCodecData(const uint8_t* bytes, uint64_t length) {
  std::lock_guard<std::mutex> hold(lock_);
  if (audioTrackIndex_ < 0)
    return;
  tracks_[audioTrackIndex_].SetConfiguration(bytes, length);
}

// Applies to the audio track alone. The counts are stored unconverted, because that track's
// timescale is its sample rate; a negative `playedSamples` means all the rest.
void Mp4Writer::SetPlayedRange(int32_t streamIndex, int64_t leadingSamples, int64_t playedSamples) {
  std::lock_guard<std::mutex> hold(lock_);
  if (streamIndex < 0 || streamIndex != audioTrackIndex_ || leadingSamples < 0)
    return;
  tracks_[streamIndex].leadingUnits = leadingSamples;
  tracks_[streamIndex].playedUnits = playedSamples < 0 ? -1 : playedSamples;
}

bool Mp4Writer::Finish() {
  std::lock_guard<std::mutex> hold(lock_);
  return CompleteFile();
}

bool Mp4Writer::CompleteFile() {
  if (finished_)
    return finishResult_;
  // Set before the writing, so a second call, such as the destructor's after Finish, does not
  // write the `moov` again. Without Begin nothing is written and the result is false.
  finished_ = true;
  if (begun_)
    WriteFinalMoov();
  finishResult_ = begun_ && !handle_->HasError();
  return finishResult_;
}

// Whole seconds of the run loop's clock: 1000 ms and 1999 ms are both second 1 and cause one
// rewrite between them.
int64_t Mp4Writer::RefreshSecond(const EncodedPacket&) {
  return runloop::Main().NowMs() / kMillisecondsPerSecond;
}

bool Mp4Writer::WriteStreamPacket(const EncodedPacket& packet, int32_t streamIndex) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!begun_ || finished_)
    return false;
  // An empty packet counts as success but leaves no sample.
  if (packet.size == 0)
    return true;
  // A packet without a time base cannot be placed in time.
  if (packet.timeBaseNum == 0 || packet.timeBaseDen == 0 || !Mp4RationalFunctionsAvailable())
    return false;
  const bool video = streamIndex == videoTrackIndex_ && streamIndex >= 0;
  const bool audio = streamIndex == audioTrackIndex_ && streamIndex >= 0;
  if (!video && !audio)
    return false;
  // Has to come before AddSample, which looks at the configuration to decide whether this very
  // packet needs converting.
  if (video)
    ExtractParameterSets(packet);

  Mp4Track& track = tracks_[streamIndex];
  // The track's timescale is multiplied in and the packet's divided out: time 3 in 1/25 s units
  // becomes 3 x 12800 / 25 = 1536 in a 12800 timescale.
  const int64_t scaleUp = int64_t(track.timeBaseDen) * packet.timeBaseNum;
  const int64_t scaleDown = int64_t(track.timeBaseNum) * packet.timeBaseDen;
  auto rescale = [&](int64_t time) {
    return time == kNoPacketTime ? kNoPacketTime
                                 : Mp4Rescale(time, scaleUp, scaleDown, kMp4RoundNearest);
  };
  Sample sample{packet.data,
                packet.size,
                (packet.flags & kPacketKeyFrame) != 0,
                streamIndex,
                rescale(packet.presentationTime),
                rescale(packet.decodingTime)};
  // Audio times come from a running sample count and not from the packet, so the track has no gaps
  // or overlaps: with 1024 samples per frame, the third packet starts at 2048.
  if (audio) {
    sample.presentationTime = runningAudioTime_;
    sample.decodingTime = runningAudioTime_;
    runningAudioTime_ += track.samplesPerFrame;
  } else {
    if (sample.presentationTime == kNoPacketTime)
      sample.presentationTime = sample.decodingTime;
    if (sample.decodingTime == kNoPacketTime)
      sample.decodingTime = sample.presentationTime;
    // A video packet with neither time has no place in the sample tables.
    if (sample.decodingTime == kNoPacketTime)
      return false;
  }
  if (!AddSample(sample))
    return false;
  // Audio packets do not trigger a rewrite. The sample is in the table by now, so the new `moov`
  // covers it too.
  if (moovReserve_ > 0 && video) {
    const int64_t second = RefreshSecond(packet);
    if (second > lastRefreshSecond_) {
      RewriteHeader();
      lastRefreshSecond_ = second;
    }
  }
  return true;
}

void Mp4Writer::ExtractParameterSets(const EncodedPacket& packet) {
  // A configuration that is already there is kept, so the first key frame in which sets are found
  // decides for the whole track.
  Mp4Track& track = tracks_[videoTrackIndex_];
  if (track.configurationLength > 0 || settings_.videoCodec == kCodecMpeg4 ||
      !(packet.flags & kPacketKeyFrame) || !packet.data) {
    return;
  }
  uint64_t begin = 0;
  uint64_t end = 0;
  bool found = false;
  if (settings_.videoCodec == kCodecH264)
    found = H264::FindH264ParameterSets(packet.data, packet.size, &begin, &end);
  else if (settings_.videoCodec == kCodecHevc)
    found = H264::FindH265ParameterSets(packet.data, packet.size, &begin, &end);
  if (found)
    track.SetConfiguration(packet.data + begin, end - begin);
}

bool Mp4Writer::AddSample(const Sample& sample) {
  if (sample.size == 0)
    return true;
  if (sample.size > kLargestPacketBytes) {
    LogDiagnosticf("%s: %d", "PKT_SZ", int(sample.size));
    return false;
  }
  if (sample.stream < 0 || sample.stream >= kMp4TrackSlots)
    return false;
  Mp4Track& track = tracks_[sample.stream];
  uint64_t stored = sample.size;
  // An avcC or hvcC record begins with version 1, and its packets already carry unit lengths.
  // Another first byte, such as the 0 of a start code, means byte-stream packets, which are
  // converted. Without a configuration the bytes are stored as they came.
  if (sample.stream == videoTrackIndex_ && track.configurationLength > 0 &&
      track.configuration[0] != 1) {
    stored = WriteVideoData(sample.data, sample.size);
  } else {
    Write(sample.data, sample.size);
  }
  if (!track.ReserveOneMore())
    return false;
  Mp4SampleRecord& record = track.records[track.sampleCount];
  record = Mp4SampleRecord{};
  // The file offset now stands behind the sample, so its stored size is subtracted to get the
  // first byte: offset 1500 after 500 bytes gives 1000. This relies on the offset being back at
  // the end of the payload after each header rewrite.
  record.position = Position() + positionBias_ - stored;
  record.size = uint32_t(stored);
  record.chunkNumber = 0;
  record.samplesInChunk = 1;
  record.decodingTime = sample.decodingTime;
  const int64_t presentationTime =
      sample.presentationTime == kNoPacketTime ? sample.decodingTime : sample.presentationTime;
  if (track.firstTime == kNoPacketTime)
    track.firstTime = presentationTime;
  // The track lasts until the end of its latest-presented sample, which with reordered frames
  // need not be the last one stored.
  const int64_t lastsUntil = presentationTime - track.firstTime + track.sampleDuration;
  if (lastsUntil > track.duration)
    track.duration = lastsUntil;
  track.endTime = sample.decodingTime + track.sampleDuration;
  record.compositionOffset = presentationTime - sample.decodingTime;
  if (record.compositionOffset != 0)
    track.flags |= kMp4TrackHasCompositionOffsets;
  record.flags = 0;
  if (sample.keyFrame) {
    record.flags = kMp4SampleSync;
    ++track.keyFrameCount;
  }
  ++track.sampleCount;
  track.storedBytes += stored;
  // Counts the stored bytes, not the packet's, because PatchMdatSize derives the box size from
  // this sum.
  mdatPayloadSize_ += stored;
  return true;
}

uint64_t Mp4Writer::WriteVideoData(const uint8_t* data, uint64_t size) {
  if (size < kShortestByteStreamSample)
    return 0;
  // The first pass, with no target, gives the converted length so that the buffer can be sized;
  // the second fills it. The buffer is a member and so can be used again for the next sample.
  const uint64_t length = H264::AnnexBToLengthPrefixed(data, size, nullptr);
  sampleBuffer_.resize(length);
  (void)H264::AnnexBToLengthPrefixed(data, size, sampleBuffer_.data());
  Write(sampleBuffer_.data(), length);
  return length;
}

void Mp4Writer::BuildMoov(Mp4BoxBuffer* out) {
  Mp4MovieFacts facts;
  facts.flavour = flavour_;
  facts.videoCodec = settings_.videoCodec;
  facts.audioCodec = settings_.audioCodec;
  facts.frameRate = frameRate_;
  facts.creationTime = creationTime_;
  facts.durationGiven = valueGiven_;
  facts.durationMs = value_;
  AppendMoovBox(facts, tracks_, out);
}

bool Mp4Writer::FitsReserve(uint64_t size) const {
  // The `moov` must fill the reserve exactly or leave at least 8 bytes for a `free` header. In a
  // reserve of 4700 bytes, 4692 and 4700 fit but 4695 does not, as no box can describe the 5 bytes
  // left over.
  return size == moovReserve_ || size + kBoxHeaderBytes <= moovReserve_;
}

void Mp4Writer::WriteMoovIntoReserve(const Mp4BoxBuffer& moov) {
  SeekTo(moovOffset_);
  Write(moov.Data(), moov.Size());
  // A `free` box covers the remainder, so readers skip what earlier contents left there: a `moov`
  // of 3000 bytes in a reserve of 4700 is followed by one of 1700.
  if (moov.Size() < moovReserve_) {
    uint8_t cover[kBoxHeaderBytes];
    PutBig32(cover, uint32_t(moovReserve_ - moov.Size()));
    memcpy(cover + 4, "free", 4);
    Write(cover, sizeof cover);
  }
}

void Mp4Writer::PatchMdatSize() {
  // A payload of 4294967287 bytes plus the header just fits the 32-bit size field; one byte more
  // needs the large form.
  if (mdatPayloadSize_ + kBoxHeaderBytes > kLargestBoxSize) {
    // The large-size header takes over the 8-byte box before the `mdat`, so no sample moves.
    Mp4BoxBuffer header;
    // Size 1 announces a 64-bit size after the box type.
    header.Put32(1);
    header.PutCode("mdat");
    // The large header is 16 bytes long, and the box size includes it.
    header.Put64(mdatPayloadSize_ + 2 * kBoxHeaderBytes);
    SeekTo(mdatOffset_ - kBoxHeaderBytes);
    Write(header.Data(), header.Size());
  } else {
    uint8_t size[4];
    PutBig32(size, uint32_t(mdatPayloadSize_ + kBoxHeaderBytes));
    SeekTo(mdatOffset_);
    Write(size, sizeof size);
  }
}

void Mp4Writer::RewriteHeader() {
  // Packets are written at the current offset, so it is saved here and restored at the end;
  // otherwise the next sample would overwrite the header or the start of the payload.
  const uint64_t end = Position();
  // The `mdat` size and the `moov` are renewed together, so that the file as it stands agrees with
  // its own tables.
  PatchMdatSize();
  Mp4BoxBuffer moov;
  BuildMoov(&moov);
  // A `moov` that outgrew its reserve waits for the end of the file; the last one that fitted
  // stays in place.
  if (FitsReserve(moov.Size()))
    WriteMoovIntoReserve(moov);
  SeekTo(end);
}

void Mp4Writer::WriteFinalMoov() {
  // The payload ends here, which is also where a `moov` that has no place in the reserve goes.
  const uint64_t end = Position();
  PatchMdatSize();
  Mp4BoxBuffer moov;
  BuildMoov(&moov);
  if (moovReserve_ > 0 && FitsReserve(moov.Size())) {
    WriteMoovIntoReserve(moov);
    SeekTo(end);
    return;
  }
  SeekTo(end);
  Write(moov.Data(), moov.Size());
  // The whole reserve becomes one `free` box, which also hides a smaller `moov` from an earlier
  // rewrite; readers would otherwise meet two.
  if (moovReserve_ > 0) {
    uint8_t cover[kBoxHeaderBytes];
    PutBig32(cover, moovReserve_);
    memcpy(cover + 4, "free", 4);
    SeekTo(moovOffset_);
    Write(cover, sizeof cover);
    // Leaves the offset at the end of the file, as the other path does.
    SeekTo(end + moov.Size());
  }
}

// Asks the descriptor itself, so seeks and writes are both reflected; the answer is 0 when lseek
// fails.
uint64_t Mp4Writer::Position() const {
  const off_t position = lseek(handle_->Fd(), 0, SEEK_CUR);
  return position < 0 ? 0 : uint64_t(position);
}

void Mp4Writer::SeekTo(uint64_t position) {
  // A failed seek is recorded on the handle, so CompleteFile answers false even if the writes that
  // follow succeed.
  if (lseek(handle_->Fd(), off_t(position), SEEK_SET) < 0)
    handle_->SetError();
}

void Mp4Writer::Write(const void* bytes, uint64_t size) {
  // A failed write sets the output's lasting error, which WritePacket and Finish answer.
  (void)handle_->Write(bytes, size);
}
