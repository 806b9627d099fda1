#include "tools/soundtool/commands.h"

#include <cstdarg>
#include <cstdio>

#include "audio/effects/variable_speed.h"
#include "audio/engine/conform_stream.h"
#include "audio/engine/sound_source.h"
#include "core/files/memory.h"
#include "core/text/containers.h"
#include "tools/soundtool/float_wav_file.h"
#include "tools/soundtool/open_by_extension.h"

namespace {

// Frames asked of the source per read, the most a source is asked for at once.
constexpr int64_t kBlockFrames = 8192;

// Opens `path`; on failure reports why and leaves `*source` carrying the status.
bool OpenInput(const char* path, LSoundSource* source) {
  bool known;
  *source = OpenByExtension(path, &known);
  if (!known) {
    Fail("no reader for the file type of \"%s\"", path);
    return false;
  }
  if (source->GetStatus() != kSourceUsable) {
    Fail("cannot read \"%s\" (status %d)", path, source->GetStatus());
    return false;
  }
  return true;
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
  bool known;
  LSoundSource source = OpenByExtension(args[0], &known);
  if (!known)
    return Fail("no reader for the file type of \"%s\"", args[0]);
  printf("rate=%d channels=%d frames=%lld", source.GetRate(), source.GetChannels(),
         static_cast<long long>(source->GetLength()));
  if (source.GetStatus() != kSourceUsable)
    printf(" status=%d", source.GetStatus());
  printf("\n");
  fflush(stdout);
  if (source.GetStatus() != kSourceUsable)
    return Fail("cannot read \"%s\" (status %d)", args[0], source.GetStatus());
  return kExitOk;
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
  FloatWavFile out;
  if (!out.Open(args[1], source.GetRate(), channels))
    return Fail("cannot create \"%s\"", args[1]);
  const int64_t length = source->GetLength();
  for (int64_t done = 0; done < length;) {
    int64_t n = length - done < kBlockFrames ? length - done : kBlockFrames;
    source->Read(block.data, n);
    if (!out.Write(block.data, n))
      return Fail("cannot write \"%s\"", args[1]);
    done += n;
  }
  if (!out.Finish())
    return Fail("cannot write \"%s\"", args[1]);
  return kExitOk;
}
