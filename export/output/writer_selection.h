#pragma once

#include <cstdint>

#include "export/settings/export_settings.h"

// Which of the program's own container writers an export's settings call for.
enum class WriterType { kNone, kAvi, kMp4, kMov, kFfmpegMuxer, kVob, kM2ts };

// The writer kind that the stream encoders are opened for.
enum WriterKind : int32_t {
  kWriterKindNone = -1,
  kWriterKindAvi = 0,
  kWriterKindMp4Family = 1,  // MP4, MOV and the FFmpeg muxer writer
  kWriterKindVob = 2,
  kWriterKindM2ts = 3,
};

struct WriterSelection {
  WriterType type = WriterType::kNone;
  int32_t kind = kWriterKindNone;
  // Bytes kept free before the data for the MP4 and MOV writers' movie header; 0 leaves their
  // default (the header at the end of the file).
  uint32_t moovReserve = 0;
};

// The writer for the settings, first rule that applies: Blu-ray with MPEG-2 and AC-3, or in HD
// H.264 and Blu-ray PCM, the M2TS writer; AVI with the built-in H.264 encoder the AVI writer; the
// own MP4 or MOV writer where they fit; any other H.264 output the FFmpeg muxer writer; DVD with
// MPEG-2 the VOB writer; otherwise none.
WriterSelection SelectContainerWriter(const ExportSettings& settings);

// MP4 with MP3 or AAC sound and H.264 or HEVC video.
bool UsesOwnMp4Writer(const ExportSettings& settings);
// MOV with MP3 or AAC sound and HEVC, MPEG-4 or H.264 video.
bool UsesOwnMovWriter(const ExportSettings& settings);
// The stream parameters give H.264 video.
bool IsH264Output(const ExportSettings& settings);
