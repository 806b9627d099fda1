/*
 * Starts a decoder tool as a child process and passes sound packets through it, one at a time.
 * Each Start function pairs a kind with its process class, and Decode relies on that pairing to
 * choose how to talk to the tool.
 */
#include "video/media/sound_component_decoder.h"

#include "audio/processes/amr_decoder_process.h"
#include "audio/processes/pipe_fd.h"

LPtr<SoundComponentDecoder> SoundComponentDecoder::StartAc3(int32_t rateHz) {
  LPtr<Ac3DecoderProcess> process(new Ac3DecoderProcess);
  if (!process->Start())
    return {};
  // Detach hands the started process over to a pointer of the base type, so that one member can
  // hold any of the three tools.
  return LPtr<SoundComponentDecoder>(
      new SoundComponentDecoder(Kind::kAc3, LPtr<CodecProcess>(process.Detach()), rateHz, 2));
}

LPtr<SoundComponentDecoder> SoundComponentDecoder::StartAac(int32_t rateHz, int objectType) {
  LPtr<AacDecoderProcess> process(new AacDecoderProcess);
  // The tool's second value is the stream's audio object type.
  if (!process->Start(rateHz, objectType))
    return {};
  return LPtr<SoundComponentDecoder>(
      new SoundComponentDecoder(Kind::kAac, LPtr<CodecProcess>(process.Detach()), rateHz, 2));
}

LPtr<SoundComponentDecoder> SoundComponentDecoder::StartAmr() {
  LPtr<AmrDecoderProcess> process(new AmrDecoderProcess);
  if (!process->Start())
    return {};
  return LPtr<SoundComponentDecoder>(
      new SoundComponentDecoder(Kind::kAmr, LPtr<CodecProcess>(process.Detach()), 8000, 1));
}

size_t SoundComponentDecoder::Decode(const uint8_t* packet,
                                     size_t size,
                                     uint8_t* out,
                                     size_t capacity) {
  // The casts below are unchecked: a kind stored with another process class would call the wrong
  // type.
  if (kind_ == Kind::kAmr) {
    // One stored frame in, its 160 samples out.
    auto* amr = static_cast<AmrDecoderProcess*>(process_.Get());
    return amr->Write(packet, size) ? amr->Read(out, capacity) : 0;
  }
  // The framed tools answer each packet with one message.
  auto* pipe = static_cast<PipeFd*>(process_.Get());
  // A failed write skips the read, since no answer would be coming for this packet.
  return pipe->WriteFramed(packet, size) ? pipe->ReadFramed(out, capacity) : 0;
}
