/*
 * Turns encoded video and sound packets into a transport stream and, for HD output, the clip
 * information beside it. `WriteStreamPacket` rebases times onto a 90 kHz clock, sends tables and
 * PCR packets when due, then wraps the data as a PES packet and cuts it into transport packets. HD
 * sound that is not yet due waits in `soundQueue_` until video passes it or `Finish` drains it.
 * Each transport packet advances `arrivalClock_` and `sourcePackets_`, on which PCR values, entry
 * points and padding depend. `Begin` must come before the first packet. Private steps expect the
 * caller to hold the non-recursive `lock_`.
 */
#include "export/m2ts/m2ts_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "export/mp4/h264_nal_units.h"
#include "export/mp4/mp4_box_buffer.h"
#include "export/output/output_file_handle.h"

namespace {

constexpr int64_t kTicksPerSecond = 90000;
constexpr int64_t kHdClockStart = 54000000;
// Both starts exceed the half-second PCR lead, which keeps the first clock reading positive for a
// stream starting at time 0: 63000 * 300 - 13500000 = 5400000.
constexpr int64_t kStandardClockStart = 63000;
constexpr int64_t kClockTicksPerTick = 300;  // 27 MHz per 90 kHz
constexpr int64_t kPcrLead = 13500000;       // half a second at 27 MHz
constexpr int64_t kPcrStepTicks = 8100;      // a PCR every 0.09 s
// 27 MHz ticks between source packets at the highest rate a Blu-ray transport stream may have.
constexpr uint64_t kFastestArrivalTicks = 846;
constexpr uint64_t kSourcePacketBits = 192 * 8;
constexpr uint64_t kClockTicksPerSecond = 27000000;
// The stream's bytes grow beyond the codecs' rates by the packet and PES headers and the tables;
// the arrival clock runs this much faster than the codecs' sum so that peaks keep their lead.
constexpr double kArrivalRateHeadroom = 1.5;
constexpr uint64_t kLpcmRateHz = 96000;  // the rate the tables declare
constexpr uint64_t kLpcmSampleBits = 24;
constexpr uint64_t kLpcmChannels = 2;
constexpr uint64_t kAc3Kbps = 192;
constexpr uint64_t kSourcePacketsPerUnit = 32;
constexpr uint8_t kVideoStreamId = 0xE0;
constexpr uint8_t kPrivateStream1 = 0xBD;
constexpr uint64_t kPesHeadBytes = 9;
constexpr uint64_t kLargestPesLength = 0xFFFF;
constexpr uint64_t kUnboundedVideoPes = 65536;
constexpr uint8_t kPesMarkerBits = 0x84;  // '10', data aligned
constexpr uint8_t kPtsOnly = 0x80;
constexpr uint8_t kPtsAndDts = 0xC0;
constexpr uint8_t kPtsOnlyPrefix = 0x21;
constexpr uint8_t kPtsPrefix = 0x31;
constexpr uint8_t kDtsPrefix = 0x11;
constexpr int64_t kNoTime = -1;

constexpr uint8_t kStreamTypeH264 = 0x1B;
constexpr uint8_t kStreamTypeBlurayLpcm = 0x80;
constexpr uint8_t kStreamTypeAc3 = 0x81;
constexpr uint8_t kStreamTypeMpeg2Video = 0x02;
constexpr uint8_t kHdProgramDescriptors[] = {0x05, 0x04, 'H',  'D',  'M',  'V',
                                             0x88, 0x04, 0x0F, 0xFF, 0xFC, 0xFC};

// Clip information.
constexpr uint32_t kSequenceInfoStart = 220;
constexpr uint32_t kProgramInfoStart = 246;
constexpr uint32_t kCpiStart = 308;
// The sections before the entry tables have fixed sizes, so each offset is the previous one plus a
// 4-byte length and its body: 40+4+176=220, 220+4+22=246, 246+4+58=308, 308+4+20=332. Adding a
// field in `BuildClipInformation` means updating these as well as the section's length.
constexpr uint32_t kClipMarkBase = 332;
constexpr int64_t kPresentationEndLead = 22500;  // half a second at 45 kHz
constexpr uint8_t kLpcmStereo96k = 0x34;
// The aspect code of 16:9 pictures, which every Blu-ray frame size has.
constexpr uint8_t kAspectCode16By9 = 3;

// Spreads the low 33 bits of a time over five bytes as 3, 8, 7, 8 and 7 bits, with a marker bit of
// 1 ending the first, third and fifth. Time 63000 with prefix 0x21 becomes 21 00 03 EC 31.
void PutTimeStamp(uint8_t prefix, int64_t time, std::vector<uint8_t>* out) {
  const uint64_t t = uint64_t(time) & 0x1FFFFFFFFull;
  out->push_back(uint8_t((prefix & 0xF1) | ((t >> 29) & 0x0E)));
  out->push_back(uint8_t(t >> 22));
  out->push_back(uint8_t(((t >> 14) & 0xFE) | 1));
  out->push_back(uint8_t(t >> 7));
  out->push_back(uint8_t(((t << 1) & 0xFE) | 1));
}

// Frame rate code and video format of the clip information's coding info.
uint8_t VideoFormatByte(double framesPerSecond) {
  // Rates match within 0.01, and one that matches none of the three keeps code 0. For example 25
  // gives 0x43 and 23.976 gives 0x61.
  uint8_t rateCode = 0;
  if (std::fabs(framesPerSecond - 24000.0 / 1001) < 0.01)
    rateCode = 1;
  else if (std::fabs(framesPerSecond - 25) < 0.01)
    rateCode = 3;
  else if (std::fabs(framesPerSecond - 30000.0 / 1001) < 0.01)
    rateCode = 4;
  const uint8_t format = framesPerSecond >= 25 ? 4 : 6;
  return uint8_t((format << 4) | rateCode);
}

// 27 MHz ticks between source packets at the rate of the stream `settings` describe: its
// video's bit rate and its sound's, with headroom; the fastest rate when the video has none.
uint64_t ArrivalTicksPerPacket(const ExportSettings& settings, bool hd) {
  const uint64_t videoBits = uint64_t(settings.blurayRate.bitRateKbps) * 1000;
  if (videoBits == 0)
    return kFastestArrivalTicks;
  const uint64_t soundBits = hd ? kLpcmSampleBits * kLpcmChannels * kLpcmRateHz : kAc3Kbps * 1000;
  // At 20000 kbps HD video this is (20000000 + 4608000) * 1.5 = 36912000 bits per second, so a
  // 1536-bit source packet takes 1123 ticks.
  const double bitsPerSecond = double(videoBits + soundBits) * kArrivalRateHeadroom;
  const auto ticks =
      uint64_t(double(kSourcePacketBits) * double(kClockTicksPerSecond) / bitsPerSecond);
  // Fewer ticks mean a faster stream, so the larger value caps the rate.
  return std::max(ticks, kFastestArrivalTicks);
}

}  // namespace

M2tsWriter::M2tsWriter(OutputFileHandle* handle, const ExportSettings& settings)
    : ContainerWriter(handle),
      settings_(settings),
      hd_(settings.blurayHd != 0),
      clockStart_(hd_ ? kHdClockStart : kStandardClockStart),
      arrivalStep_(ArrivalTicksPerPacket(settings, hd_)),
      pat_(hd_),
      pmt_(hd_),
      sit_(hd_) {
  // Starting every mark at the stream's origin makes a first packet at time 0 bring a PCR packet
  // at once.
  lastWrittenTime_ = clockStart_ + startOffset_;
  lastTablesTime_ = lastWrittenTime_;
  nextPcrTime_ = lastWrittenTime_;
  largestPts_ = lastWrittenTime_;
}

// `Finish` runs its work once, so this is harmless after an explicit call. The result is dropped
// here; callers that need it must call `Finish` themselves, and the handle must outlive the
// writer.
M2tsWriter::~M2tsWriter() {
  (void)Finish();
}

std::string M2tsWriter::ClipInformationPath(const char* streamPath) {
  std::string path = streamPath;
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a directory name and must stay.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    path.erase(dot);
  return path + ".clpi";
}

void M2tsWriter::SetVideoFrameRate(double framesPerSecond) {
  std::lock_guard<std::mutex> hold(lock_);
  frameRate_ = framesPerSecond;
}

// Only prepares the three tables; they reach the file with the first packet that is written rather
// than queued.
bool M2tsWriter::Begin() {
  std::lock_guard<std::mutex> hold(lock_);
  pat_.InitPat();
  if (hd_) {
    pmt_.AddPmtStream(kStreamTypeH264, kVideoPid, {0x28, 0x04, 0x64, 0x00, 0x29, 0xBF});
    pmt_.AddPmtStream(kStreamTypeBlurayLpcm, kSoundPid,
                      {0x05, 0x08, 'H', 'D', 'M', 'V', 0x00, 0x80, 0x34, 0xC0});
    pmt_.InitPmt(kHdProgramDescriptors, sizeof kHdProgramDescriptors, kPcrPid);
  } else {
    pmt_.AddPmtStream(kStreamTypeAc3, kSoundPid, {});
    pmt_.AddPmtStream(kStreamTypeMpeg2Video, kVideoPid, {});
    pmt_.InitPmt(nullptr, 0, kPcrPid);
  }
  sit_.InitSit();
  return true;
}

// Until this is called `nalLengthSize_` stays 0, and video bytes go into the stream unchanged.
void M2tsWriter::SetVideoCodecData(const uint8_t* bytes, uint64_t length) {
  std::lock_guard<std::mutex> hold(lock_);
  H264::BuildConfig(H264::kConfigKindH264, bytes, length, &parameterSets_, &nalLengthSize_);
}

void M2tsWriter::SetAudioCodecData(const uint8_t* bytes, uint64_t length) {
  std::lock_guard<std::mutex> hold(lock_);
  audioCodecData_.assign(bytes, bytes + length);
}

// Rounds to the nearest tick, halves away from zero, in 128 bits so that the product cannot
// overflow for long streams. One frame of 1001/24000 is 3753.75 ticks and gives 3754, and its
// negative gives -3754.
int64_t M2tsWriter::ToTicks(int64_t time, int32_t num, int32_t den) const {
  const __int128 product = __int128(time) * num * kTicksPerSecond;
  const __int128 half = den / 2;
  return int64_t(product >= 0 ? (product + half) / den : -((-product + half) / den));
}

bool M2tsWriter::WriteStreamPacket(const EncodedPacket& packet, int32_t streamIndex) {
  std::lock_guard<std::mutex> hold(lock_);
  if (finished_)
    return false;
  if (streamIndex != kVideoStream && streamIndex != kSoundStream)
    return true;
  if (packet.size == 0 || packet.timeBaseNum <= 0 || packet.timeBaseDen <= 0)
    return false;
  const bool video = streamIndex == kVideoStream;
  int64_t pts = packet.presentationTime;
  int64_t dts = packet.decodingTime;
  // One missing time is taken from the other; a packet with neither cannot be placed and fails.
  if (pts == kNoPacketTime)
    pts = dts;
  if (pts == kNoPacketTime)
    return false;
  if (dts == kNoPacketTime)
    dts = pts;
  pts = ToTicks(pts, packet.timeBaseNum, packet.timeBaseDen) + clockStart_ + startOffset_;
  dts = ToTicks(dts, packet.timeBaseNum, packet.timeBaseDen) + clockStart_ + startOffset_;
  // Done before sound is queued, so that the end time in the clip information covers queued
  // packets too.
  if (pts > largestPts_)
    largestPts_ = pts;
  if (!firstPacketSeen_) {
    firstPacketSeen_ = true;
    nextPcrTime_ = pts;
    arrivalClock_ = uint64_t(pts * kClockTicksPerTick - kPcrLead);
  }
  // Sound at or after the last written time waits so that it can be interleaved with video still
  // to come; earlier sound is already late and goes out directly. `MakePes` copies the bytes, so
  // the caller's buffer is not needed afterwards.
  if (hd_ && !video && pts >= lastWrittenTime_) {
    QueuedPes queued{pts, {}};
    MakePes(kPrivateStream1, packet.data, packet.size, pts, kNoTime, &queued.bytes);
    soundQueue_.push_back(std::move(queued));
    return true;
  }
  if (!tablesWritten_ || dts >= lastTablesTime_ + kTableRepeatTicks)
    WriteTables(dts);
  if (lastWrittenTime_ >= nextPcrTime_)
    WritePcrPacket();
  if (hd_ && video) {
    // Due sound goes out first because an entry point must hold the number of the source packet
    // that starts the key frame. Recording it earlier would point at sound or PCR packets.
    WriteQueuedSound(dts);
    if (packet.flags & kPacketKeyFrame)
      entryPoints_.push_back({pts, uint32_t(sourcePackets_)});
  }
  const uint8_t* data = packet.data;
  uint64_t size = packet.size;
  // Length prefixes become start codes here, with the parameter sets passed along for key frames.
  // `data` then points into `annexB_`, which must stay untouched until `MakePes` has copied it.
  if (video && nalLengthSize_ > 0) {
    annexB_.clear();
    if (!H264::WalkLengthPrefixedNals(data, size, nalLengthSize_, parameterSets_,
                                      (packet.flags & kPacketKeyFrame) != 0, &annexB_)) {
      return false;
    }
    data = annexB_.data();
    size = annexB_.size();
  }
  MakePes(video ? kVideoStreamId : kPrivateStream1, data, size, pts,
          video && dts != pts ? dts : kNoTime, &pes_);
  WritePes(pes_, video ? kVideoPid : kSoundPid, video ? &videoCounter_ : &soundCounter_);
  lastWrittenTime_ = video ? dts : pts;
  return true;
}

void M2tsWriter::WriteTables(int64_t decodingTime) {
  pat_.SetContinuityCounter(psiCounter_);
  pmt_.SetContinuityCounter(psiCounter_);
  sit_.SetContinuityCounter(uint8_t(psiCounter_ + 1));
  WriteTsPacket(&pat_);
  WriteTsPacket(&pmt_);
  WriteTsPacket(&sit_);
  // Each table sends one packet per round, so one step modulo 16 serves all three.
  psiCounter_ = uint8_t((psiCounter_ + 1) & 0x0F);
  lastTablesTime_ = decodingTime;
  tablesWritten_ = true;
}

void M2tsWriter::WritePcrPacket() {
  // The clock reads half a second before the stream's time at this point, unless the bytes before
  // it took longer to arrive: then it reads their arrival, so that it never runs back.
  const uint64_t due = uint64_t(nextPcrTime_ * kClockTicksPerTick - kPcrLead);
  arrivalClock_ = std::max(arrivalClock_, due);
  TsPacket packet(hd_);
  // The PCR value and the packet's own arrival stamp are the same reading, since `WriteTsPacket`
  // stamps before it advances the clock.
  packet.InitPcr(kPcrPid, arrivalClock_);
  WriteTsPacket(&packet);
  // Stepping from the due time, not the current one, keeps PCRs on a fixed 0.09 s grid.
  nextPcrTime_ += kPcrStepTicks;
}

// Relies on the queue being in time order, as only the front is tested. Sound at exactly `before`
// stays queued.
void M2tsWriter::WriteQueuedSound(int64_t before) {
  while (!soundQueue_.empty() &&
         (before == kNoTime || soundQueue_.front().presentationTime < before)) {
    const QueuedPes& queued = soundQueue_.front();
    if (queued.presentationTime >= nextPcrTime_)
      WritePcrPacket();
    WritePes(queued.bytes, kSoundPid, &soundCounter_);
    lastWrittenTime_ = queued.presentationTime;
    soundQueue_.pop_front();
  }
}

void M2tsWriter::MakePes(uint8_t streamId,
                         const uint8_t* data,
                         uint64_t size,
                         int64_t presentationTime,
                         int64_t decodingTime,
                         std::vector<uint8_t>* out) const {
  const bool withDts = decodingTime != kNoTime;
  const uint64_t headerData = withDts ? 10 : 5;
  const uint64_t total = kPesHeadBytes + headerData + size;
  // The length field counts what follows its own end, hence the 6 bytes off: 1000 data bytes with
  // a PTS make 14 + 1000 - 6 = 1008. Zero means unbounded and is used for video from 65536 total
  // bytes, or when the value exceeds 16 bits.
  uint64_t length = total - 6;
  if ((streamId == kVideoStreamId && total >= kUnboundedVideoPes) || length > kLargestPesLength)
    length = 0;
  out->assign({0, 0, 1, streamId, uint8_t(length >> 8), uint8_t(length), kPesMarkerBits,
               withDts ? kPtsAndDts : kPtsOnly, uint8_t(headerData)});
  PutTimeStamp(withDts ? kPtsPrefix : kPtsOnlyPrefix, presentationTime, out);
  if (withDts)
    PutTimeStamp(kDtsPrefix, decodingTime, out);
  out->insert(out->end(), data, data + size);
}

void M2tsWriter::WritePes(const std::vector<uint8_t>& pes,
                          uint16_t pid,
                          uint8_t* continuityCounter) {
  std::vector<uint8_t> out;
  // Sized for 192-byte packets in both forms, so the plain form merely reserves a little too much.
  out.reserve((pes.size() / TsPacket::kPayloadRoom + 1) * TsPacket::kSourcePacketBytes);
  for (size_t at = 0; at < pes.size();) {
    TsPacket packet(hd_);
    packet.SetPayloadUnitStart(at == 0);
    // The return value is the number of bytes taken, which moves the loop on. The unit start flag
    // must be set before `at` changes.
    at += packet.SetPayload(pes.data() + at, uint32_t(pes.size() - at), pid, *continuityCounter);
    *continuityCounter = uint8_t((*continuityCounter + 1) & 0x0F);
    StampArrival(&packet);
    uint8_t bytes[TsPacket::kSourcePacketBytes];
    const uint32_t length = packet.Write(bytes);
    out.insert(out.end(), bytes, bytes + length);
    ++sourcePackets_;
  }
  (void)handle_->Write(out.data(), out.size());
}

void M2tsWriter::StampArrival(TsPacket* packet) {
  // The cast keeps the low 32 bits, while `arrivalClock_` itself keeps counting in 64 so that PCRs
  // can use the full value.
  packet->SetArrivalTime(uint32_t(arrivalClock_));
  arrivalClock_ += arrivalStep_;
}

void M2tsWriter::WriteTsPacket(TsPacket* packet) {
  StampArrival(packet);
  uint8_t bytes[TsPacket::kSourcePacketBytes];
  const uint32_t length = packet->Write(bytes);
  (void)handle_->Write(bytes, length);
  ++sourcePackets_;
}

bool M2tsWriter::Finish() {
  std::lock_guard<std::mutex> hold(lock_);
  if (finished_)
    return finishResult_;
  finished_ = true;
  if (hd_) {
    // The sound encoder is drained after the video one: its tail is still queued here.
    WriteQueuedSound(kNoTime);
    // Padding comes after the last sound and before the clip information, which reports the final
    // packet count. With 100 packets written, 28 null packets bring the file to 128.
    while (sourcePackets_ % kSourcePacketsPerUnit != 0) {
      TsPacket null(true);
      null.InitNull();
      WriteTsPacket(&null);
    }
    if (!handle_->HasError())
      WriteClipInformation();
  }
  finishResult_ = !handle_->HasError();
  return finishResult_;
}

void M2tsWriter::WriteClipInformation() {
  if (handle_->Path()[0] == '\0')
    return;
  Mp4BoxBuffer clip;
  BuildClipInformation(&clip);
  // Clip information that cannot be written is left out; the stream plays without it.
  (void)handle_->WriteCompanion(ClipInformationPath(handle_->Path()).c_str(), clip.Data(),
                                clip.Size());
}

void M2tsWriter::BuildClipInformation(Mp4BoxBuffer* out) const {
  // Entry points: the key frames after the first, each a fine entry under a coarse one that
  // holds the high bits of its time and source packet number.
  struct Coarse {
    uint32_t fineIndex;
    uint32_t ptsHigh;
    uint32_t sourcePacket;
  };
  std::vector<Coarse> coarse;
  std::vector<uint32_t> fine;
  // A lone key frame is kept, since skipping it would leave the map empty.
  const size_t first = entryPoints_.size() >= 2 ? 1 : 0;
  for (size_t i = first; i < entryPoints_.size(); ++i) {
    const uint64_t pts = uint64_t(entryPoints_[i].presentationTime);
    const uint32_t spn = entryPoints_[i].sourcePacket;
    const uint32_t ptsHigh = uint32_t(pts >> 19) & 0x3FFF;
    // A fine entry holds only 17 bits of the packet number and 11 of the time, so a new coarse
    // entry starts whenever the bits above them change.
    if (coarse.empty() || (spn >> 17) != (coarse.back().sourcePacket >> 17) ||
        ptsHigh != coarse.back().ptsHigh) {
      coarse.push_back({uint32_t(fine.size()), ptsHigh, spn});
    }
    // Time 54090000 gives coarse 103 (bits 19 and up) and fine 1196 (bits 9 to 19); bit 19 is in
    // both.
    fine.push_back((uint32_t((pts >> 9) & 0x7FF) << 17) | (spn & 0x1FFFF));
  }

  int64_t seconds =
      std::llround(double(lastWrittenTime_ - clockStart_ - startOffset_) / double(kTicksPerSecond));
  // A clip shorter than half a second is rated as if it lasted one.
  if (seconds < 1)
    seconds = 1;
  // Bytes per second: 100000 packets over 10 seconds give 1920000.
  const uint64_t recordingRate = sourcePackets_ * TsPacket::kSourcePacketBytes / uint64_t(seconds);

  out->PutBytes(reinterpret_cast<const uint8_t*>("HDMV0100"), 8);
  out->Put32(kSequenceInfoStart);
  out->Put32(kProgramInfoStart);
  out->Put32(kCpiStart);
  out->Put32(uint32_t(kClipMarkBase + 8 * coarse.size() + 4 * fine.size()));
  out->Put32(0);  // extension data
  out->PutZeros(12);

  // ClipInfo.
  out->Put32(176);
  out->Put16(0);
  out->Put8(1);  // stream type
  out->Put8(1);  // application type: movie
  out->Put32(0);
  out->Put32(uint32_t(recordingRate));
  out->Put32(uint32_t(sourcePackets_));
  out->PutZeros(128);
  out->Put16(0x1E);  // TS type info block
  out->Put8(0x80);
  out->PutBytes(reinterpret_cast<const uint8_t*>("HDMV"), 4);
  out->PutZeros(25);

  // SequenceInfo.
  out->Put32(22);
  out->Put8(0);
  out->Put8(1);  // ATC sequences
  out->Put32(0);
  out->Put8(1);  // STC sequences
  out->Put8(0);
  out->Put16(kPcrPid);
  out->Put32(0);
  // Clip times run at 45 kHz, half the stream's clock, so 54000000 becomes 27000000.
  out->Put32(uint32_t((clockStart_ + startOffset_) / 2));
  out->Put32(uint32_t(largestPts_ / 2 + kPresentationEndLead));

  // ProgramInfo.
  out->Put32(58);
  out->Put8(0);
  out->Put8(1);  // program sequences
  out->Put32(0);
  out->Put16(TsPacket::kPmtPid);
  out->Put8(2);  // streams
  out->Put8(0);
  out->Put16(kVideoPid);
  out->Put8(21);
  out->Put8(kStreamTypeH264);
  out->Put8(VideoFormatByte(frameRate_));
  out->Put8(uint8_t((kAspectCode16By9 << 4) | 0x20));
  out->PutZeros(18);
  out->Put16(kSoundPid);
  out->Put8(21);
  out->Put8(kStreamTypeBlurayLpcm);
  out->Put8(kLpcmStereo96k);
  out->PutBytes(reinterpret_cast<const uint8_t*>("eng"), 3);
  out->PutZeros(16);

  // CPI: the EP map of the video stream.
  out->Put32(uint32_t(8 * coarse.size() + 4 * fine.size() + 20));
  out->Put16(1);  // EP map
  out->Put16(1);  // one stream
  out->Put16(kVideoPid);
  // Packs 48 bits: 10 reserved, 4 of stream type, 16 of coarse count and 18 of fine count.
  const uint64_t counts = (uint64_t(1) << 34) | (uint64_t(coarse.size() & 0xFFFF) << 18) |
                          (fine.size() & 0x3FFFF);  // 10 reserved bits, EP stream type 1
  out->Put16(uint32_t(counts >> 32));
  out->Put32(uint32_t(counts));
  // Counted from the stream count field: 2 + 2 + 6 + 4 bytes lead to the map itself. The next
  // value is the fine table's offset from there, past its own 4 bytes and the 8-byte coarse
  // entries.
  out->Put32(14);
  out->Put32(uint32_t(8 * coarse.size() + 4));
  for (const Coarse& entry : coarse) {
    out->Put32((entry.fineIndex << 14) | entry.ptsHigh);
    out->Put32(entry.sourcePacket);
  }
  for (uint32_t entry : fine)
    out->Put32(entry);

  // ClipMark.
  out->Put32(0);
}
