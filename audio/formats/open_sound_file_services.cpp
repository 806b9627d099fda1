/*
 * Assembles the default set of services for opening sound files: the system decoder components,
 * the FFmpeg decoder and the Speex routine.
 */
#include "audio/formats/open_sound_file_services.h"

#include "audio/formats/ffmpeg_media_interface.h"
#include "audio/formats/open_sound_file_components.h"
#include "audio/formats/open_sound_file_converters.h"

OpenSoundServices DefaultOpenSoundServices() {
  OpenSoundServices services;
  services.components = &SystemDecoderComponents();
  services.ffmpeg = GetFfmpegDecoder();
  services.decodeSpeex = RunSpeexComponent;
  return services;
}
