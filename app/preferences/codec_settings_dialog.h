#pragma once

#include "audio/formats/raw_pcm_reader.h"
#include "audio/open/open_sound_file_services.h"

class LWindow;

// The format dialog of headerless sound files (raw PCM and VOX): format, sample rate and channel
// count, read from and written to a format section ("RawAudio" or "VoxAudio"). Main thread only.

// The section's settings as the audio engine reads them (ReadRawAudioSettings), so that the
// dialog shows what an open will use.
RawAudioSettings LoadCodecSettings(const char* section);

// The format dialog shown when a file of the section's kind is opened ("Raw Encoder Options",
// or "Vox Encoder Options" for "VoxAudio"), modally over `owner` (may be null) with `okText` on
// its OK button. True when confirmed; `record` and the section then hold the choice.
bool RunCodecSettingsDialog(LWindow* owner,
                            RawAudioSettings& record,
                            const char* section,
                            const char* okText);

// The File Types page's dialog for the stored defaults of `section` ("Codec Settings" for
// "RawAudio", "VOX Encoder Options" for "VoxAudio"); true when confirmed.
bool RunDefaultCodecSettingsDialog(LWindow* owner, const char* section);

// The format dialogs as the audio engine asks for them when it opens a headerless file with an
// owner window: cancelling a dialog cancels the open.
class CodecOptionsEditor final : public RawOptionsEditor {
 public:
  explicit CodecOptionsEditor(LWindow* owner) : owner_(owner) {}

  bool RunRawEncoderOptionsDlg(const char* section, RawAudioSettings* record) override;
  bool RunVoxEncoderOptionsDlg(const char* section, RawAudioSettings* record) override;

 private:
  LWindow* owner_;
};
