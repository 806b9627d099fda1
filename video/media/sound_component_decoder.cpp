#include "video/media/sound_component_decoder.h"

#include "audio/processes/amr_decoder_process.h"
#include "audio/processes/pipe_fd.h"

LPtr<SoundComponentDecoder> SoundComponentDecoder::StartAc3(int32_t rateHz) {
  LPtr<Ac3DecoderProcess> process(new Ac3DecoderProcess);
  if (!process->Start())
    return {};
  return LPtr<SoundComponentDecoder>(
      new SoundComponentDecoder(LPtr<CodecProcess>(process.Detach()), rateHz, 2));
}

LPtr<SoundComponentDecoder> SoundComponentDecoder::StartAac(int32_t rateHz, int objectType) {
  LPtr<AacDecoderProcess> process(new AacDecoderProcess);
  // The tool's second value is the stream's audio object type.
  if (!process->Start(rateHz, objectType))
    return {};
  return LPtr<SoundComponentDecoder>(
      new SoundComponentDecoder(LPtr<CodecProcess>(process.Detach()), rateHz, 2));
}

LPtr<SoundComponentDecoder> SoundComponentDecoder::StartAmr() {
  LPtr<AmrDecoderProcess> process(new AmrDecoderProcess);
  if (!process->Start())
    return {};
  return LPtr<SoundComponentDecoder>(
      new SoundComponentDecoder(LPtr<CodecProcess>(process.Detach()), 8000, 1));
}
