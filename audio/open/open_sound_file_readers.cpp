#include "audio/open/open_sound_file_readers.h"

#include <cstring>

#include "audio/cache/cached_aud_file_source.h"
#include "audio/formats/aiff_reader.h"
#include "audio/formats/flac/flac_file_reader.h"
#include "audio/formats/gsm/gsm_file_reader.h"
#include "audio/formats/moh_reader.h"
#include "audio/formats/mp3/mp3_file_reader.h"
#include "audio/formats/raw_pcm_reader.h"
#include "audio/formats/sun_audio_reader.h"
#include "audio/formats/wav_reader.h"
#include "audio/open/dss_file.h"
#include "audio/open/open_sound_file_converters.h"
#include "audio/open/open_sound_file_raw_options.h"
#include "audio/open/open_sound_file_reader_steps.h"
#include "platform/audiofile/riff_chunk_check.h"

namespace {

// A reader that opens by path.
template <LSoundSource (*Open)(const char*)>
int OpenByPath(OpenSoundContext& context) {
  context.SetOutput(Open(context.path));
  return context.OutputUsable() ? kResultDone : kResultFailed;
}

// A WAVE file our reader does not take, with a chunk besides its samples that claims more than the
// file holds, is damaged: FFmpeg's reader would allocate what the chunk claims, and no other route
// decodes it.
int OpenWav(OpenSoundContext& context) {
  context.SetOutput(OpenWavFile(context.path));
  if (context.OutputUsable())
    return kResultDone;
  if (audiofile::IsChunkFileWithOverlongChunk(context.path))
    context.readerFinal = true;
  return kResultFailed;
}

int OpenMp3(OpenSoundContext& context) {
  context.SetOutput(OpenMp3File(context.path, false));
  return context.OutputUsable() ? kResultDone : kResultFailed;
}

// Headerless files: the section's settings, edited first in the options dialog when the open has
// an owner window (cancelling the dialog cancels the open).
int OpenHeaderless(OpenSoundContext& context, const char* section, bool vox) {
  RawAudioSettings record = ReadRawAudioSettings(section);
  if (RawOptionsEditor* editor = context.services.optionsEditor) {
    bool accepted = vox ? editor->RunVoxEncoderOptionsDlg(section, &record)
                        : editor->RunRawEncoderOptionsDlg(section, &record);
    if (!accepted)
      return kResultCancelled;
  }
  context.SetOutput(OpenRawFile(context.path, record));
  return context.OutputUsable() ? kResultDone : kResultFailed;
}

int OpenVox(OpenSoundContext& context) {
  return OpenHeaderless(context, kVoxAudioSection, true);
}

int OpenRaw(OpenSoundContext& context) {
  return OpenHeaderless(context, kRawAudioSection, false);
}

// A file with the FLAC marker that the reader refuses is damaged: no other route decodes it into
// sound its frames do not hold (they would pad it to its declared length).
int OpenFlac(OpenSoundContext& context) {
  context.SetOutput(OpenFlacFile(context.path));
  if (context.OutputUsable())
    return kResultDone;
  if (context.out->GetStatus() == kSourceBadFormat && IsMarkedAsFlac(context.path))
    context.readerFinal = true;
  return kResultFailed;
}

int OpenQcp(OpenSoundContext& context) {
  return OpenWithCopyDecoder(context, DecodeQcpFile);
}

// DSS recordings are decoded by the FFmpeg route. An encrypted one stops here: FFmpeg would take
// it for a plain one by its name and decode its enciphered frames into noise.
int OpenDss(OpenSoundContext& context) {
  if (IsEncryptedDssFile(context.path))
    context.readerFinal = true;
  return kResultFailed;
}

constexpr SoundReaderRow kReaderRows[] = {
    {".wav", "WAV", OpenWav},
    {".mp3", "MP3", OpenMp3},
    {".aif", "AIFF", OpenByPath<OpenAiffFile>},
    {".aiff", "AIFF", OpenByPath<OpenAiffFile>},
    {".aifc", "AIFF", OpenByPath<OpenAiffFile>},
    {".au", "Sun audio", OpenByPath<OpenSunAudioFile>},
    {".aup", "audio editor project", OpenProjectReader},
    {".gsm", "GSM", OpenByPath<OpenGsmFile>},
    {".flac", "FLAC", OpenFlac},
    {".vox", "VOX", OpenVox},
    {".qcp", "QCP", OpenQcp},
    {".voc", "Creative Voice", OpenVocReader},
    {".raw", "raw", OpenRaw},
    {".snd", "raw", OpenRaw},
    {".moh", "message on hold", OpenByPath<OpenMohFile>},
    {".aud", "sound cache", OpenByPath<OpenCachedAudFile>},
    {".dss", "DSS (encrypted files only)", OpenDss},
};

}  // namespace

const SoundReaderRow* FindSoundReaderRow(const char* extension) {
  for (const SoundReaderRow& row : kReaderRows) {
    if (strcmp(row.extension, extension) == 0)
      return &row;
  }
  return nullptr;
}

const SoundReaderRow* SoundReaderRows(size_t* count) {
  *count = sizeof kReaderRows / sizeof kReaderRows[0];
  return kReaderRows;
}
