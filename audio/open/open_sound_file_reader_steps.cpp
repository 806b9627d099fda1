/*
 * Opens sounds that need a converter, a message or the wait interface, and turns each outcome into
 * done, cancelled or failed. A Creative Voice file goes to the built-in reader first and, if its
 * codec is unknown there, on to the copy decoder. That decoder writes a WAV into the private
 * folder, which then becomes the output.
 */
#include "audio/open/open_sound_file_reader_steps.h"

#include "audio/formats/project/audio_project_import.h"
#include "audio/formats/temp_wav_source.h"
#include "audio/formats/voc_reader.h"
#include "core/text/long_string.h"
#include "core/threads/wait_interface.h"

namespace {

constexpr char kVocCutText[] =
    "The file \"%s\" repeats its sound and silence for longer than Tarvel plays from one file "
    "(%lld samples more than it stores). Its sound is cut there.";

}  // namespace

int OpenWithCopyDecoder(OpenSoundContext& context,
                        int (*decode)(DecoderComponents&, LWaitInterface*, CopyDecodeRequest&)) {
  if (!context.PrepareTempWav())
    return kResultFailed;
  CopyDecodeRequest request;
  request.input = context.path;
  request.folder = context.folder.GetPath();
  int decoded = decode(*context.services.components, context.wait, request);
  // Tested before the general failure, or a cancelled conversion would count as failed and the
  // platform reader would still try the file.
  if (decoded == kResultCancelled)
    return kResultCancelled;
  if (decoded != 0)
    return kResultFailed;
  context.SetConvertedOutput(OpenTempWavFile(request.outputWav));
  return context.OutputUsable() ? kResultDone : kResultFailed;
}

int OpenVocReader(OpenSoundContext& context) {
  bool cut = false;
  context.SetOutput(OpenVocFile(context.path, &cut));
  if (context.OutputUsable()) {
    // A cut sound still counts as opened; the message needs a wait interface.
    if (cut && context.wait) {
      LLongString text;
      text.Format(kVocCutText, context.path, static_cast<long long>(kVocMaxAddedSamples));
      context.wait->ReportMessage(text.c_str());
    }
    return kResultDone;
  }
  if (context.out->GetStatus() != kSourceUnknownCodec)
    return kResultFailed;
  return OpenWithCopyDecoder(context, DecodeVocWithComponent);
}

int OpenProjectReader(OpenSoundContext& context) {
  int result = OpenAudioProject(context.out, context.wait, context.path);
  context.SetOutput(*context.out);
  if (result == 1)
    return kResultCancelled;
  return result == 0 ? kResultDone : kResultFailed;
}
