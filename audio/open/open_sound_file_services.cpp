/*
 * Starts from a record of nulls and fills in this system's decoders; optionsEditor stays null, so
 * headerless files open with their stored settings.
 */
#include "audio/open/open_sound_file_services.h"

#include "audio/formats/ds2/ds2_decode.h"
#include "audio/open/ffmpeg_media_interface.h"
#include "audio/open/open_sound_file_components.h"
#include "audio/open/open_sound_file_converters.h"

OpenSoundServices DefaultOpenSoundServices() {
  OpenSoundServices services;
  services.components = &SystemDecoderComponents();
  services.ffmpeg = GetFfmpegDecoder();
  services.decodeDs2 = DecodeDs2File;
  services.decodeSpeex = RunSpeexComponent;
  return services;
}
