#pragma once

#include <cstdint>

#include "audio/stream/sound_sink.h"
#include "audio/stream/sound_source.h"
#include "core/files/path.h"
#include "export/settings/export_settings.h"
#include "platform/ffmpeg/ffmpeg_api.h"
#include "video/source/video_sink.h"
#include "video/source/video_source.h"

class FfmpegEncodeJob;
class FfmpegMediaFile;
class LWaitInterface;
struct PacketInfo;

// Results of a conversion.
enum class ConversionResult : int { kDone = 0, kCancelled = 1, kFailed = 2 };

// The video sink error of an output whose disk is full.
inline constexpr uint8_t kVideoSinkOutputFull = 8;
// Frames of sound moved at a time.
inline constexpr int64_t kConversionSoundBlockFrames = 8192;
// How far the sound runs ahead of the picture.
inline constexpr int64_t kConversionSoundLeadMs = 500;
// Failed picture reads in a row that end the copy.
inline constexpr int32_t kConversionMaxFailedReads = 300;

// What the caller asks to convert: the input file, the folder of the copy and its export settings
// (whose container gives the extension). `outputPath` receives the copy's path.
struct ConversionRequest {
  const char* inputPath = nullptr;
  const char* outputFolder = nullptr;
  ExportSettings settings;
  char outputPath[kPathSize] = {};
};

// Where the packets of a lossless copy go: an encode job whose video stream takes them as they
// are, the input stream's time base, and the number of packets written so far.
struct CopiedPacketTarget {
  FfmpegEncodeJob* job = nullptr;
  AVRational inputTimeBase{0, 1};
  int64_t videoPackets = 0;
};

// One conversion's sources, sinks and outcome, on the stack of whoever runs it.
struct ConversionJob {
  LVideoSource video;
  LVideoSink videoSink{2};
  LSoundSource sound;
  LSoundSink soundSink;       // a sink in error takes no sound
  int64_t limitMs = 0;        // below 1: none
  bool skippedFrame = false;  // a frame whose time did not advance was left out
  bool writeFailed = false;
  bool outputFull = false;
  // Lossless mode: the input file hands out its video packets, which go into `copyTarget`
  // undecoded. Null otherwise; not owned.
  FfmpegMediaFile* packetCopier = nullptr;
  CopiedPacketTarget copyTarget;
  bool stopAtLimit = false;
  bool readWithoutLimit = false;  // frames are read without a time budget
  int64_t outputLengthMs = 0;     // the time of the last frame written
};

// Converts `request->inputPath` into a new file in `request->outputFolder` named after the input's
// title with the container's extension ("clip 1.gif" when "clip.gif" exists), whose path goes to
// `request->outputPath`. A failed or cancelled conversion leaves no file under that name.
[[nodiscard]] ConversionResult ConvertVideoFile(LWaitInterface* progress,
                                                ConversionRequest* request);

// Builds the export pipeline for `*video` and `*sound` into `path` and adapts the sound to what
// the sound sink takes: its rate, its channels (through the channel-layout converter when FFmpeg
// is there and the layouts differ, else the plain mixer) and a 16-bit ceiling. `channelLayout` is
// the sound's FFmpeg layout mask, -1 or -2 when unknown. False when the output did not open.
[[nodiscard]] bool SetUpConversion(LWaitInterface* progress,
                                   LVideoSource* video,
                                   LSoundSource* sound,
                                   const char* path,
                                   LVideoSink* videoSink,
                                   LSoundSink* soundSink,
                                   const ExportSettings& settings,
                                   int64_t channelLayout);

// Copies `job`'s picture and sound into its sinks with progress and cancel, the sound half a
// second ahead of the picture; `title` (may be null) is the status text. Completes the outputs
// when everything was copied; the sinks and sources are released on every answer. A picture that
// stops for good before the video's known length answers kFailed.
[[nodiscard]] ConversionResult RunConversion(LWaitInterface* progress,
                                             ConversionJob* job,
                                             const char* title);

// Shows "Video position:  hh:mm:ss.mmm" for `positionMs` and, unless `indeterminate`, the fraction
// of `totalMs`, which it answers (at most 1, 0 for a total of 0).
double ReportVideoPosition(LWaitInterface* progress,
                           int64_t positionMs,
                           int64_t totalMs,
                           bool indeterminate);

// Writes one packet of the input's video stream, unchanged, into `target`'s video stream, its
// times moved into that stream's time base. True when the muxer took it.
[[nodiscard]] bool WriteCopiedPacket(CopiedPacketTarget* target, const PacketInfo& packet);
