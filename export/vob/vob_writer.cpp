/*
 * Interleaves coded video, sound and sub-picture packets into an MPEG program stream of 2048-byte
 * packs, going on in a further file when one is full. Packets enter through WriteStreamPacket;
 * video and sound collect in buffers until a pack can be filled, while a sub-picture goes out at
 * once. A unit of video begins with a navigation pack whose body is first written as zeros and
 * filled in place later, when the unit's size and times are known. The packing methods share the
 * stream clock scr_ and the pack number packCounter_. Complete flushes the buffers and fills in
 * the last navigation pack.
 */
#include "export/vob/vob_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/settings/settings_registry.h"
#include "export/encoders/ffmpeg_video_encoder_base.h"
#include "export/output/output_file_handle.h"

namespace {

constexpr uint64_t kPackHeaderBytes = 14;
constexpr uint64_t kPackPayload = VobWriter::kPackBytes - kPackHeaderBytes;  // 2034
constexpr int64_t kScrPerPack = 43885;  // 2048 bytes at 10.08 Mbit/s in 27 MHz ticks
constexpr int64_t kScrPerTick = 300;    // 27 MHz ticks per 90 kHz tick
// Bits of the video buffer times 90 kHz: the PTS offset is half the time it takes to fill.
constexpr double kBufferBitTicks = 165150720000.0;

// A PES length leaves out the six bytes up to and including itself: 2034 - 6 = 2028. Three flag
// bytes then leave 2025 for data, and a padding header of six leaves 2019.
constexpr uint64_t kVideoPesFull = 2028;     // PES length of a full video pack
constexpr int64_t kVideoPackData = 2025;     // data bytes of a full pack without time stamps
constexpr int64_t kVideoPaddedMax = 2019;    // data bytes a padded last pack can take
constexpr uint64_t kNavBodyWritten = 1563;   // from the system header to the sync block's end
constexpr int64_t kEndPtmBodyOffset = 1065;  // the DSI's VOB video end PTM, in the body
// The first sound pack has a header of 22 bytes, three more than later ones, hence 2034 - 22 =
// 2012 against 2034 - 19 = 2015.
constexpr int64_t kFirstSoundData = 2012;
constexpr int64_t kSoundData = 2015;
constexpr int64_t kSubPictureFirstData = 2016;
constexpr int64_t kSubPictureData = 2024;
constexpr int64_t kPaddingHeader = 6;

// Pack offsets of the navigation pack's fields, less the pack header: offsets in the body.
constexpr size_t Body(size_t packOffset) {
  return packOffset - kPackHeaderBytes;
}

constexpr uint8_t kSystemHeader[] = {0x00, 0x00, 0x01, 0xBB, 0x00, 0x12, 0x80, 0xC4,
                                     0xE1, 0x04, 0xE1, 0x7F, 0xB9, 0xE0, 0xE8, 0xB8,
                                     0xC0, 0x20, 0xBD, 0xE0, 0x3A, 0xBF, 0xE0, 0x02};
constexpr uint8_t kPciStart[] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xD4, 0x00};
constexpr uint8_t kDsiStart[] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xFA, 0x01};

void PutU16(uint8_t* at, uint32_t value) {
  at[0] = uint8_t(value >> 8);
  at[1] = uint8_t(value);
}

void PutU32(uint8_t* at, uint32_t value) {
  at[0] = uint8_t(value >> 24);
  at[1] = uint8_t(value >> 16);
  at[2] = uint8_t(value >> 8);
  at[3] = uint8_t(value);
}

// A 33-bit time stamp with its 4-bit prefix and marker bits.
void PutTimeStamp(uint8_t* at, uint8_t prefix, int64_t value) {
  const uint64_t t = uint64_t(value);
  // The 33 bits are cut into groups of 3, 15 and 15, with a marker bit after each. The first
  // marker is part of `prefix`, whose lowest bit must therefore be set.
  at[0] = uint8_t(prefix | ((t >> 29) & 0x0E));
  at[1] = uint8_t(t >> 22);
  at[2] = uint8_t((t >> 14) | 1);
  at[3] = uint8_t(t >> 7);
  at[4] = uint8_t((t << 1) | 1);
}

uint8_t Bcd(int64_t value) {
  const int64_t byte = value & 0xFF;
  return uint8_t(((byte / 10) % 16) << 4 | (byte % 10));
}

// A count of -1, which Complete sets, means that no unit follows. Otherwise the top bit marks a
// valid entry: a count of 99 gives 0x80000064.
uint32_t SearchEntry(int16_t vobuPackCount) {
  return vobuPackCount == -1 ? 0xBFFFFFFFu : 0x80000000u | uint32_t(vobuPackCount + 1);
}

}  // namespace

VobWriter::VobWriter(OutputFileHandle* handle, const ExportSettings& settings)
    : ContainerWriter(handle), settings_(settings) {
  // At 6000 kbit/s the buffer takes 27525 ticks to fill, so time stamps are moved 13762 ticks
  // later, about 153 ms.
  ptsOffset_ = int64_t(kBufferBitTicks / (double(settings_.dvdVideoBitRate) * 1000.0) * 0.5);
  // The pattern is a fixed array; ending it here keeps the formatter from running past it.
  settings_.dvdFileNamePattern[sizeof settings_.dvdFileNamePattern - 1] = '\0';
  (void)FormatVobFileName(settings_.dvdFileNamePattern, settings_.dvdTitle ? settings_.dvdTitle : 1,
                          fileNumber_, fileName_);
}

VobWriter::~VobWriter() {
  Complete();
}

int64_t VobWriter::To90k(int64_t time, int32_t num, int32_t den) {
  if (den == 0)
    return 0;
  // The product can exceed 64 bits, so it is formed in 128. Halves round away from zero. One frame
  // at 1001/30000 gives exactly 3003 ticks.
  const __int128 scaled = __int128(time) * num * 90000;
  const __int128 half = den / 2;
  const __int128 rounded = scaled >= 0 ? (scaled + half) / den : (scaled - half) / den;
  return int64_t(rounded);
}

void VobWriter::TimeCode(int64_t frame, bool ntsc, uint8_t out[4]) {
  int64_t hours = 0;
  int64_t minutes = 0;
  int64_t seconds = 0;
  int64_t frames = 0;
  if (ntsc) {
    hours = frame / 107892;
    minutes = int64_t(double(frame) / 1798.2) - 60 * hours;
    seconds = int64_t(double(frame) / 29.97) - 60 * minutes - 3600 * hours;
    frames = frame % 30;
  } else {
    // Frame 1530 at 25 fps is minute 1, second 1, frame 5, so the bytes are 00 01 01 45.
    hours = frame / 90000;
    minutes = frame / 1500 - 60 * hours;
    seconds = frame / 25 - 3600 * hours - 60 * minutes;
    frames = frame % 25;
  }
  out[0] = Bcd(hours);
  out[1] = Bcd(minutes);
  out[2] = Bcd(seconds);
  out[3] = uint8_t((ntsc ? 0xC0 : 0x40) | Bcd(frames));
}

void VobWriter::Write(const void* bytes, uint64_t size) {
  (void)handle_->Write(bytes, size);
}

void VobWriter::WriteZeros(uint64_t size) {
  static const uint8_t kZeros[kPackBytes] = {};
  while (size > 0) {
    const uint64_t chunk = std::min<uint64_t>(size, sizeof kZeros);
    Write(kZeros, chunk);
    size -= chunk;
  }
}

void VobWriter::WriteAt(int64_t position, const void* bytes, uint64_t size) {
  const int fd = handle_->Fd();
  // pwrite leaves the file position alone, so a field can be patched in the middle of the file
  // while packs go on being appended. A short write counts as an error.
  if (fd == -1 || pwrite(fd, bytes, size, position) != ssize_t(size))
    handle_->SetError();
}

int64_t VobWriter::Position() {
  const int fd = handle_->Fd();
  const off_t at = fd == -1 ? -1 : lseek(fd, 0, SEEK_CUR);
  if (at < 0)
    handle_->SetError();
  return at < 0 ? 0 : int64_t(at);
}

void VobWriter::WritePackHeader(int stuffing) {
  // The clock is stored as a 90 kHz part and a remainder of 0 to 299: 43885 becomes 146 and 85.
  const uint64_t base = uint64_t(scr_ / kScrPerTick);
  const uint64_t extension = uint64_t(scr_ % kScrPerTick);
  uint8_t header[kPackHeaderBytes + 7];
  header[0] = 0x00;
  header[1] = 0x00;
  header[2] = 0x01;
  header[3] = 0xBA;
  header[4] = uint8_t(0x44 | ((base >> 27) & 0x38) | ((base >> 28) & 0x03));
  header[5] = uint8_t(base >> 20);
  header[6] = uint8_t(((base >> 12) & 0xF8) | 0x04 | ((base >> 13) & 0x03));
  header[7] = uint8_t(base >> 5);
  header[8] = uint8_t(((base << 3) & 0xF8) | 0x04 | ((extension >> 7) & 0x03));
  header[9] = uint8_t((extension << 1) | 1);
  header[10] = 0x01;
  header[11] = 0x89;
  header[12] = 0xC3;
  // The stuffing count has three bits, so it may be at most 7. Callers take the stuffing out of
  // the pack's payload, or the pack would outgrow 2048 bytes.
  header[13] = uint8_t(0xF8 | stuffing);
  memset(header + kPackHeaderBytes, 0xFF, size_t(stuffing));
  Write(header, kPackHeaderBytes + uint64_t(stuffing));
  // The clock moves on with the header, so code that needs this pack's own time reads scr_ before
  // the call or subtracts kScrPerPack after it.
  scr_ += kScrPerPack;
}

void VobWriter::WritePadding(uint64_t bytes) {
  if (bytes == 0)
    return;
  uint8_t padding[kPackBytes];
  padding[0] = 0x00;
  padding[1] = 0x00;
  padding[2] = 0x01;
  padding[3] = 0xBE;
  // `bytes` includes the six header bytes; a value from 1 to 5 would wrap around here, so callers
  // turn such small gaps into stuffing or zero bytes.
  PutU16(padding + 4, uint32_t(bytes - kPaddingHeader));
  memset(padding + kPaddingHeader, 0xFF, bytes - kPaddingHeader);
  Write(padding, bytes);
}

void VobWriter::WritePesStart(uint8_t streamId, uint64_t length) {
  const uint8_t start[6] = {0x00, 0x00, 0x01, streamId, uint8_t(length >> 8), uint8_t(length)};
  Write(start, sizeof start);
}

int64_t VobWriter::LargestPts90() const {
  return largestPts_ == INT64_MIN ? 0 : To90k(largestPts_, videoTbNum_, videoTbDen_);
}

bool VobWriter::WriteStreamPacket(const EncodedPacket& packet, int32_t streamIndex) {
  if (!packet.data || packet.size == 0)
    return false;
  // The stream has to begin with a navigation pack, whichever stream delivers the first packet.
  if (firstNavPackPending_)
    LayFirstNavPack(packet);
  switch (streamIndex) {
    case kVobVideoStream:
      WriteVideo(packet);
      // Set after packing, so that NoteReferenceFrameEnd still sees the flags of the frame before,
      // whose last bytes are in the buffer.
      previousVideoFlags_ = packet.flags;
      break;
    case kVobSoundStream:
      WriteSound(packet);
      break;
    case kVobSubPictureStream:
      WriteSubPicture(packet);
      break;
    default:
      break;
  }
  return true;
}

void VobWriter::LayFirstNavPack(const EncodedPacket& packet) {
  firstNavPackPending_ = false;
  navScr_ = scr_;
  WritePackHeader();
  bodyPlace_ = Position();
  memset(body_, 0, sizeof body_);
  WriteZeros(kPackPayload);
  // This may be the time of a sound or sub-picture packet; WriteVideo replaces it when the first
  // key frame arrives.
  vobuStartPts90_ = To90k(packet.presentationTime, packet.timeBaseNum, packet.timeBaseDen);
  ++vobuPackCount_;
}

// Fills in the navigation pack reserved at the start of the unit that is ending. body_ may already
// hold the address of the unit's first sound pack, so it is completed here and cleared only
// afterwards.
void VobWriter::WriteNavPack(int32_t timeBaseNum, int32_t timeBaseDen) {
  uint8_t* body = body_;
  memcpy(body, kSystemHeader, sizeof kSystemHeader);
  memcpy(body + Body(38), kPciStart, sizeof kPciStart);
  PutU32(body + Body(45), navBlock_);
  PutU32(body + Body(57), uint32_t(vobuStartPts90_ + ptsOffset_));
  // WriteVideo has already counted the key frame that starts the next unit, so the largest time is
  // also the end of this one.
  PutU32(body + Body(61), uint32_t(LargestPts90() + ptsOffset_));
  uint8_t timeCode[4];
  TimeCode(timeCodeFrame_, timeBaseNum == 1001, timeCode);
  (void)timeBaseDen;
  memcpy(body + Body(69), timeCode, 4);

  memcpy(body + Body(1024), kDsiStart, sizeof kDsiStart);
  PutU32(body + Body(1031), uint32_t(navScr_ / kScrPerTick));
  PutU32(body + Body(1035), navBlock_);
  // Provisional while video of this unit is still buffered; OpenVobu corrects it once the last
  // pack is out.
  PutU32(body + Body(1039), packCounter_ - navBlock_);
  for (int i = 0; i < 3; ++i)
    PutU32(body + Body(1043) + 4 * size_t(i), referenceEnds_[i]);
  PutU16(body + Body(1055), settings_.dvdVobId);
  body[Body(1058)] = 1;
  memcpy(body + Body(1059), timeCode, 4);
  PutU32(body + Body(1075), uint32_t(2 * ptsOffset_));
  // Marks the whole table as empty first; the known entries written below would be lost if the
  // loop came after them.
  for (size_t at = Body(1265); at < Body(1433); at += 4)
    PutU32(body + at, 0x3FFFFFFF);
  const uint32_t next = SearchEntry(vobuPackCount_);
  PutU32(body + Body(1265), next);
  PutU32(body + Body(1341), next);
  PutU32(body + Body(1345), next);
  PutU32(body + Body(1429), 0x80000000u | previousVobuValue_);
  // Kept for the next navigation pack, which points back over this unit.
  previousVobuValue_ = uint32_t(vobuPackCount_ + 1);

  // The end time of the whole file is not known yet, so its place is noted for PatchEndTimes. This
  // comes before SplitWhenFull, which may patch the places and drop them.
  endTimePlaces_.push_back(bodyPlace_ + kEndPtmBodyOffset);
  WriteAt(bodyPlace_, body, kNavBodyWritten);
  navPackFilled_ = true;
  SplitWhenFull();
  memset(body_, 0, sizeof body_);
}

void VobWriter::PatchEndTimes() {
  uint8_t endTime[4];
  PutU32(endTime, uint32_t(LargestPts90() + ptsOffset_));
  for (; firstUnpatched_ < endTimePlaces_.size(); ++firstUnpatched_)
    WriteAt(endTimePlaces_[firstUnpatched_], endTime, sizeof endTime);
}

void VobWriter::SplitWhenFull() {
  struct stat status;
  const int fd = handle_->Fd();
  if (fd == -1 || fstat(fd, &status) != 0 || uint64_t(status.st_size) < splitBytes_)
    return;
  // Has to come before the next part is opened, because the noted positions belong to the file
  // that is still open.
  PatchEndTimes();
  if (completed_)
    return;  // the last navigation pack: no further file
  ++fileNumber_;
  char name[kVobFileNameSize];
  char path[PATH_MAX];
  char folder[PATH_MAX] = {};  // the first file's folder whole: a cut one would be another
  const bool named = FormatVobFileName(
      settings_.dvdFileNamePattern, settings_.dvdTitle ? settings_.dvdTitle : 1, fileNumber_, name);
  memcpy(fileName_, name, sizeof name);
  (void)SettingsRegistry::GetUserString("Settings", "VOBFolder", "", folder);
  if (!folder[0]) {
    // Beside the first file.
    const char* first = handle_->TempPath();
    // "/tmp/a.vob" gives "/tmp" and a bare name gives ".". "/a.vob" gives an empty folder, which
    // the separator below turns back into the root.
    const char* slash = strrchr(first, '/');
    snprintf(folder, sizeof folder, "%.*s", slash ? int(slash - first) : 1, slash ? first : ".");
  }
  const size_t length = strlen(folder);
  const char* separator = length > 0 && folder[length - 1] == '/' ? "" : "/";
  // The checks run in this order so that no file is opened under an empty name or a path that was
  // cut short.
  if (!named ||
      snprintf(path, sizeof path, "%s%s%s", folder, separator, name) >= int(sizeof path) ||
      !handle_->OpenNextPart(path)) {
    handle_->SetError();
    return;
  }
  // The positions of the ended file's packs mean nothing in the new one.
  endAddressPatchable_ = false;
  endTimePlaces_.clear();
  firstUnpatched_ = 0;
}

void VobWriter::WriteVideo(const EncodedPacket& packet) {
  const int64_t pts = packet.presentationTime;
  const int64_t dts = packet.decodingTime == kNoPacketTime ? pts : packet.decodingTime;
  if (packet.flags != 0)
    largestPts_ = largestPts_ == INT64_MIN ? pts : std::max(largestPts_, pts);
  videoTbNum_ = packet.timeBaseNum;
  videoTbDen_ = packet.timeBaseDen;

  const int64_t dts90 = To90k(dts, packet.timeBaseNum, packet.timeBaseDen);
  const int64_t unit90 = To90k(1, packet.timeBaseNum, packet.timeBaseDen);
  // Moves the clock forward to the frame's decoding time, but by one time-base unit at most per
  // packet, and not back when the packs already written have taken it further. At 25 fps that step
  // is 3600 * 300 = 1080000.
  scr_ = std::min(std::max(scr_, dts90 * kScrPerTick), scr_ + unit90 * kScrPerTick);

  if ((packet.flags & (kVideoPacketP | kVideoPacketB)) == 0 && (packet.flags & kPacketKeyFrame)) {
    // Until a pack with time stamps is out, there is no finished unit to describe, and the first
    // navigation pack stays reserved.
    if (timeStampedPesWritten_) {
      WriteNavPack(packet.timeBaseNum, packet.timeBaseDen);
      vobuPackCount_ = 0;
      timeCodeFrame_ = frameCounter_;
    } else {
      vobuStartPts90_ = To90k(pts, packet.timeBaseNum, packet.timeBaseDen);
    }
  }
  ++frameCounter_;
  PackVideo(packet);
}

void VobWriter::PatchVobuEndAddress(uint32_t lastPack) {
  // A unit that began in a file already closed by a split is out of reach.
  if (!endAddressPatchable_)
    return;
  uint8_t address[4];
  PutU32(address, lastPack - navBlock_);
  WriteAt(bodyPlace_ + int64_t(Body(1039)), address, sizeof address);
}

// Starts a unit in the middle of PackVideo. The pack header its caller has just written becomes
// that of the new navigation pack, so a second header is written at the end for the video. The old
// unit's address is patched first, while navBlock_ and bodyPlace_ still refer to it.
void VobWriter::OpenVobu(const EncodedPacket& packet) {
  // The pack header just written opens the new unit: the ended unit's last pack is the one before.
  PatchVobuEndAddress(packCounter_ - 1);
  endAddressPatchable_ = true;
  memset(body_, 0, sizeof body_);
  memset(referenceEnds_, 0, sizeof referenceEnds_);
  vobuStartPts90_ = To90k(packet.presentationTime, packet.timeBaseNum, packet.timeBaseDen);
  bodyPlace_ = Position();
  WriteZeros(kPackPayload);
  navBlock_ = packCounter_;
  ++packCounter_;
  navScr_ = scr_ - kScrPerPack;
  WritePackHeader();
}

void VobWriter::NoteReferenceFrameEnd() {
  // The addresses of the first three key or P frames are kept, with 0 for a free slot; once the
  // third is taken, later frames are ignored.
  if ((previousVideoFlags_ & (kPacketKeyFrame | kVideoPacketP)) == 0 || referenceEnds_[2] != 0)
    return;
  const uint32_t address = packCounter_ - navBlock_;
  if (referenceEnds_[0] == 0)
    referenceEnds_[0] = address;
  else if (referenceEnds_[1] != 0)
    referenceEnds_[2] = address;
  else
    referenceEnds_[1] = address;
}

void VobWriter::WriteVideoTimeStamps(const EncodedPacket& packet, bool first) {
  const int64_t pts = packet.presentationTime;
  const int64_t dts = packet.decodingTime == kNoPacketTime ? pts : packet.decodingTime;
  uint8_t header[22];
  header[0] = 0x00;
  header[1] = 0x00;
  header[2] = 0x01;
  header[3] = 0xE0;
  PutU16(header + 4, kVideoPesFull);
  header[6] = first ? 0x81 : 0x80;
  header[7] = first ? 0xC1 : 0xC0;
  // Counts the header bytes after this one: 22 - 9 = 13 with the extension, 20 - 9 = 11 without.
  header[8] = first ? 13 : 11;
  PutTimeStamp(header + 9, 0x31, To90k(pts, packet.timeBaseNum, packet.timeBaseDen) + ptsOffset_);
  PutTimeStamp(header + 14, 0x11, To90k(dts, packet.timeBaseNum, packet.timeBaseDen) + ptsOffset_);
  if (first) {
    header[19] = 0x1E;
    header[20] = 0x60;
    header[21] = 0xE8;
  } else {
    header[19] = 0x0E;
  }
  Write(header, first ? 22 : 20);
}

void VobWriter::WriteVideoPesStart(uint64_t length) {
  WritePesStart(0xE0, length);
  const uint8_t flags[3] = {0x81, 0x00, 0x00};
  Write(flags, sizeof flags);
}

// Empties the buffer into one pack whose header the caller has already written. The buffer must
// not hold more than 2025 bytes, or the fill size would go negative.
void VobWriter::CloseBufferedVideo() {
  if (videoPending_ > kVideoPaddedMax) {
    // Too few bytes would be left for a padding packet: zero bytes, which MPEG-2 video allows
    // before a start code, fill the pack.
    memset(videoBuffer_ + videoPending_, 0, size_t(kVideoPackData - videoPending_));
    WriteVideoPesStart(kVideoPesFull);
    Write(videoBuffer_, uint64_t(kVideoPackData));
  } else {
    WriteVideoPesStart(uint64_t(videoPending_ + 3));
    Write(videoBuffer_, uint64_t(videoPending_));
    // 1000 buffered bytes take 1009 with their header, and the padding packet the other 1025 of
    // 2034.
    WritePadding(uint64_t(kVideoPaddedMax - videoPending_ + kPaddingHeader));
  }
  videoPending_ = 0;
}

void VobWriter::PackVideo(const EncodedPacket& packet) {
  frameStart_ = true;
  const bool keyFrame = (packet.flags & kPacketKeyFrame) != 0;
  const uint8_t* next = packet.data;
  int64_t left = int64_t(packet.size);
  // At most 2027 bytes stay buffered for the next frame, slightly more than one pack's data, which
  // is why the last branch exists.
  while (left + videoPending_ >= int64_t(kVideoPesFull)) {
    ++vobuPackCount_;
    ++packCounter_;
    WritePackHeader();
    if (videoPending_ == 0) {
      // The start of a key frame has a longer header with time stamps, which leaves 2012 or 2014
      // bytes for data instead of 2025.
      int64_t headerBytes = 9;
      if (frameStart_ && keyFrame) {
        if (navPackFilled_)
          OpenVobu(packet);
        WriteVideoTimeStamps(packet, firstKeyFramePending_);
        headerBytes = firstKeyFramePending_ ? 22 : 20;
        firstKeyFramePending_ = false;
        timeStampedPesWritten_ = true;
      } else {
        WriteVideoPesStart(kVideoPesFull);
      }
      frameStart_ = false;
      const int64_t data = int64_t(kPackPayload) - headerBytes;
      Write(next, uint64_t(data));
      next += data;
      left -= data;
    } else if (videoPending_ < kVideoPackData && keyFrame) {
      // The tail of the earlier frame gets a pack of its own and nothing of the key frame is used,
      // so the next round finds the buffer empty and can begin a unit.
      CloseBufferedVideo();
    } else if (videoPending_ < kVideoPackData) {
      NoteReferenceFrameEnd();
      WriteVideoPesStart(kVideoPesFull);
      Write(videoBuffer_, uint64_t(videoPending_));
      const int64_t data = kVideoPackData - videoPending_;
      Write(next, uint64_t(data));
      next += data;
      left -= data;
      videoPending_ = 0;
      frameStart_ = false;
    } else {
      WriteVideoPesStart(kVideoPesFull);
      Write(videoBuffer_, uint64_t(kVideoPackData));
      videoPending_ -= kVideoPackData;
      memmove(videoBuffer_, videoBuffer_ + kVideoPackData, size_t(videoPending_));
    }
  }
  memcpy(videoBuffer_ + videoPending_, next, size_t(left));
  videoPending_ += left;
}

void VobWriter::WriteSound(const EncodedPacket& packet) {
  const uint8_t* next = packet.data;
  uint64_t left = packet.size;
  // The pack carries the time of the first packet to arrive since the last one; INT64_MIN means
  // none has.
  if (pendingSoundPts90_ == INT64_MIN)
    pendingSoundPts90_ = To90k(packet.presentationTime, packet.timeBaseNum, packet.timeBaseDen);
  ++soundFrames_;
  for (;;) {
    const uint64_t room = sizeof soundBuffer_ - uint64_t(soundPending_);
    const uint64_t chunk = std::min(left, room);
    memcpy(soundBuffer_ + soundPending_, next, chunk);
    soundPending_ += int64_t(chunk);
    next += chunk;
    left -= chunk;
    if (left == 0)
      break;
    // The packet does not fit: packs go out until it does.
    WriteSoundPack();
  }
  if (soundPending_ > (noSoundPackYet_ ? kFirstSoundData : kSoundData))
    WriteSoundPack();
}

void VobWriter::WriteSoundPack() {
  const int64_t data = noSoundPackYet_ ? kFirstSoundData : kSoundData;
  ++packCounter_;
  ++vobuPackCount_;
  WritePackHeader();
  uint8_t header[22] = {0x00, 0x00, 0x01, 0xBD, 0x07, 0xEC};
  const int64_t pts90 = (pendingSoundPts90_ == INT64_MIN ? 0 : pendingSoundPts90_) + ptsOffset_;
  size_t at = 6;
  if (noSoundPackYet_) {
    header[at++] = 0x80;
    header[at++] = 0x81;
    header[at++] = 9;
    PutTimeStamp(header + at, 0x21, pts90);
    at += 5;
    header[at++] = 0x1E;
    header[at++] = 0x60;
    header[at++] = 0x3A;
  } else {
    header[at++] = 0x81;
    header[at++] = 0x80;
    header[at++] = 6;
    PutTimeStamp(header + at, 0x21, pts90);
    at += 5;
  }
  header[at++] = 0xFF;
  header[at++] = 0x80;
  header[at++] = soundFrames_;
  // Bytes left from an earlier packet come before the first new one, and the position counts from
  // 1: after 300 such bytes it is 301.
  PutU16(header + at, uint32_t(noSoundPackYet_ ? 1 : soundCarryOver_ + 1));
  at += 2;
  Write(header, at);
  // Only the unit's first sound pack is noted; WriteNavPack writes the address out with the rest
  // of the body.
  if (body_[Body(1433)] == 0 && body_[Body(1434)] == 0)
    PutU16(body_ + Body(1433), packCounter_ - navBlock_);
  const int64_t written = std::min(data, soundPending_);
  Write(soundBuffer_, uint64_t(written));
  soundPending_ -= written;
  memmove(soundBuffer_, soundBuffer_ + written, size_t(soundPending_));
  soundCarryOver_ = soundPending_;
  soundFrames_ = 0;
  pendingSoundPts90_ = INT64_MIN;
  noSoundPackYet_ = false;
}

void VobWriter::WriteSubPicture(const EncodedPacket& packet) {
  // The sub-picture shows at its own time, which the video's times may not have reached yet.
  const int64_t pts90 =
      To90k(packet.presentationTime, packet.timeBaseNum, packet.timeBaseDen) + ptsOffset_;
  const uint8_t* next = packet.data;
  int64_t left = int64_t(packet.size);
  for (bool first = true; left > 0; first = false) {
    // 4100 bytes go out as 2016, 2024 and 60; the last pack then gets a padding packet of 1964
    // bytes.
    const int64_t capacity = first ? kSubPictureFirstData : kSubPictureData;
    const int64_t data = std::min(left, capacity);
    const int64_t gap = capacity - data;
    // A gap too small for a padding packet becomes the pack header's stuffing.
    WritePackHeader(gap > 0 && gap < kPaddingHeader ? int(gap) : 0);
    ++vobuPackCount_;
    ++packCounter_;
    if (first) {
      uint8_t header[18] = {0x00, 0x00, 0x01, 0xBD, 0, 0, 0x81, 0x81, 8};
      PutU16(header + 4, uint32_t(data + 12));
      PutTimeStamp(header + 9, 0x21, pts90);
      header[14] = 0x1E;
      header[15] = 0x60;
      header[16] = 0x3A;
      header[17] = 0x20;
      Write(header, sizeof header);
    } else {
      uint8_t header[10] = {0x00, 0x00, 0x01, 0xBD, 0, 0, 0x81, 0x00, 0x00, 0x20};
      PutU16(header + 4, uint32_t(data + 4));
      Write(header, sizeof header);
    }
    Write(next, uint64_t(data));
    next += data;
    left -= data;
    if (gap >= kPaddingHeader)
      WritePadding(uint64_t(gap));
  }
}

void VobWriter::WriteLastSoundPack() {
  const int64_t n = soundPending_;
  // Without a new packet the buffer holds just the tail of an earlier one. There is then no time
  // to write, and the shorter header leaves six more bytes for data.
  const bool withFrames = soundFrames_ > 0;
  const int64_t room = withFrames ? 2015 : 2021;  // data bytes the pack takes without padding
  // With a room of 2015, 2012 bytes leave a gap of 3, which becomes stuffing, while 2000 bytes
  // leave 15 for a padding packet.
  const int64_t stuffing = room - n < kPaddingHeader ? room - n : 0;
  WritePackHeader(int(stuffing));
  uint8_t header[19] = {0x00, 0x00, 0x01, 0xBD};
  size_t at = 4;
  if (withFrames) {
    PutU16(header + at, uint32_t(n + 13));
    at += 2;
    header[at++] = 0x81;
    header[at++] = 0x80;
    header[at++] = 6;
    PutTimeStamp(header + at, 0x21, pendingSoundPts90_ + ptsOffset_);
    at += 5;
    header[at++] = 0x00;
    header[at++] = 0x80;
    header[at++] = soundFrames_;
    PutU16(header + at, uint32_t(soundCarryOver_ + 1));
    at += 2;
  } else {
    PutU16(header + at, uint32_t(n + 7));
    at += 2;
    header[at++] = 0x81;
    header[at++] = 0x00;
    header[at++] = 0;
    header[at++] = 0x80;
    header[at++] = 0;
    header[at++] = 0;
    header[at++] = 0;
  }
  Write(header, at);
  Write(soundBuffer_, uint64_t(n));
  if (stuffing == 0)
    WritePadding(uint64_t(room - n));
  ++packCounter_;
  soundPending_ = 0;
}

void VobWriter::WriteLastVideoPacks() {
  static const uint8_t kSequenceEnd[4] = {0x00, 0x00, 0x01, 0xB7};
  memcpy(videoBuffer_ + videoPending_, kSequenceEnd, sizeof kSequenceEnd);
  videoPending_ += int64_t(sizeof kSequenceEnd);
  // The end code may be split over two packs: 2023 buffered bytes become 2027, of which 2025 fill
  // this pack and 2 go into the next.
  if (videoPending_ >= kVideoPackData) {
    ++packCounter_;
    WritePackHeader();
    WriteVideoPesStart(kVideoPesFull);
    Write(videoBuffer_, uint64_t(kVideoPackData));
    videoPending_ -= kVideoPackData;
    memmove(videoBuffer_, videoBuffer_ + kVideoPackData, size_t(videoPending_));
  }
  if (videoPending_ > 0) {
    ++packCounter_;
    WritePackHeader();
    CloseBufferedVideo();
  }
}

void VobWriter::Complete() {
  if (completed_)
    return;
  // Set before the flush: it makes the destructor's call do nothing after an explicit one, and
  // keeps SplitWhenFull from opening a file with nothing to follow.
  completed_ = true;
  if (firstNavPackPending_)
    return;  // nothing was written
  if (soundPending_ > 0)
    WriteLastSoundPack();
  WriteLastVideoPacks();
  vobuPackCount_ = -1;
  // No key frame follows to mark the end of the last unit, so one time-base unit is added to the
  // last frame's time.
  if (largestPts_ != INT64_MIN)
    ++largestPts_;
  WriteNavPack(videoTbNum_, videoTbDen_);
  // Needed when the file stayed below the split size; otherwise the split check has already
  // patched these places and the loop finds none left.
  PatchEndTimes();
}
