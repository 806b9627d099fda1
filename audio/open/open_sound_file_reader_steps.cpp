#include "audio/open/open_sound_file_reader_steps.h"

#include "audio/formats/project/audio_project_import.h"
#include "audio/formats/temp_wav_source.h"
#include "audio/formats/voc_reader.h"

int OpenWithCopyDecoder(OpenSoundContext& context,
                        int (*decode)(DecoderComponents&, LWaitInterface*, CopyDecodeRequest&)) {
  if (!context.PrepareTempWav())
    return kResultFailed;
  CopyDecodeRequest request;
  request.input = context.path;
  request.folder = context.folder.GetPath();
  int decoded = decode(*context.services.components, context.wait, request);
  if (decoded == kResultCancelled)
    return kResultCancelled;
  if (decoded != 0)
    return kResultFailed;
  context.SetConvertedOutput(OpenTempWavFile(request.outputWav));
  return context.OutputUsable() ? kResultDone : kResultFailed;
}

int OpenVocReader(OpenSoundContext& context) {
  context.SetOutput(OpenVocFile(context.path));
  if (context.OutputUsable())
    return kResultDone;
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
