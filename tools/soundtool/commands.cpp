#include "tools/soundtool/commands.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "audio/codecs/ext_audio_file_writer.h"
#include "audio/codecs/g711_wav_writer.h"
#include "audio/codecs/wav_writers.h"
#include "audio/effects/variable_speed.h"
#include "audio/open/open_sound_file.h"
#include "audio/stream/conform_stream.h"
#include "audio/stream/sound_source.h"
#include "core/memory/memory.h"
#include "core/text/containers.h"
#include "tools/soundtool/console_wait.h"

namespace {

// Frames asked of the source per read, the most a source is asked for at once.
constexpr int64_t kBlockFrames = 8192;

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

int RunInfo(const char* const* args, const ToolOptions&) {
  LSoundSource source;
  ConsoleWait wait;
  int opened = OpenSoundFile(&source, args[0], &wait, false, "");
  printf("rate=%d channels=%d frames=%lld", source.GetRate(), source.GetChannels(),
         static_cast<long long>(source->GetLength()));
  if (source.GetStatus() != kSourceUsable)
    printf(" status=%d", source.GetStatus());
  printf("\n");
  fflush(stdout);
  if (opened != 0)
    return Fail("cannot read \"%s\" (status %d)", args[0], source.GetStatus());
  return kExitOk;
}

bool OpenInput(const char* path, LSoundSource* source) {
  ConsoleWait wait;
  if (OpenSoundFile(source, path, &wait, false, "") != 0) {
    Fail("cannot read \"%s\" (status %d)", path, source->GetStatus());
    return false;
  }
  return true;
}

bool IsOutputFormat(const char* name) {
  return FindOutputFormat(name) != nullptr;
}

int RunDecode(const char* const* args, const ToolOptions& options) {
  LSoundSource source;
  if (!OpenInput(args[0], &source))
    return kExitFailure;
  ApplyStages(options, source);
  if (source.GetStatus() != kSourceUsable)
    return Fail("cannot convert \"%s\" (status %d)", args[0], source.GetStatus());
  const uint8_t channels = source.GetChannels();
  LArray<float> block;
  block.data = AllocFloatArray(uint64_t(kBlockFrames) * channels);
  if (!block.data)
    return Fail("out of memory");
  LSoundSink out = FindOutputFormat(options.format)->create(args[1], source.GetRate(), channels);
  if (out->HasError())
    return Fail("cannot create \"%s\"", args[1]);
  const int64_t length = source->GetLength();
  for (int64_t done = 0; done < length && !out->HasError();) {
    int64_t n = length - done < kBlockFrames ? length - done : kBlockFrames;
    source->Read(block.data, n);
    out->Write(block.data, n);
    done += n;
  }
  if (!FinishSink(out)) {
    unlink(args[1]);  // never leave a cut-short file that looks written
    return Fail("cannot write \"%s\"", args[1]);
  }
  return kExitOk;
}
