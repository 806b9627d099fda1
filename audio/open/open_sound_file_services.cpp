#include "audio/open/open_sound_file_services.h"

#include "audio/open/ffmpeg_media_interface.h"
#include "audio/open/open_sound_file_components.h"
#include "audio/open/open_sound_file_converters.h"

OpenSoundServices DefaultOpenSoundServices() {
  OpenSoundServices services;
  services.components = &SystemDecoderComponents();
  services.ffmpeg = GetFfmpegDecoder();
  services.decodeSpeex = RunSpeexComponent;
  return services;
}
