/*
 * Appends video and sound packets to a RIFF file and gathers in memory what is needed to index
 * them. A packet goes through WriteStreamPacket, which may first close the current piece, then
 * through its stream's own method into WriteChunk, which records an index entry before it writes.
 * Both streams share position_, the append offset from which chunk positions and piece sizes are
 * taken. Formats must be set before Begin, because the length reserved for the header depends on
 * them. CompleteFile makes the last appends first and then seeks back to fill in sizes and the
 * header.
 */
#include "export/avi/avi_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "export/avi/riff_buffer.h"
#include "export/mp4/mp4_rescale.h"
#include "export/output/output_file_handle.h"
#include "platform/check/check.h"

namespace {

// The stream numbers also index kChunkIds, kStandardIndexIds and streams_, so their values and the
// order of those arrays go together.
constexpr int kVideo = 0;
constexpr int kSound = 1;
// A full standard index takes 8 x 15000 + 32 = 120032 bytes in the file.
constexpr size_t kStandardIndexCapacity = 15000;
constexpr size_t kSuperIndexCapacity = 1000;
constexpr uint32_t kSuperIndexEntryBytes = 16;
// The chunk's size field, without its own 8-byte head: 24 + 1000 x 16 = 16024.
constexpr uint32_t kSuperIndexChunkBytes = 24 + kSuperIndexCapacity * kSuperIndexEntryBytes;
// Counts the chunk head too, so the size field is 8 less than this plus the entries.
constexpr uint32_t kStandardIndexHeadBytes = 32;
constexpr uint32_t kIdx1EntryBytes = 16;
constexpr uint32_t kChunkHeadBytes = 8;
constexpr uint32_t kAvixHeadBytes = 24;
constexpr uint32_t kStreamHeaderBytes = 56;
constexpr uint32_t kMainHeaderBytes = 56;
constexpr uint32_t kNotKeyFrameBit = 0x80000000u;
constexpr uint32_t kIdx1KeyFrame = 16;
constexpr uint32_t kMainHeaderFlags = 0x10810;  // has index, trust chunk type, was capture file
constexpr uint32_t kSuggestedBufferBytes = 0x100000;
constexpr uint32_t kPaddingGranularity = 2;
constexpr uint32_t kEmptySoundScale = 1;
constexpr uint32_t kEmptySoundRate = 15;
constexpr double kSmallestFrameRate = 0.01;
constexpr double kHundredNanosecondsPerSecond = 10000000.0;
constexpr uint64_t kLargestIndexOffset = 0xFFFFFFFFu;
constexpr uint64_t kLargestCount = 0xFFFFFFFFu;
// Header area before the 'movi' data: RIFF, hdrl, avih and the video stream list without its
// format bytes, then the sound stream list without its extra format bytes.
constexpr uint64_t kVideoHeaderArea = 16216;
// 12 for the list head, 64 for 'strh', 8 for the 'strf' head, 18 format bytes and 16032 of super
// index make 16134.
constexpr uint64_t kSoundListBytes = 32350 - 16216;
// The video stream list's size field without the format bytes.
constexpr uint64_t kVideoListBytes = 16108;

const char* const kChunkIds[2] = {"00dc", "01wb"};
const char* const kStandardIndexIds[2] = {"ix00", "ix01"};

uint32_t ReadLittle16(const uint8_t* at) {
  return uint32_t(at[0]) | (uint32_t(at[1]) << 8);
}

uint32_t ReadLittle32(const uint8_t* at) {
  return ReadLittle16(at) | (ReadLittle16(at + 2) << 16);
}

uint32_t FourCcValue(const char* code) {
  return ReadLittle32(reinterpret_cast<const uint8_t*>(code));
}

// Saturates, so a total too large for its 32-bit field reads as the largest value instead of
// wrapping to a small one.
uint32_t Capped(uint64_t value) {
  return uint32_t(value > kLargestCount ? kLargestCount : value);
}

uint64_t EvenLength(uint64_t length) {
  return length + (length & 1);
}

// a x b / c rounded to nearest, half away from zero; c > 0.
int64_t RescaleNearest(int64_t a, int64_t b, int64_t c) {
  // The 128-bit product keeps large times multiplied by a rate from overflowing. For 5 x 1 / 2 it
  // gives (5 + 1) / 2 = 3, and for -5 it gives -3.
  const __int128 product = __int128(a) * b;
  const __int128 half = c / 2;
  return int64_t(product >= 0 ? (product + half) / c : -((-product + half) / c));
}

}  // namespace

AviWriter::AviWriter(OutputFileHandle* handle, bool lock)
    : ContainerWriter(handle), lockEnabled_(lock) {}

// Completes the file if the owner has not done so, which means the handle must outlive the writer.
// After an earlier Finish this does nothing.
AviWriter::~AviWriter() {
  (void)Finish();
}

std::vector<uint8_t> AviWriter::H264BitmapInfoHeader(int32_t width, int32_t height) {
  RiffBuffer header;
  header.Put32(kBitmapInfoHeaderBytes);
  header.Put32(uint32_t(width));
  header.Put32(uint32_t(height));
  header.Put16(1);   // planes
  header.Put16(12);  // bits per pixel of planar 4:2:0
  header.PutCode("H264");
  // Widening before abs keeps the most negative int32 valid. A 160 x 120 frame gives 28800 bytes;
  // a result past 32 bits is written as 0.
  const uint64_t frameBytes =
      uint64_t(std::abs(int64_t(width))) * std::abs(int64_t(height)) * 3 / 2;
  header.Put32(frameBytes > kLargestCount ? 0 : uint32_t(frameBytes));
  header.PutZeros(16);
  return header.Bytes();
}

std::vector<uint8_t> AviWriter::Mp3WaveFormat(int channels, int32_t rateHz, int32_t kbps) {
  RiffBuffer format;
  format.Put16(kFormatTagMp3);
  format.Put16(uint32_t(channels));
  format.Put32(uint32_t(rateHz));
  // Bytes per second: 128 kbit/s gives 16000.
  format.Put32(uint32_t(kbps) * 1000 / 8);
  format.Put16(1);                                                           // block align
  format.Put16(0);                                                           // bits per sample
  format.Put16(12);                                                          // extra bytes
  format.Put16(1);                                                           // MPEG layer 3 id
  format.Put32(4);                                                           // padding flags: off
  // SetSoundFormat reads this field back as the chunk length. At 128 kbit/s and 44100 Hz, 18432000
  // / 44100 is cut down to 417; a rate of 0 gives 0, which turns the cutting off.
  format.Put16(rateHz > 0 ? uint32_t(int64_t(kbps) * 144000 / rateHz) : 0);  // block size
  format.Put16(1);                                                           // frames per block
  format.Put16(0);                                                           // codec delay
  return format.Bytes();
}

int32_t AviWriter::SetVideoFormat(const uint8_t* bitmapInfoHeader, double framesPerSecond) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // Written as a negated comparison so that NaN is refused as well; isfinite then refuses
  // infinity.
  if (!(framesPerSecond >= kSmallestFrameRate) || !std::isfinite(framesPerSecond) ||
      videoConfigured_ || begun_) {
    return -1;
  }
  // In units of 100 ns: 25 frames per second give 400000. Rates above 20 million round to 0 and
  // are refused below.
  const int64_t duration = std::llround(kHundredNanosecondsPerSecond / framesPerSecond);
  int32_t num = 0;
  int32_t den = 0;
  if (duration < 1 || !VideoFrameTimeBase(framesPerSecond, &num, &den))
    return -1;
  // Nothing is stored until the checks have passed, so a refused call leaves the writer as it was.
  videoFormat_.assign(bitmapInfoHeader, bitmapInfoHeader + kBitmapInfoHeaderBytes);
  scale_ = uint32_t(num);
  rate_ = uint32_t(den);
  frameDuration100ns_ = duration;
  videoConfigured_ = true;
  return kVideo;
}

int64_t AviWriter::DelayVideoForSoundLead(int64_t leadingSamples, int32_t rateHz) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!videoConfigured_ || begun_ || leadingSamples <= 0 || rateHz <= 0)
    return 0;
  // Sound samples per video frame: 44100 Hz with scale 1 and rate 25 gives 1764.
  const double frameSamples = double(rateHz) * scale_ / rate_;
  // Rounds up so the delay covers the whole lead. With 1105 leading samples the picture starts 1
  // frame late, and 1764 - 1105 = 659 samples of silence are returned.
  videoStartFrames_ = uint32_t(std::ceil(double(leadingSamples) / frameSamples));
  return std::llround(videoStartFrames_ * frameSamples) - leadingSamples;
}

int32_t AviWriter::SetSoundFormat(const uint8_t* waveFormat, uint32_t length) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (soundConfigured_ || begun_ || length < kWaveFormatBytes)
    return -1;
  // The format's own count of extra bytes decides how much is copied; input beyond it is dropped,
  // and input shorter than it is refused.
  const uint32_t extra = ReadLittle16(waveFormat + 16);
  if (length < kWaveFormatBytes + extra)
    return -1;
  soundFormat_.assign(waveFormat, waveFormat + kWaveFormatBytes + extra);
  soundExtraBytes_ = extra;
  soundRateHz_ = ReadLittle32(waveFormat + 4);
  soundBytesPerSecond_ = ReadLittle32(waveFormat + 8);
  soundBlockAlign_ = ReadLittle16(waveFormat + 12);
  constexpr uint32_t kMp3BlockSizeAt = 24;
  // The block size sits at bytes 24 and 25, so at least 8 extra bytes must follow the 18-byte
  // structure before it can be read.
  if (ReadLittle16(waveFormat) == kFormatTagMp3 &&
      extra >= kMp3BlockSizeAt + 2 - kWaveFormatBytes) {
    fixedChunkBytes_ = ReadLittle16(waveFormat + kMp3BlockSizeAt);
    streams_[kSound].largestChunk = fixedChunkBytes_ + kChunkHeadBytes;
    // carry_ holds the tail of the sound that does not yet fill a chunk, so one chunk of room is
    // enough.
    carry_.reserve(fixedChunkBytes_);
  }
  soundConfigured_ = true;
  return kSound;
}

void AviWriter::SetPieceLimitsForTesting(uint64_t firstPiece, uint64_t laterPieces) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  firstPieceLimit_ = firstPiece;
  laterPieceLimit_ = laterPieces;
}

// Must give the same answer in Begin, WriteIdx1 and WriteHeaderArea. That holds because the format
// setters refuse to act once begun_ is set.
uint64_t AviWriter::HeaderAreaLength() const {
  uint64_t length = kVideoHeaderArea + EvenLength(videoFormat_.size());
  // The 18 fixed format bytes are already in kSoundListBytes; being even, they leave the padding
  // to depend on the extra bytes alone.
  if (soundConfigured_)
    length += kSoundListBytes + EvenLength(soundExtraBytes_);
  return length;
}

bool AviWriter::Begin() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (begun_ || !videoConfigured_)
    return false;
  for (StreamIndex& stream : streams_) {
    stream.entries.reserve(kStandardIndexCapacity);
    stream.superEntries.reserve(kSuperIndexCapacity);
  }
  const std::vector<uint8_t> zeros(HeaderAreaLength(), 0);
  // Set before the write, so the formats are frozen even if reserving the area fails.
  begun_ = true;
  return Write(zeros.data(), zeros.size());
}

void AviWriter::SetVideoCodecData(const uint8_t* bytes, uint64_t length) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // Needs SetVideoFormat first. The length limit keeps the structure's total size within its
  // 32-bit field.
  if (!bytes || length == 0 || videoFormat_.empty() || begun_ ||
      length > kLargestCount - kBitmapInfoHeaderBytes) {
    return;
  }
  // Cutting back to the plain header first makes a second call replace the earlier codec bytes
  // instead of adding to them.
  videoFormat_.resize(kBitmapInfoHeaderBytes);
  videoFormat_.insert(videoFormat_.end(), bytes, bytes + length);
  // The structure's first field is its own size, stored low byte first: 30 codec bytes make it 70.
  const uint32_t size = uint32_t(kBitmapInfoHeaderBytes + length);
  for (int i = 0; i < 4; ++i)
    videoFormat_[size_t(i)] = uint8_t(size >> (8 * i));
}

// The append path. position_ must advance with each appended byte, since index offsets and piece
// sizes are worked out from it.
bool AviWriter::Write(const void* bytes, uint64_t size) {
  position_ += size;
  return handle_->Write(bytes, size);
}

// Overwrites bytes already in the file and leaves the file offset there without touching
// position_. An append made afterwards would land in the wrong place, so CompleteFile calls this
// after its last append.
void AviWriter::WriteAt(uint64_t position, const void* bytes, uint64_t size) {
  if (lseek(handle_->Fd(), off_t(position), SEEK_SET) < 0) {
    // There is no return value, so a failed seek is recorded on the handle, where CompleteFile
    // looks for it.
    handle_->SetError();
    return;
  }
  (void)handle_->Write(bytes, size);
}

bool AviWriter::WriteStreamPacket(const EncodedPacket& packet, int32_t streamIndex) {
  // A chunk's length field has 32 bits, so larger packets are refused before anything is written.
  if ((streamIndex != kVideo && streamIndex != kSound) || packet.size > kLargestCount)
    return false;
  // Locking is deferred so that a video-only writer made without `lock` skips the mutex.
  std::unique_lock<std::recursive_mutex> hold(lock_, std::defer_lock);
  if (lockEnabled_ || soundConfigured_)
    hold.lock();
  if (!videoConfigured_ || !begun_ || finished_ || failed_ || handle_->Fd() == -1)
    return false;
  if (streamIndex == kSound && !soundConfigured_)
    return false;
  // An empty packet succeeds but adds no chunk. If it was a timed video frame, the next timed
  // frame fills the gap in WriteVideoPacket.
  if (packet.size == 0)
    return true;
  // Checked once per packet, before its chunks, so a piece can pass its limit by what the last
  // packet added.
  if (!ChangePieceIfDue())
    return false;
  return streamIndex == kSound ? WriteSoundPacket(packet) : WriteVideoPacket(packet);
}

bool AviWriter::ChangePieceIfDue() {
  if (inFirstPiece_) {
    // Counts the 'idx1' that still has to be appended: 16 bytes per entry plus its 8-byte head.
    if (position_ + kIdx1EntryBytes * idx1_.size() + kChunkHeadBytes < firstPieceLimit_)
      return true;
    if (!WriteIdx1())
      return false;
    // A RIFF size leaves out its own code and size field, hence the 8 bytes less.
    firstPieceSize_ = position_ - kChunkHeadBytes;
    inFirstPiece_ = false;
    // Pending standard index entries are kept across the change; their base is a position in the
    // whole file, so they stay valid.
    StartPiece();
    return true;
  }
  if (position_ - pieceStart_ >= laterPieceLimit_) {
    // The size field lies 4 bytes into the piece. It is remembered here and filled in by
    // CompleteFile.
    laterPieces_.push_back({pieceStart_ + 4, position_ - pieceStart_ - kChunkHeadBytes});
    StartPiece();
  }
  return true;
}

void AviWriter::StartPiece() {
  pieceStart_ = position_;
  RiffBuffer head;
  head.PutCode("RIFF");
  // This size and the list's below are placeholders until the piece's end is known.
  head.Put32(0);
  head.PutCode("AVIX");
  head.PutCode("LIST");
  head.Put32(0);
  head.PutCode("movi");
  (void)Write(head.Data(), head.Size());
}

bool AviWriter::WriteSoundPacket(const EncodedPacket& packet) {
  if (packet.presentationTime != kNoPacketTime && packet.timeBaseDen > 0) {
    // The packet's time in samples: 500 in units of 1/1000 s at 44100 Hz gives 22050. It serves as
    // the stream's length when the format has no block align.
    samplePosition_ = RescaleNearest(
        packet.presentationTime, int64_t(soundRateHz_) * packet.timeBaseNum, packet.timeBaseDen);
  }
  const uint8_t* data = packet.data;
  uint64_t left = packet.size;
  // Without a fixed size each packet becomes one chunk.
  if (fixedChunkBytes_ == 0)
    return WriteChunk(kSound, data, uint32_t(left), true);
  // Tops up the tail of earlier packets first, to keep the bytes in order. With 417-byte chunks, a
  // first packet of 418 leaves 1 byte; a second gives 416 to complete that chunk and leaves 2.
  if (!carry_.empty()) {
    const uint64_t take = std::min<uint64_t>(left, fixedChunkBytes_ - carry_.size());
    carry_.insert(carry_.end(), data, data + take);
    data += take;
    left -= take;
    if (carry_.size() < fixedChunkBytes_)
      return true;
    if (!WriteChunk(kSound, carry_.data(), fixedChunkBytes_, true))
      return false;
    carry_.clear();
  }
  for (; left >= fixedChunkBytes_; data += fixedChunkBytes_, left -= fixedChunkBytes_) {
    if (!WriteChunk(kSound, data, fixedChunkBytes_, true))
      return false;
  }
  // Fewer than fixedChunkBytes_ bytes remain; they wait for the next packet or for CompleteFile.
  carry_.assign(data, data + left);
  return true;
}

bool AviWriter::WriteVideoPacket(const EncodedPacket& packet) {
  StreamIndex& video = streams_[kVideo];
  const int64_t time =
      packet.presentationTime != kNoPacketTime ? packet.presentationTime : packet.decodingTime;
  if (time != kNoPacketTime && packet.timeBaseDen > 0 && packet.timeBaseNum > 0) {
    // Converts the time to a frame number: 200 in units of 1/1000 s at 25 frames per second is
    // frame 5.
    const int64_t frame = RescaleNearest(time, int64_t(packet.timeBaseNum) * rate_,
                                         int64_t(packet.timeBaseDen) * scale_);
    // A time that jumps ahead leaves empty frames in its place, so that the frames keep their
    // times.
    while (video.chunks < frame) {
      // With 3 chunks written and frame 5 arriving, two empty chunks go in first. Each call raises
      // video.chunks through AddIndexEntry, which ends the loop.
      if (!WriteChunk(kVideo, nullptr, 0, false))
        return false;
    }
  }
  // A frame whose time is at or behind the chunk count is still appended, in order of arrival.
  return WriteChunk(kVideo, packet.data, uint32_t(packet.size),
                    (packet.flags & kPacketKeyFrame) != 0);
}

bool AviWriter::WriteChunk(int stream, const uint8_t* data, uint32_t length, bool keyFrame) {
  // Must come before the chunk's head is written: the entry takes position_ as the chunk's start,
  // and adding it may itself append index chunks that move position_.
  AddIndexEntry(stream, length, keyFrame);
  RiffBuffer head;
  head.PutCode(kChunkIds[stream]);
  head.Put32(length);
  if (!Write(head.Data(), head.Size()) || (length > 0 && !Write(data, length)))
    return false;
  // RIFF chunks start at even offsets. The pad byte is not counted in the chunk's length field.
  if (length & 1) {
    const uint8_t pad = 0;
    if (!Write(&pad, 1))
      return false;
  }
  StreamIndex& index = streams_[stream];
  const uint64_t chunkBytes = EvenLength(length) + kChunkHeadBytes;
  if (chunkBytes > index.largestChunk)
    index.largestChunk = Capped(chunkBytes);
  // failed_ may have been set by an index flush within this call.
  return !failed_;
}

void AviWriter::AddIndexEntry(int stream, uint32_t length, bool keyFrame) {
  StreamIndex& index = streams_[stream];
  if (index.entries.size() >= kStandardIndexCapacity)
    FlushStandardIndexes();
  if (index.entries.empty())
    index.baseOffset = position_;
  // Standard index offsets lead to the chunk's data, past its 8-byte head, so the first entry
  // after a new base has offset 8.
  uint64_t offset = position_ - index.baseOffset + kChunkHeadBytes;
  // Offsets have 32 bits. When the distance outgrows them, the pending entries are written out and
  // a new base is taken after the index chunks just appended.
  if (offset > kLargestIndexOffset) {
    FlushStandardIndexes();
    index.baseOffset = position_;
    offset = kChunkHeadBytes;
  }
  const bool video = stream == kVideo;
  index.entries.push_back(
      {uint32_t(offset), video && !keyFrame ? length | kNotKeyFrameBit : length});
  if (inFirstPiece_) {
    // These entries differ from the standard ones: the position is that of the chunk's head,
    // counted from the start of the file, and key frames carry a flag of their own.
    idx1_.push_back({FourCcValue(kChunkIds[stream]), !video || keyFrame ? kIdx1KeyFrame : 0,
                     uint32_t(position_), length});
  }
  ++index.chunks;
}

void AviWriter::FlushStandardIndexes() {
  FlushStandardIndex(kVideo);
  if (soundConfigured_)
    FlushStandardIndex(kSound);
}

void AviWriter::FlushStandardIndex(int stream) {
  StreamIndex& index = streams_[stream];
  if (index.entries.empty())
    return;
  const uint32_t count = uint32_t(index.entries.size());
  RiffBuffer chunk;
  chunk.PutCode(kStandardIndexIds[stream]);
  // Ten entries give 80 + 32 - 8 = 104.
  chunk.Put32(8 * count + kStandardIndexHeadBytes - kChunkHeadBytes);
  chunk.Put16(2);  // longs per entry
  chunk.Put8(0);   // sub-type
  chunk.Put8(1);   // index of chunks
  chunk.Put32(count);
  chunk.PutCode(kChunkIds[stream]);
  chunk.Put64(index.baseOffset);
  chunk.Put32(0);
  uint64_t bytes = 0;
  for (const StandardIndexEntry& entry : index.entries) {
    chunk.Put32(entry.offset);
    chunk.Put32(entry.length);
    // The not-a-key-frame bit shares the length field and has to be masked out of the byte count.
    bytes += entry.length & ~kNotKeyFrameBit;
  }
  const uint64_t at = position_;
  // Remembered so that CompleteFile can turn these chunks into filler if the file stays in one
  // piece.
  standardIndexPositions_.push_back(at);
  (void)Write(chunk.Data(), chunk.Size());
  // Video counts frames. Sound counts blocks, so a block align of 1 makes the duration a number of
  // bytes.
  uint32_t duration = count;
  if (stream == kSound) {
    soundBytesIndexed_ += bytes;
    duration =
        soundBlockAlign_ ? Capped(bytes / soundBlockAlign_) : Capped(uint64_t(samplePosition_));
  }
  index.superEntries.push_back({at, uint32_t(chunk.Size()), duration});
  index.entries.clear();
  // The header area has a fixed number of super index slots. Once they are used up, WriteChunk
  // reports failure and further packets are refused.
  if (index.superEntries.size() >= kSuperIndexCapacity)
    failed_ = true;
}

// Runs once, on leaving the first piece or at completion. The list size counts from the 'movi'
// code, the last 4 bytes of the header area, hence the 4 below.
bool AviWriter::WriteIdx1() {
  // The first piece's 'movi' list ends where its 'idx1' begins.
  moviBytes_ = position_ - (HeaderAreaLength() - 4);
  RiffBuffer chunk;
  chunk.PutCode("idx1");
  chunk.Put32(uint32_t(kIdx1EntryBytes * idx1_.size()));
  for (const Idx1Entry& entry : idx1_) {
    chunk.Put32(entry.chunkId);
    chunk.Put32(entry.flags);
    chunk.Put32(entry.position);
    chunk.Put32(entry.length);
  }
  return Write(chunk.Data(), chunk.Size());
}

bool AviWriter::Finish() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (finished_)
    return finishResult_;
  // Set before the work starts, so completion is not tried again after a failure and later packets
  // are refused.
  finished_ = true;
  finishResult_ = begun_ && videoConfigured_ && CompleteFile() && !handle_->HasError();
  return finishResult_;
}

bool AviWriter::CompleteFile() {
  if (handle_->Fd() == -1)
    return false;
  // The sound bytes short of a whole chunk still belong to the stream.
  if (!carry_.empty()) {
    (void)WriteChunk(kSound, carry_.data(), uint32_t(carry_.size()), true);
    carry_.clear();
  }
  // Comes after the leftover sound, so that its chunk is indexed, and before the header, which
  // needs the super index entries and soundBytesIndexed_.
  FlushStandardIndexes();
  if (inFirstPiece_) {
    (void)WriteIdx1();
    firstPieceSize_ = position_ - kChunkHeadBytes;
    // Within one RIFF the file reads as a plain AVI file: its standard indexes become filler.
    for (uint64_t at : standardIndexPositions_)
      WriteAt(at, "JUNK", 4);
  } else {
    // The piece still open has not been recorded by ChangePieceIfDue, so its size is added here.
    laterPieces_.push_back({pieceStart_ + 4, position_ - pieceStart_ - kChunkHeadBytes});
  }
  // The appends are finished by now, so seeking about the file can no longer misplace one.
  WriteHeaderArea();
  for (const RiffPiece& piece : laterPieces_) {
    RiffBuffer size;
    size.Put32(Capped(piece.size));
    WriteAt(piece.sizePosition, size.Data(), size.Size());
    RiffBuffer listSize;
    // The list's size is 12 less than the piece's: the 'AVIX' code, the 'LIST' code and the list's
    // own size field.
    listSize.Put32(Capped(piece.size - 12));
    WriteAt(piece.sizePosition + 12, listSize.Data(), listSize.Size());
  }
  return !handle_->HasError();
}

void AviWriter::WriteHeaderArea() {
  const uint64_t headerLength = HeaderAreaLength();
  const uint32_t videoFormatBytes = uint32_t(videoFormat_.size());
  const bool superIndexes = !inFirstPiece_;
  RiffBuffer area;
  area.PutCode("RIFF");
  area.Put32(Capped(firstPieceSize_));
  area.PutCode("AVI ");
  area.PutCode("LIST");
  // The 32 bytes outside this list's size are the 12-byte RIFF head, this list's code and size
  // field, and the 12-byte 'movi' head at the end.
  area.Put32(uint32_t(headerLength - 32));
  area.PutCode("hdrl");

  area.PutCode("avih");
  area.Put32(kMainHeaderBytes);
  // From 100 ns units to microseconds: 400000 becomes 40000.
  area.Put32(uint32_t(frameDuration100ns_ / 10));
  area.Put32(0);  // max bytes per second
  area.Put32(kPaddingGranularity);
  area.Put32(kMainHeaderFlags);
  area.Put32(0);  // total frames
  area.Put32(0);  // initial frames
  area.Put32(soundConfigured_ ? 2 : 1);
  area.Put32(kSuggestedBufferBytes);
  const int32_t width = int32_t(ReadLittle32(videoFormat_.data() + 4));
  const int32_t height = int32_t(ReadLittle32(videoFormat_.data() + 8));
  area.Put32(uint32_t(width < 0 ? 0 : width));
  // A negative height marks rows stored top-down; the main header takes its magnitude. Widening
  // first keeps the most negative value from overflowing.
  area.Put32(uint32_t(height < 0 ? -int64_t(height) : height));
  area.PutZeros(16);

  const StreamIndex& video = streams_[kVideo];
  area.PutCode("LIST");
  area.Put32(uint32_t(kVideoListBytes + EvenLength(videoFormatBytes)));
  area.PutCode("strl");
  area.PutCode("strh");
  area.Put32(kStreamHeaderBytes);
  area.PutCode("vids");
  area.Put32(ReadLittle32(videoFormat_.data() + 16));  // handler: the compression code
  area.Put32(0);                                       // flags
  area.Put32(0);                                       // priority and language
  area.Put32(0);                                       // initial frames
  area.Put32(scale_);
  area.Put32(rate_);
  area.Put32(videoStartFrames_);  // start
  // Empty chunks put in for time jumps count as frames here, which keeps the stream's length
  // right.
  area.Put32(Capped(uint64_t(video.chunks)));
  area.Put32(video.largestChunk);
  area.Put32(0);  // quality
  area.Put32(0);  // sample size
  area.PutZeros(8);
  area.PutCode("strf");
  area.Put32(videoFormatBytes);
  area.PutBytes(videoFormat_.data(), videoFormatBytes);
  // The pad byte follows the format but is not part of the size written above.
  area.PutZeros(videoFormatBytes & 1);
  PutSuperIndex(kVideo, superIndexes, &area);

  if (soundConfigured_) {
    const StreamIndex& sound = streams_[kSound];
    const uint32_t formatBytes = uint32_t(soundFormat_.size());
    area.PutCode("LIST");
    area.Put32(uint32_t(kSoundListBytes - 8 + EvenLength(soundExtraBytes_)));
    area.PutCode("strl");
    area.PutCode("strh");
    area.Put32(kStreamHeaderBytes);
    area.PutCode("auds");
    area.Put32(0);  // handler
    area.Put32(0);  // flags
    area.Put32(0);  // priority and language
    area.Put32(0);  // initial frames
    // The time unit is one block: a block align of 1 at 16000 bytes per second gives scale 1 and
    // rate 16000. If either is 0, fixed values keep a zero out of both fields.
    const bool rated = soundBlockAlign_ != 0 && soundBytesPerSecond_ != 0;
    area.Put32(rated ? soundBlockAlign_ : kEmptySoundScale);
    area.Put32(rated ? soundBytesPerSecond_ : kEmptySoundRate);
    area.Put32(0);  // start
    area.Put32(soundBlockAlign_ ? Capped(soundBytesIndexed_ / soundBlockAlign_)
                                : Capped(uint64_t(samplePosition_)));
    area.Put32(sound.largestChunk);
    area.Put32(0);  // quality
    area.Put32(soundBlockAlign_);
    area.PutZeros(8);
    area.PutCode("strf");
    area.Put32(formatBytes);
    area.PutBytes(soundFormat_.data(), formatBytes);
    area.PutZeros(formatBytes & 1);
    PutSuperIndex(kSound, superIndexes, &area);
  }

  area.PutCode("LIST");
  area.Put32(Capped(moviBytes_));
  area.PutCode("movi");
  // The area has to fill the reserved bytes exactly, or it would overwrite the first chunk or
  // leave a gap. Adding a header field means changing the size constants with it.
  TARVEL_CHECK(area.Size() == headerLength);
  WriteAt(0, area.Data(), area.Size());
}

void AviWriter::PutSuperIndex(int stream, bool named, RiffBuffer* area) const {
  const StreamIndex& index = streams_[stream];
  // In a one-piece file the same bytes are written under a filler name, so readers skip them and
  // the layout stays the same.
  area->PutCode(named ? "indx" : "JUNK");
  area->Put32(kSuperIndexChunkBytes);
  area->Put16(4);  // longs per entry
  area->Put8(0);   // sub-type
  area->Put8(0);   // index of indexes
  area->Put32(uint32_t(index.superEntries.size()));
  area->PutCode(kChunkIds[stream]);
  area->PutZeros(12);
  for (const SuperIndexEntry& entry : index.superEntries) {
    area->Put64(entry.position);
    area->Put32(entry.size);
    area->Put32(entry.duration);
  }
  // Unused slots are zeroed to keep the chunk at its fixed size: 2 entries leave 998 x 16 = 15968
  // bytes.
  area->PutZeros(kSuperIndexEntryBytes * (kSuperIndexCapacity - index.superEntries.size()));
}
