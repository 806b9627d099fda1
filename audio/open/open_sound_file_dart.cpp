#include "audio/open/open_sound_file_dart.h"

#include "audio/formats/dart_loader.h"
#include "audio/formats/temp_wav_source.h"
#include "audio/formats/wav_reader.h"
#include "audio/open/open_sound_file_converters.h"

int ConvertDart(OpenSoundContext& context) {
  DartLoadRequest request;
  request.input = context.path;
  request.outputWav = context.tempWav;
  switch (LoadDartFile(context.wait, request)) {
    case 0:
      break;
    case 1:
      return kResultCancelled;
    default:
      return kConverterStop;
  }
  LSoundSource wav = OpenWavFile(context.tempWav);
  if (wav.GetStatus() == kSourceUsable) {
    context.SetConvertedOutput(MakeSource<LTempWavSource>(wav, context.tempWav));
    return kConverterOpened;
  }
  // The WAV stays in the private folder for the FFmpeg route; its reader's status stands for
  // messages.
  context.SetOutput(wav);
  CopyBounded(context.ffmpegInput, context.tempWav, kPathSize);
  return kConverterNextRoute;
}
