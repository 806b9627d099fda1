#include "tools/soundtool/commands.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "audio/cache/render_stream_to_sink.h"
#include "audio/cache/sound_cache.h"
#include "audio/codecs/ext_audio_file_writer.h"
#include "audio/codecs/g711_wav_writer.h"
#include "audio/codecs/wav_writers.h"
#include "audio/effects/variable_speed.h"
#include "audio/formats/ext_audio_file_reader.h"
#include "audio/formats/project/audio_project_import.h"
#include "audio/open/describe_sound_file.h"
#include "audio/open/open_sound_file.h"
#include "audio/open/open_sound_file_errors.h"
#include "audio/stream/conform_stream.h"
#include "audio/stream/sound_source.h"
#include "core/files/path.h"
#include "core/files/replacement_file.h"
#include "core/memory/memory.h"
#include "core/text/containers.h"
#include "core/text/long_string.h"
#include "tools/soundtool/console_wait.h"
#include "tools/soundtool/encoder_sinks.h"

namespace {

// One output format of `decode --format`.
struct OutputFormat {
  const char* name;
  LSoundSink (*create)(const char* path, int32_t rateHz, uint8_t channels);
};

LSoundSink CreateAacFile(const char* path, int32_t rateHz, uint8_t channels, uint32_t fileType) {
  ExtAudioFormat format;
  format.Init(uint32_t(rateHz), channels, 16, ExtAudioFormat::kCodecPcm);
  format.fileType = fileType;
  format.dataFormat = audiofile::kFormatAac;
  format.bitRateKbps = 128;
  return CreateExtAudioFileWriter(path, format);
}

constexpr OutputFormat kOutputFormats[] = {
    {"pcm8", [](const char* p, int32_t r, uint8_t c) { return CreateWavWriter(p, r, c, 8, 0); }},
    {"pcm16", [](const char* p, int32_t r, uint8_t c) { return CreateWavWriter(p, r, c, 16, 0); }},
    {"pcm24", [](const char* p, int32_t r, uint8_t c) { return CreateWavWriter(p, r, c, 24, 0); }},
    {"pcm32", [](const char* p, int32_t r, uint8_t c) { return CreateWavWriter(p, r, c, 32, 0); }},
    {"float", [](const char* p, int32_t r, uint8_t c) { return CreateFloatWavWriter(p, r, c, 0); }},
    {"alaw",
     [](const char* p, int32_t r, uint8_t c) { return CreateG711WavWriter(p, r, c, 6, 0); }},
    {"ulaw",
     [](const char* p, int32_t r, uint8_t c) { return CreateG711WavWriter(p, r, c, 7, 0); }},
    {"aac",
     [](const char* p, int32_t r, uint8_t c) {
       return CreateAacFile(p, r, c, audiofile::kFileTypeAdts);
     }},
    {"m4a",
     [](const char* p, int32_t r, uint8_t c) {
       return CreateAacFile(p, r, c, audiofile::kFileTypeM4a);
     }},
    {"mp3", CreateMp3Output},
    {"amr", CreateAmrOutput},
    {"aacenc", CreateAdtsOutput},
};

const OutputFormat* FindOutputFormat(const char* name) {
  for (const OutputFormat& format : kOutputFormats) {
    if (strcmp(format.name, name) == 0)
      return &format;
  }
  return nullptr;
}

// Runs the source through the stages the options ask for: format conversion, then speed.
void ApplyStages(const ToolOptions& options, LSoundSource& source) {
  if (options.rateHz > 0 || options.channels > 0) {
    ConformStream(options.rateHz > 0 ? options.rateHz : source.GetRate(),
                  options.channels > 0 ? options.channels : source.GetChannels(), source);
  }
  if (options.speedPercent > 0)
    CreateVariableSpeedSource(source, LSpeedRequest{options.speedPercent / 100.0, 1}, source);
}

}  // namespace

int Fail(const char* format, ...) {
  fputs("soundtool: ", stderr);
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fputc('\n', stderr);
  return kExitFailure;
}

int FailWithReason(const char* what, const char* path, int systemError) {
  if (systemError == 0)
    return Fail("%s \"%s\"", what, path);
  return Fail("%s \"%s\": %s", what, path, strerror(systemError));
}

// Reads `source` to its end as a load does and gives the frames it holds: a header's claim that
// more follow is not counted. A read that stops moving (the decoder failed) ends the count.
int64_t CountFramesByReading(LSoundSource& source) {
  constexpr int64_t kBlockFrames = 8192;
  LArray<float> block;
  if (!block.AllocateForOverwrite(uint64_t(kBlockFrames) * source.GetChannels()))
    return source->GetLength();
  source->Seek(0);
  while (source.GetStatus() == kSourceUsable) {
    const int64_t position = source->GetPosition();
    const int64_t left = source->GetLength() - position;
    if (left <= 0)
      break;
    source->Read(block.data, left < kBlockFrames ? left : kBlockFrames);
    if (source->GetPosition() <= position)
      return position;
  }
  return source->GetLength();
}

int RunInfo(const char* const* args, const ToolOptions&) {
  LSoundSource source;
  if (!OpenInput(args[0], &source))
    return kExitFailure;
  audiofile::FileDescription description;
  if (DescribeSoundFile(args[0], &description)) {
    printf("format: %s\n", description.container);
    printf("codec: %s\n", description.codec);
  }
  bool claimed = false;
  source->Query(kQueryLengthClaimed, &claimed);
  const int64_t frames = claimed ? CountFramesByReading(source) : source->GetLength();
  const int32_t rate = source.GetRate();
  printf("rate: %d Hz\n", rate);
  printf("channels: %d\n", source.GetChannels());
  // A length that the reader could only estimate (a long MP3 without a frame count) says so.
  bool estimated = false;
  source->Query(kQueryLengthEstimated, &estimated);
  const char* estimateNote = estimated ? " (estimated)" : "";
  printf("frames: %lld%s\n", static_cast<long long>(frames), estimateNote);
  const int64_t ms = rate > 0 ? int64_t((__int128(frames) * 1000 + rate / 2) / rate) : 0;
  printf("duration: %lld:%02d:%02d.%03d%s\n", static_cast<long long>(ms / 3600000),
         int(ms / 60000 % 60), int(ms / 1000 % 60), int(ms % 1000), estimateNote);
  if (description.bitRate > 0)
    printf("bit rate: %lld kbit/s\n", static_cast<long long>((description.bitRate + 500) / 1000));
  return kExitOk;
}

bool OpenInput(const char* path, LSoundSource* source) {
  // Editor projects are imported through the sound cache, as in the program; no other input needs
  // its folder, so only a project makes it.
  char extension[kPathSize];
  if (PathGetExtension(extension, path) && strcasecmp(extension, kAudioProjectExtension) == 0)
    LSoundCache::Shared().InitFolder();
  ConsoleWait wait;
  if (OpenSoundFile(source, path, &wait, false, "") != 0) {
    Fail("cannot read \"%s\" (status %d)", path, source->GetStatus());
    return false;
  }
  return true;
}

const char* OutputFormatNames() {
  static const LLongString names = [] {
    LLongString list;
    for (const OutputFormat& format : kOutputFormats)
      list.AppendFormat(list.IsEmpty() ? "%s" : ", %s", format.name);
    return list;
  }();
  return names.c_str();
}

bool IsOutputFormat(const char* name) {
  return FindOutputFormat(name) != nullptr;
}

// True when `a` and `b` name one file, also through a link (a missing `b` names none).
bool SameFile(const char* a, const char* b) {
  struct stat sa, sb;
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The mode a new output gets, less the umask; a replaced one keeps its own.
constexpr mode_t kNewOutputMode = 0666;

// The temporary output of the decode under way, removed when a signal ends the tool: its
// destructor does not run then, and a hidden file as large as the decode so far would stay.
std::atomic<const char*> g_liveTempPath{nullptr};
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void RemoveTempAndEnd(int signal) {
  if (const char* path = g_liveTempPath.exchange(nullptr))
    unlink(path);
  ::signal(signal, SIG_DFL);
  raise(signal);  // ends the tool as the signal would have
}

// While it lives, a signal that ends the tool first removes `path`.
class TempRemovedOnSignal {
 public:
  explicit TempRemovedOnSignal(const char* path) {
    g_liveTempPath = path;
    struct sigaction action = {};
    action.sa_handler = RemoveTempAndEnd;
    sigemptyset(&action.sa_mask);
    for (int each : kEndingSignals)
      sigaction(each, &action, nullptr);
  }
  ~TempRemovedOnSignal() {
    g_liveTempPath = nullptr;
    for (int each : kEndingSignals)
      ::signal(each, SIG_DFL);
  }
  TempRemovedOnSignal(const TempRemovedOnSignal&) = delete;
  TempRemovedOnSignal& operator=(const TempRemovedOnSignal&) = delete;
};

// Refuses, before any decoding, an output path at which no file may be replaced; 0 when it is
// free or a file the output may replace (a read-only one only when forced).
int RefuseOutputPath(const char* path, bool force) {
  switch (ReplacementFile::Examine(path, nullptr)) {
    case ReplacementFile::Destination::kReplaceable:
      return 0;
    case ReplacementFile::Destination::kReadOnly:
      return force ? 0 : Fail("\"%s\" is read-only; --force replaces it", path);
    case ReplacementFile::Destination::kFolder:
      return Fail("\"%s\" is a folder; name a file for the output", path);
    case ReplacementFile::Destination::kNotAFile:
      return Fail("\"%s\" is a device, FIFO or socket; only a file is replaced by the output",
                  path);
    case ReplacementFile::Destination::kBrokenLink:
      return Fail("\"%s\" is a link to a file that does not exist", path);
    case ReplacementFile::Destination::kOthersFile:
      return Fail("\"%s\" belongs to another user and may not be written", path);
    case ReplacementFile::Destination::kUnreachable:
      break;
  }
  return FailWithReason("cannot create", path, errno);
}

int RunDecode(const char* const* args, const ToolOptions& options) {
  if (SameFile(args[0], args[1]))
    return Fail("\"%s\" is the input file; name another file for the output", args[1]);
  if (const int refused = RefuseOutputPath(args[1], options.force))
    return refused;
  LSoundSource source;
  if (!OpenInput(args[0], &source))
    return kExitFailure;
  // A file without a sample of sound is refused as the program's load refuses it, not written
  // as an empty output.
  if (source->GetLength() == 0 && !source->IsGrowing()) {
    LLongString text;
    ComposeOpenErrorText(text, kSourceNoSound, args[0], "");
    return Fail("%s", text.c_str());
  }
  ApplyStages(options, source);
  if (source.GetStatus() != kSourceUsable)
    return Fail("cannot convert \"%s\" (status %d)", args[0], source.GetStatus());
  // The output is written beside the target and renamed over it only when complete, so a failure
  // never leaves a cut-short file and never touches an existing one.
  ReplacementFile output;
  if (!output.Create(args[1], kNewOutputMode,
                     options.force ? ReplacementFile::ReadOnlyFile::kReplace
                                   : ReplacementFile::ReadOnlyFile::kRefuse))
    return FailWithReason("cannot create", args[1], errno);
  const TempRemovedOnSignal removedOnSignal(output.TempPath());
  RenderStreamParams params;
  params.source = source;
  params.sink = FindOutputFormat(options.format)
                    ->create(output.TempPath(), source.GetRate(), source.GetChannels());
  if (params.sink->HasError())
    return FailWithReason("cannot create", args[1], params.sink->GetSystemError());
  const int rendered = RenderStreamToSink(nullptr, params);
  if (rendered != 0 || !FinishSink(params.sink))
    return FailWithReason("cannot write", args[1], params.sink->GetSystemError());
  params.sink.Reset();
  if (!output.Commit())
    return FailWithReason("cannot write", args[1], errno);
  return kExitOk;
}
