/*
 * Builds the `ftyp` and `moov` boxes in memory from the tracks' sample records. AppendMoovBox
 * first prepares each track that has samples, because the movie header and the sample tables read
 * the IDs and chunk numbers set there; the movie header and one `trak` per such track follow. The
 * functions below it take the tracks as const and only append to the buffer. Movie, track header
 * and edit durations are in milliseconds, while media times stay in the track's own time base.
 */
#include "export/mp4/mp4_movie_boxes.h"

#include <cstddef>

#include "export/mp4/mp4_box_buffer.h"
#include "export/mp4/mp4_config_boxes.h"
#include "export/mp4/mp4_rescale.h"
#include "export/mp4/mp4_track.h"
#include "export/settings/export_codecs.h"

namespace {

constexpr uint32_t kMovieTimescale = 1000;
constexpr uint32_t kFixedOne = 0x00010000;  // 1.0 in 16.16
constexpr uint32_t kFullVolume = 0x0100;    // 1.0 in 8.8
constexpr uint32_t kMatrixW = 0x40000000;   // 1.0 in 2.30
constexpr uint32_t kMinorVersion = 0x00000200;
constexpr uint32_t kTrackEnabledInMovie = 0x000003;
// From these limits on, a box switches to version 1 with 64-bit fields. The track limit is the
// signed maximum, as an edit list also stores the media time -1. In milliseconds it is reached
// after about 24.8 days, but in `mdhd`, with 90000 units per second, after about 6.6 hours.
constexpr uint64_t kVersion1MovieDuration = 0xFFFFFFFF;
constexpr int64_t kVersion1TrackDuration = 0x7FFFFFFF;
constexpr uint32_t kResolution72Dpi = 0x00480000;
constexpr uint32_t kStszBlock = 16384;
constexpr uint64_t kLargestStcoOffset = 0xFFFFFFFF;

bool HasSamples(const Mp4Track& track) {
  return track.sampleCount > 0;
}

void PutMatrix(Mp4BoxBuffer* out) {
  const uint32_t matrix[9] = {kFixedOne, 0, 0, 0, kFixedOne, 0, 0, 0, kMatrixW};
  for (uint32_t value : matrix)
    out->Put32(value);
}

// A u32 or, in version 1, a u64.
void PutSized(bool version1, uint64_t value, Mp4BoxBuffer* out) {
  if (version1)
    out->Put64(value);
  else
    out->Put32(uint32_t(value));
}

// The movie lasts as long as its longest track, unless the facts give a duration, which then wins
// even when it is shorter.
void AppendMvhd(const Mp4MovieFacts& facts, const Mp4Track* tracks, Mp4BoxBuffer* out) {
  int64_t duration = 0;
  uint32_t largestId = 0;
  for (int slot = 0; slot < kMp4TrackSlots; ++slot) {
    const Mp4Track& track = tracks[slot];
    if (!HasSamples(track) || track.timeBaseDen <= 0)
      continue;
    const int64_t ms = TrackDurationMs(track);
    if (ms > duration)
      duration = ms;
    if (track.trackId > largestId)
      largestId = track.trackId;
  }
  if (facts.durationGiven)
    duration = facts.durationMs;
  // This return comes before BeginBox, so a duration of 0 leaves the buffer untouched and the
  // movie without this box.
  if (duration == 0)
    return;
  const bool version1 = uint64_t(duration) >= kVersion1MovieDuration;
  const size_t box = out->BeginFullBox("mvhd", version1 ? 1 : 0, 0);
  PutSized(version1, facts.creationTime, out);
  PutSized(version1, facts.creationTime, out);
  out->Put32(kMovieTimescale);
  PutSized(version1, uint64_t(duration), out);
  out->Put32(kFixedOne);
  out->Put16(kFullVolume);
  out->Put16(0);
  out->Put32(0);
  out->Put32(0);
  PutMatrix(out);
  out->PutZeros(6 * 4);
  // The next free track ID: 3 when the second slot is in use, and 2 when no track was counted.
  out->Put32((largestId > 0 ? largestId : 1) + 1);
  out->EndBox(box);
}

// The creation and modification times stay 0 here; the track's creation time goes into `mdhd`.
void AppendTkhd(const Mp4Track& track, Mp4BoxBuffer* out) {
  const int64_t ms = TrackDurationMs(track);
  const bool version1 = ms >= kVersion1TrackDuration;
  const size_t box = out->BeginFullBox("tkhd", version1 ? 1 : 0, kTrackEnabledInMovie);
  PutSized(version1, 0, out);
  PutSized(version1, 0, out);
  out->Put32(track.trackId);
  out->Put32(0);
  PutSized(version1, uint64_t(ms), out);
  out->Put32(0);
  out->Put32(0);
  out->Put16(0);                // layer
  out->Put16(track.mediaType);  // alternate group
  // Only a sound track has a volume.
  out->Put16(track.mediaType == kMp4MediaAudio ? kFullVolume : 0);
  out->Put16(0);
  PutMatrix(out);
  // Width and height are 16.16 numbers: 1920 becomes 0x07800000.
  out->Put32(track.width << 16);
  out->Put32(track.height << 16);
  out->EndBox(box);
}

// The edit list places the first sample's presentation time on the movie's time line: an empty
// edit first when the track starts late, or a media time that skips the decoding lead-in of a
// track whose first decoding time is negative, or that starts with samples that only prime the
// decoder.
void AppendEdts(const Mp4Track& track, Mp4BoxBuffer* out) {
  // Needs at least one sample; AppendMoovBox passes only tracks that have some.
  const Mp4SampleRecord& first = track.records[0];
  const int64_t ms = TrackDurationMs(track);
  const int64_t ct = first.compositionOffset;
  // The first sample's presentation time in milliseconds. With 1000 units per second, a decoding
  // time of 500 and an offset of 40 give 540.
  const int64_t delay =
      Mp4Rescale(first.decodingTime + ct, kMovieTimescale, track.timeBaseDen, kMp4RoundDown);
  // The version holds for the whole box, so one large value widens the fields of both edits.
  const bool version1 = delay >= kVersion1TrackDuration || ms >= kVersion1TrackDuration ||
                        track.leadingUnits >= kVersion1TrackDuration;
  // Must match the number of putEdit calls made below.
  const uint32_t count = delay >= 1 ? 2 : 1;
  const size_t edts = out->BeginBox("edts");
  const size_t elst = out->BeginFullBox("elst", version1 ? 1 : 0, 0);
  out->Put32(count);
  auto putEdit = [&](int64_t segmentDuration, int64_t mediaTime) {
    PutSized(version1, uint64_t(segmentDuration), out);
    PutSized(version1, uint64_t(mediaTime), out);
    out->Put32(kFixedOne);
  };
  if (delay >= 1) {
    // The media time -1 marks an empty edit. In the example of 540 ms, the movie shows nothing for
    // that long and then plays the track from media time 40, the first sample's offset.
    putEdit(delay, -1);
    putEdit(ms, ct);
  } else {
    // The delay is 0 or negative here and shortens the edit by what would lie before the movie's
    // start. With 1000 units per second, a first decoding time of -80 and an offset of 40, the
    // edit lasts ms - 40 and starts at media time 80.
    putEdit(ms + delay, first.decodingTime < 0 ? -first.decodingTime : track.leadingUnits);
  }
  out->EndBox(elst);
  out->EndBox(edts);
}

// The duration is in units of the time base written just before it, not in milliseconds as in
// `tkhd`, so the two boxes can differ in version.
void AppendMdhd(const Mp4Track& track, Mp4BoxBuffer* out) {
  const bool version1 = track.duration >= kVersion1TrackDuration;
  const size_t box = out->BeginFullBox("mdhd", version1 ? 1 : 0, 0);
  PutSized(version1, track.creationTime, out);
  PutSized(version1, track.creationTime, out);
  out->Put32(uint32_t(track.timeBaseDen));
  PutSized(version1, uint64_t(track.duration), out);
  out->Put16(track.language);
  out->Put16(0);
  out->EndBox(box);
}

void AppendHdlr(const Mp4Track& track, Mp4Flavour flavour, Mp4BoxBuffer* out) {
  const bool video = track.mediaType == kMp4MediaVideo;
  const size_t box = out->BeginFullBox("hdlr", 0, 0);
  if (flavour == Mp4Flavour::kMov)
    out->PutCode("mhlr");
  else
    out->Put32(0);
  out->PutCode(video ? "vide" : "soun");
  out->PutZeros(3 * 4);
  // Both names have 12 characters, the length written below. A name of another length needs that
  // number changed too; the zero byte after it ends the string.
  const char* name = video ? "VideoHandler" : "SoundHandler";
  out->PutBytes(reinterpret_cast<const uint8_t*>(name), 12);
  out->Put8(0);
  out->EndBox(box);
}

void AppendMediaHeader(const Mp4Track& track, Mp4BoxBuffer* out) {
  if (track.mediaType == kMp4MediaVideo) {
    // The flag value 1 is required for this box. The 8 bytes are the graphics mode and the three
    // colour values.
    const size_t box = out->BeginFullBox("vmhd", 0, 1);
    out->PutZeros(8);
    out->EndBox(box);
  } else {
    const size_t box = out->BeginFullBox("smhd", 0, 0);
    out->Put16(0);
    out->Put16(0);
    out->EndBox(box);
  }
}

void AppendDinf(Mp4BoxBuffer* out) {
  const size_t dinf = out->BeginBox("dinf");
  const size_t dref = out->BeginFullBox("dref", 0, 0);
  // One entry, which the samples reach through the data reference index 1 in their sample entry.
  out->Put32(1);
  const size_t url = out->BeginFullBox("url ", 0, 1);  // the data is in this file
  out->EndBox(url);
  out->EndBox(dref);
  out->EndBox(dinf);
}

void AppendVideoSampleEntry(const Mp4Track& track, const Mp4MovieFacts& facts, Mp4BoxBuffer* out) {
  // The code holds its first character in the top byte: 0x61766331 becomes "avc1".
  const uint32_t code = track.sampleEntryCode;
  const char codeText[5] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code), 0};
  const size_t box = out->BeginBox(codeText);
  out->PutZeros(6);
  out->Put16(1);  // data reference index
  out->Put16(0);  // version
  out->Put16(0);  // revision
  // Both branches write 12 bytes, so the width and the fields after it keep their offsets in
  // either flavour.
  if (facts.flavour == Mp4Flavour::kMov) {
    out->PutCode("FFMP");
    out->Put32(0x00000200);  // temporal quality
    out->Put32(0x00000200);  // spatial quality
  } else {
    out->PutZeros(3 * 4);
  }
  out->Put16(track.width);
  out->Put16(track.height);
  out->Put32(kResolution72Dpi);
  out->Put32(kResolution72Dpi);
  out->Put32(0);
  out->Put16(1);  // frames per sample
  // The compressor name, a fixed field of 32 bytes, left blank.
  out->PutZeros(32);
  out->Put16(0x0018);
  out->Put16(0xFFFF);
  const uint8_t* config = track.configuration.get();
  // The configuration box has to match the codec. With any other codec the entry ends after its
  // fixed fields.
  if (facts.videoCodec == kCodecMpeg4)
    AppendEsdsBox(track, facts.audioCodec, out);
  else if (facts.videoCodec == kCodecH264)
    AppendAvcCBox(config, track.configurationLength, out);
  else if (facts.videoCodec == kCodecHevc)
    AppendHvcCBox(config, track.configurationLength, facts.frameRate, out);
  out->EndBox(box);
}

void AppendAudioSampleEntry(const Mp4Track& track, const Mp4MovieFacts& facts, Mp4BoxBuffer* out) {
  const size_t box = out->BeginBox("mp4a");
  out->PutZeros(6);
  out->Put16(1);  // data reference index
  out->Put16(0);  // version
  out->Put16(0);  // revision
  out->Put32(0);  // vendor
  out->Put16(2);  // channels
  out->Put16(16);
  out->Put16(0);  // compression id
  out->Put16(0);  // packet size
  // The upper half of a 16.16 number, with the zero below as its fraction: 48000 is written as
  // 0xBB80 and 0x0000.
  out->Put16(track.sampleRate & 0xFFFF);
  out->Put16(0);
  // QuickTime expects the `esds` inside a `wave` box, behind a box that repeats the format and
  // before a terminator. MP4 has it directly in the sample entry.
  if (facts.flavour == Mp4Flavour::kMov) {
    const size_t wave = out->BeginBox("wave");
    const size_t format = out->BeginBox("mp4a");
    out->Put32(0);
    out->EndBox(format);
    AppendEsdsBox(track, facts.audioCodec, out);
    // Written by hand as a size of 8 and a type of 0, since BeginBox takes a four-character code.
    out->Put32(8);  // terminator atom
    out->Put32(0);
    out->EndBox(wave);
  } else {
    AppendEsdsBox(track, facts.audioCodec, out);
  }
  out->EndBox(box);
}

void AppendStsd(const Mp4Track& track, const Mp4MovieFacts& facts, Mp4BoxBuffer* out) {
  const size_t box = out->BeginFullBox("stsd", 0, 0);
  // One sample entry per track, the one that index 1 in `stsc` refers to.
  out->Put32(1);
  if (track.mediaType == kMp4MediaVideo)
    AppendVideoSampleEntry(track, facts, out);
  else
    AppendAudioSampleEntry(track, facts, out);
  out->EndBox(box);
}

// Run-length tables (stts, ctts): one (count, value) entry per run of equal values.
template <typename ValueOf>
void AppendRunTable(const char* code, const Mp4Track& track, ValueOf valueOf, Mp4BoxBuffer* out) {
  const size_t box = out->BeginFullBox(code, 0, 0);
  // The number of entries is known only after the pass, so a placeholder goes in here and is
  // patched at the end.
  const size_t countAt = out->Size();
  out->Put32(0);
  uint32_t entries = 0;
  uint32_t run = 0;
  uint32_t value = 0;
  for (uint32_t i = 0; i < track.sampleCount; ++i) {
    const uint32_t next = valueOf(i);
    // The values 40, 40, 40, 20 give two entries, (3, 40) and (1, 20). An entry is written when
    // the value changes.
    if (run > 0 && next == value) {
      ++run;
      continue;
    }
    if (run > 0) {
      out->Put32(run);
      out->Put32(value);
      ++entries;
    }
    run = 1;
    value = next;
  }
  // The last run is still open when the loop ends. A track without samples has none.
  if (run > 0) {
    out->Put32(run);
    out->Put32(value);
    ++entries;
  }
  out->Patch32(countAt, entries);
  out->EndBox(box);
}

void AppendStss(const Mp4Track& track, Mp4BoxBuffer* out) {
  const size_t box = out->BeginFullBox("stss", 0, 0);
  // Taken from the track rather than counted here, so it must equal the number of records with the
  // sync flag. Sample numbers start at 1.
  out->Put32(track.keyFrameCount);
  for (uint32_t i = 0; i < track.sampleCount; ++i) {
    if (track.records[i].flags & kMp4SampleSync)
      out->Put32(i + 1);
  }
  out->EndBox(box);
}

void AppendStsc(const Mp4Track& track, Mp4BoxBuffer* out) {
  const size_t box = out->BeginFullBox("stsc", 0, 0);
  const size_t countAt = out->Size();
  out->Put32(0);
  uint32_t entries = 0;
  uint32_t lastWritten = 0;
  for (uint32_t i = 0; i < track.sampleCount; ++i) {
    const Mp4SampleRecord& record = track.records[i];
    // Only records with a chunk number stand for a chunk. An entry holds for the following chunks
    // until the next one, so a chunk with the same number of samples as the last entry is left
    // out: chunks of 5, 5, 5 and 2 samples give (1, 5) and (4, 2).
    if (record.chunkNumber == 0 || record.samplesInChunk == lastWritten)
      continue;
    out->Put32(record.chunkNumber);
    out->Put32(record.samplesInChunk);
    out->Put32(1);  // sample description index
    lastWritten = record.samplesInChunk;
    ++entries;
  }
  out->Patch32(countAt, entries);
  out->EndBox(box);
}

void AppendStsz(const Mp4Track& track, Mp4BoxBuffer* out) {
  const size_t box = out->BeginFullBox("stsz", 0, 0);
  bool allEqual = true;
  for (uint32_t i = 1; i < track.sampleCount && allEqual; ++i)
    allEqual = track.records[i].size == track.records[0].size;
  // When the sizes are all the same, as with a single sample, that size is stored once and no
  // table follows. Otherwise a 0 in its place says that one size per sample comes after the count.
  if (allEqual) {
    out->Put32(track.records[0].size);
    out->Put32(track.sampleCount);
  } else {
    out->Put32(0);
    out->Put32(track.sampleCount);
    for (uint32_t i = 0; i < track.sampleCount; i += kStszBlock) {
      // Comparing what is left, instead of adding first, keeps `end` within the sample count. The
      // blocks do not change the bytes written.
      const uint32_t end = track.sampleCount - i < kStszBlock ? track.sampleCount : i + kStszBlock;
      for (uint32_t j = i; j < end; ++j)
        out->Put32(track.records[j].size);
    }
  }
  out->EndBox(box);
}

void AppendChunkOffsets(const Mp4Track& track, Mp4BoxBuffer* out) {
  // One width serves the whole table. The last sample is taken to lie furthest into the file, so
  // its position decides for all chunks, and the track must not be empty.
  const bool large = track.records[track.sampleCount - 1].position > kLargestStcoOffset;
  const size_t box = out->BeginFullBox(large ? "co64" : "stco", 0, 0);
  // Must equal the number of records with a chunk number, since the loop writes one offset for
  // each of those.
  out->Put32(track.chunkCount);
  for (uint32_t i = 0; i < track.sampleCount; ++i) {
    const Mp4SampleRecord& record = track.records[i];
    if (record.chunkNumber == 0)
      continue;
    if (large)
      out->Put64(record.position);
    else
      out->Put32(uint32_t(record.position));
  }
  out->EndBox(box);
}

void AppendStbl(const Mp4Track& track, const Mp4MovieFacts& facts, Mp4BoxBuffer* out) {
  const size_t box = out->BeginBox("stbl");
  AppendStsd(track, facts, out);
  AppendRunTable(
      "stts", track,
      [&](uint32_t i) {
        // A sample lasts until the next one is decoded, and the last one until the track's end
        // time. Decoding times 0, 40 and 80 with an end of 120 give three times 40, thus a single
        // entry.
        const int64_t next =
            i + 1 < track.sampleCount ? track.records[i + 1].decodingTime : track.endTime;
        return uint32_t(next - track.records[i].decodingTime);
      },
      out);
  const bool video = track.mediaType == kMp4MediaVideo;
  // Without `stss` every sample counts as a sync sample, so a track made up of key frames needs no
  // table.
  if (video && track.keyFrameCount > 0 && track.keyFrameCount < track.sampleCount)
    AppendStss(track, out);
  // Without `ctts` samples are shown at their decoding times.
  if (video && (track.flags & kMp4TrackHasCompositionOffsets)) {
    AppendRunTable(
        "ctts", track, [&](uint32_t i) { return uint32_t(track.records[i].compositionOffset); },
        out);
  }
  AppendStsc(track, out);
  AppendStsz(track, out);
  AppendChunkOffsets(track, out);
  out->EndBox(box);
}

// Inner boxes are ended before the ones around them, so that each patched size covers its whole
// content.
void AppendTrak(const Mp4Track& track, const Mp4MovieFacts& facts, Mp4BoxBuffer* out) {
  const size_t trak = out->BeginBox("trak");
  AppendTkhd(track, out);
  AppendEdts(track, out);
  const size_t mdia = out->BeginBox("mdia");
  AppendMdhd(track, out);
  AppendHdlr(track, facts.flavour, out);
  const size_t minf = out->BeginBox("minf");
  AppendMediaHeader(track, out);
  AppendDinf(out);
  AppendStbl(track, facts, out);
  out->EndBox(minf);
  out->EndBox(mdia);
  out->EndBox(trak);
}

}  // namespace

// Rounding up keeps a started millisecond: 1001 units at 30000 per second are 33.37 ms and give
// 34. `mvhd`, `tkhd` and the edit list share this value and so agree with each other.
int64_t TrackDurationMs(const Mp4Track& track) {
  if (track.timeBaseDen <= 0)
    return 0;
  return Mp4Rescale(track.PlayedDuration(), kMovieTimescale, track.timeBaseDen, kMp4RoundUp);
}

// The major brand and minor version come first, then the compatible brands, where the major brand
// is repeated. An MP4 with H.264 gets a box of 32 bytes, a MOV one of 20.
void AppendFtypBox(Mp4Flavour flavour, uint32_t videoCodec, Mp4BoxBuffer* out) {
  const size_t box = out->BeginBox("ftyp");
  if (flavour == Mp4Flavour::kMov) {
    out->PutCode("qt  ");
    out->Put32(kMinorVersion);
    out->PutCode("qt  ");
  } else {
    out->PutCode("isom");
    out->Put32(kMinorVersion);
    out->PutCode("isom");
    out->PutCode("iso2");
    if (videoCodec == kCodecMpeg4)
      out->PutCode("mpg4");
    else if (videoCodec == kCodecH264)
      out->PutCode("avc1");
    else if (videoCodec == kCodecHevc)
      out->PutCode("hevc");
    out->PutCode("mp41");
  }
  out->EndBox(box);
}

void AppendMoovBox(const Mp4MovieFacts& facts, Mp4Track* tracks, Mp4BoxBuffer* out) {
  const size_t box = out->BeginBox("moov");
  for (int slot = 0; slot < kMp4TrackSlots; ++slot) {
    Mp4Track& track = tracks[slot];
    if (!HasSamples(track))
      continue;
    track.creationTime = facts.creationTime;
    // The ID follows the slot, not the number of tracks written: if only the second slot has
    // samples, its track has ID 2.
    track.trackId = uint32_t(slot + 1);
    // Has to run before AppendTrak, whose chunk tables read the chunk numbers in the records.
    track.BuildChunks();
  }
  // Comes after the loop above because it reads the track IDs to work out the next free one.
  AppendMvhd(facts, tracks, out);
  for (int slot = 0; slot < kMp4TrackSlots; ++slot) {
    if (HasSamples(tracks[slot]))
      AppendTrak(tracks[slot], facts, out);
  }
  out->EndBox(box);
}
