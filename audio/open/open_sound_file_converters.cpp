/*
 * Turns sound files that need an outside decoder into a WAV or raw samples in the open's private
 * folder, and opens the result as the open's output. A lower-cased extension picks a conversion
 * from a table, and the context carries the input path, the temporary file and the output through
 * it, so the temporary WAV's name must be set before a conversion runs. Decoder results are mapped
 * to row results, so that a failure can lead on to the FFmpeg route instead of ending the open.
 * The QCP and VOC decodes stand outside the table: they work on a copy of the input and hand back
 * only the path of the WAV.
 */
#include "audio/open/open_sound_file_converters.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "audio/formats/raw_pcm_reader.h"
#include "audio/formats/temp_wav_source.h"
#include "audio/open/open_sound_file_dart.h"
#include "audio/open/open_sound_file_plugins.h"
#include "audio/open/open_sound_file_raw_options.h"
#include "audio/open/opus_decode_file.h"
#include "audio/open/speex_decoder.h"
#include "core/components/codec_components.h"
#include "core/files/file_copy.h"
#include "core/process/command_args.h"
#include "core/threads/wait_interface.h"
#include "platform/result/operation_result.h"

namespace {

constexpr char kQcpCaption[] = "Decoding QCP File";
constexpr char kVocCaption[] = "Decoding RCA VOC file";
constexpr char kAmrCaption[] = "Decoding AMR file";
constexpr char kQcpCommand[] = "%s %s";
constexpr char kVocCommand[] = "\"%s\" -w \"%s\"";
constexpr char kAmrCommand[] = "\"%s\" \"%s\" \"%s\"";

void ShowCaption(LWaitInterface* wait, const char* caption, const char* path) {
  // Without a wait interface there is nowhere to show the caption, and the decode goes on
  // silently.
  if (!wait)
    return;
  char name[kPathSize];
  (void)PathGetFileName(name, path);  // shown only
  wait->SetStatusText(caption, 0);
  wait->SetStatusText(name, 1);
}

// The QCP and VOC conversions: a copy of the input (named from the copy template with
// `copyExtension`) is decoded by the component's `commandLine` into the WAV beside it; the copy
// is deleted afterwards.
int DecodeCopyWithComponent(DecoderComponents& components,
                            LWaitInterface* wait,
                            CopyDecodeRequest& request,
                            const char* caption,
                            const char* componentName,
                            const char* copyExtension,
                            const char* commandLine) {
  ShowCaption(wait, caption, request.input);
  char tool[kPathSize];
  // Checked before the copy is made, so a missing component leaves nothing in the folder to
  // delete.
  if (!components.EnsureComponentInstalled(wait, componentName, tool))
    return 2;
  char copy[kPathSize];
  if (!CreateUniqueFileIn(request.folder, copyExtension, copy))
    return 2;
  CopyRequest copyRequest{LShortString(request.input), LShortString(copy)};
  int result = CopyFileWithProgress(wait, copyRequest);
  // The WAV's name is derived from the copy, not returned by the tool: a copy "x.voc" gives
  // "x.wav", and a QCP copy "x", which has no extension, also gives "x.wav".
  if (result == kResultDone && !PathChangeExtension(request.outputWav, copy, ".wav"))
    result = kResultFailed;  // the WAV beside the copy cannot be named
  if (result == kResultDone) {
    const char* values[2] = {tool, copy};
    LCommandArgs command;
    command.AddTemplate(commandLine, values, 2);
    result = RunDecoderCommand(wait, command);
  }
  // Reached after a failed or cancelled copy or decode too, so the copy never outlives the call.
  // The WAV is left for the caller.
  unlink(copy);
  return result;
}

// Opens the converter's WAV as a temporary WAV source (the step every WAV-writing converter ends
// with).
int OpenConvertedWav(OpenSoundContext& context) {
  if (context.IsCancelled())
    return kResultCancelled;
  // The output is replaced even when the WAV proves unusable; the row then reports the next route
  // and the attempt stays in the output until another one overwrites it.
  context.SetConvertedOutput(OpenTempWavFile(context.tempWav));
  return context.OutputUsable() ? kConverterOpened : kConverterNextRoute;
}

// Opens headerless 16-bit mono samples at `rawPath` with the raw reader at `rateHz`, taking the
// two match flags from the user's "RawAudio" settings (which are only read).
int OpenConvertedRaw(OpenSoundContext& context, const char* rawPath, int32_t rateHz) {
  RawAudioSettings user = ReadRawAudioSettings(kRawAudioSection);
  RawAudioSettings record;
  // Rate, channels and codec come from the decoder, not from the user: with a saved SampleRate of
  // 22050, an AMR file still opens at 8000 Hz mono.
  record.sampleRate = rateHz;
  record.channels = 1;
  record.codec = kRawCodecSigned16LE;
  record.matchSourceChannels = user.matchSourceChannels;
  record.matchSourceSampleRate = user.matchSourceSampleRate;
  context.SetConvertedOutput(OpenRawFile(rawPath, record));
  return context.OutputUsable() ? kConverterOpened : kConverterNextRoute;
}

// Result 1 from the plug-in cancels the open, any other nonzero result goes on to the FFmpeg
// route, and 0 opens the WAV it wrote to `tempWav`.
int ConvertWithPlugin(OpenSoundContext& context) {
  if (context.IsCancelled())
    return kResultCancelled;
  PluginDecodeRequest request;
  request.input = context.path;
  request.outputWav = context.tempWav;
  request.quiet = context.quiet;
  int result = DecodeWithPlugin(*context.services.components, context.wait, request);
  if (result == 1)
    return kResultCancelled;
  if (result != 0)
    return kConverterNextRoute;
  return OpenConvertedWav(context);
}

// Tries the Speex component first when the services offer it, and the plug-in otherwise. A
// component that is neither present nor installable stops the open, without trying the plug-in.
int ConvertSpeex(OpenSoundContext& context) {
  if (context.services.decodeSpeex) {
    DecoderComponents& components = *context.services.components;
    char library[kPathSize];
    bool hadComponent = components.GetComponentPath(kSpeexComponentName, library);
    if (!hadComponent &&
        !components.EnsureComponentInstalled(context.wait, kSpeexComponentName, library))
      return kConverterStop;
    int decoded = context.services.decodeSpeex(library, context.path, context.tempWav);
    // A failed decode reaches the plug-in only if the component was there before this call. After
    // a fresh install the WAV is opened whatever the decode returned, and a missing WAV then leads
    // to the next route.
    if (decoded == 0 || !hadComponent)
      return OpenConvertedWav(context);
  }
  return ConvertWithPlugin(context);
}

// Despite its name, `tempWav` receives headerless samples here, so it is opened with the raw
// reader rather than as a WAV.
int ConvertAmr(OpenSoundContext& context) {
  int decoded =
      DecodeAmrFile(*context.services.components, context.wait, context.path, context.tempWav);
  if (decoded == 1)
    return kResultCancelled;
  if (decoded != 0)
    return kConverterNextRoute;
  int fd = open(context.tempWav, O_RDONLY | O_CLOEXEC);
  if (fd == -1)
    return kConverterNextRoute;
  struct stat info;
  // Raw samples have no header that could show a bad decode, so a tool that reports success but
  // writes nothing is caught by the file's size. A failing fstat counts as empty.
  bool empty = fstat(fd, &info) != 0 || info.st_size == 0;
  close(fd);
  if (empty)
    return kConverterNextRoute;
  return OpenConvertedRaw(context, context.tempWav, kAmrRateHz);
}

int ConvertDs2(OpenSoundContext& context) {
  if (!context.services.decodeDs2)
    return kConverterNextRoute;
  char rawPath[kPathSize];
  // The samples go beside the temporary WAV under the same name, for example "Temp1.raw" for
  // "Temp1.wav", and so are in the private folder too.
  if (!PathChangeExtension(rawPath, context.tempWav, ".raw"))
    return kConverterNextRoute;
  int32_t rateHz = 0;
  int decoded = context.services.decodeDs2(context.wait, context.path, rawPath, &rateHz);
  if (decoded == 1)
    return kResultCancelled;
  if (decoded != 0)
    return kConverterNextRoute;
  // The rate is the one the decoder reported, unlike AMR, where it is fixed.
  return OpenConvertedRaw(context, rawPath, rateHz);
}

int ConvertOpus(OpenSoundContext& context) {
  // Starts as failed, so a decode that leaves it untouched is not taken for success.
  int status = kOpusFailed;
  LSoundSource source = OpusDecodeFile(*context.services.components, context.wait, context.path,
                                       context.tempWav, &status);
  if (status == kOpusCancelled)
    return kResultCancelled;
  if (status != kOpusDecoded)
    return kConverterNextRoute;
  // The Opus decode already returns an opened source, so the WAV is not opened again; marking it
  // as converted keeps the private folder alive with it.
  context.SetConvertedOutput(source);
  return kConverterOpened;
}

// Matching is exact, so extensions here must be lower-case and include the dot. The table has
// static storage, so a returned row pointer stays valid.
constexpr SoundConverterRow kConverterRows[] = {
    {".opus", ConvertOpus},      {".spx", ConvertSpeex},      {".aac", ConvertWithPlugin},
    {".oga", ConvertWithPlugin}, {".ogg", ConvertWithPlugin}, {".wma", ConvertWithPlugin},
    {".wmv", ConvertWithPlugin}, {".rec", ConvertWithPlugin}, {".rcd", ConvertWithPlugin},
    {".mpc", ConvertWithPlugin}, {".sd2", ConvertWithPlugin}, {".amr", ConvertAmr},
    {".ds2", ConvertDs2},        {".dart", ConvertDart},
};

}  // namespace

const SoundConverterRow* FindSoundConverterRow(const char* extension) {
  for (const SoundConverterRow& row : kConverterRows) {
    if (strcmp(row.extension, extension) == 0)
      return &row;
  }
  return nullptr;
}

int DecodeQcpFile(DecoderComponents& components, LWaitInterface* wait, CopyDecodeRequest& request) {
  return DecodeCopyWithComponent(components, wait, request, kQcpCaption, kQcpComponentName, "",
                                 kQcpCommand);
}

int DecodeVocWithComponent(DecoderComponents& components,
                           LWaitInterface* wait,
                           CopyDecodeRequest& request) {
  return DecodeCopyWithComponent(components, wait, request, kVocCaption, kVocComponentName, ".voc",
                                 kVocCommand);
}

int DecodeAmrFile(DecoderComponents& components,
                  LWaitInterface* wait,
                  const char* input,
                  const char* output) {
  ShowCaption(wait, kAmrCaption, input);
  char tool[kPathSize];
  if (!components.EnsureComponentInstalled(wait, kAmrComponentName, tool))
    return 2;
  const char* values[3] = {tool, input, output};
  LCommandArgs command;
  command.AddTemplate(kAmrCommand, values, 3);
  int result = RunDecoderCommand(wait, command);
  // Any nonzero result, a cancel included, removes what the tool may have written, so no partial
  // samples are left to be opened.
  if (result != 0)
    unlink(output);
  return result;
}

int RunSpeexComponent(const char* componentPath, const char* input, const char* outputWav) {
  SpeexDecoder decoder;
  if (!decoder.Load(componentPath))
    return -1;
  // The entry point takes its arguments as main does, as writable strings, so the constants and
  // paths are copied into local buffers. The count of 3 leaves out the closing null.
  char program[sizeof kSpeexProgramName];
  memcpy(program, kSpeexProgramName, sizeof program);
  char inputArg[kPathSize];
  char outputArg[kPathSize];
  CopyBounded(inputArg, input, kPathSize);
  CopyBounded(outputArg, outputWav, kPathSize);
  char* argv[4] = {program, inputArg, outputArg, nullptr};
  return decoder.Decode(3, argv) ? 0 : 1;
}
