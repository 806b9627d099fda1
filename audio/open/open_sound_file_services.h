#pragma once

#include "core/files/path.h"

#include <cstdint>

#include "audio/formats/raw_pcm_reader.h"

class FfmpegDecoder;
class LWaitInterface;
class LWindow;

// What OpenSoundFile relies on outside the built-in readers, gathered so that callers (and tests)
// can hand in their own: the decoder components, the FFmpeg decoder, the options dialogs and the
// converters that are not built in. A plain record of borrowed pointers; the objects they name
// outlive every open that uses them.

// Finds and installs downloadable decoder components by name. Implementations may be called from
// any thread.
class DecoderComponents {
 public:
  // True when the component is installed; the path of its main file is then in `pathOut`.
  [[nodiscard]] virtual bool GetComponentPath(const char* name, char (&pathOut)[kPathSize]) = 0;
  // True when the component is present, installing it on demand first and showing progress
  // through `wait`.
  [[nodiscard]] virtual bool EnsureComponentInstalled(LWaitInterface* wait,
                                                      const char* name,
                                                      char (&pathOut)[kPathSize]) = 0;
  // True when the component is present, installing it on demand first under a progress window
  // over `parentWindow`.
  [[nodiscard]] virtual bool RunInstallOnDemand(const char* name,
                                                char (&pathOut)[kPathSize],
                                                LWindow* parentWindow) = 0;

 protected:
  ~DecoderComponents() = default;
};

// The options dialogs for headerless files, offered by the main window when an open has an owner
// window: each edits a raw settings record in place, modally over that window. Called on the
// thread that opens.
class RawOptionsEditor {
 public:
  // The raw dialog's title (the VOX dialog's is "Vox Encoder Options") and the template size
  // (dialog units) of both dialogs.
  static constexpr char kTitle[] = "Raw Encoder Options";
  static constexpr int kTemplateWidthDlu = 560;
  static constexpr int kTemplateHeightDlu = 159;

  // The raw encoder options dialog for `section` ("RawAudio"); false when cancelled.
  [[nodiscard]] virtual bool RunRawEncoderOptionsDlg(const char* section,
                                                     RawAudioSettings* record) = 0;
  // The same dialog for VOX files (`section` "VoxAudio"); false when cancelled.
  [[nodiscard]] virtual bool RunVoxEncoderOptionsDlg(const char* section,
                                                     RawAudioSettings* record) = 0;

 protected:
  ~RawOptionsEditor() = default;
};

// Decodes the DS2 file `input` into headerless signed 16-bit little-endian mono samples at
// `rawOutput` and reports their rate: 0 done, 1 cancelled, 2 failed.
using Ds2DecodeFunction = int (*)(LWaitInterface* wait,
                                  const char* input,
                                  const char* rawOutput,
                                  int32_t* rateHzOut);

// Decodes the Speex file `input` into the WAV file `outputWav` with the Speex decoder component
// library at `componentPath`: 0 done; any other value failed (-1 when the library or its entry
// point cannot be loaded).
using SpeexDecodeFunction = int (*)(const char* componentPath,
                                    const char* input,
                                    const char* outputWav);

struct OpenSoundServices {
  DecoderComponents* components = nullptr;    // never null in use
  FfmpegDecoder* ffmpeg = nullptr;            // null: the FFmpeg component is not available
  RawOptionsEditor* optionsEditor = nullptr;  // null: no owner window, no dialog
  Ds2DecodeFunction decodeDs2 = nullptr;      // null: DS2 files are not converted
  SpeexDecodeFunction decodeSpeex = nullptr;  // null: the Speex component is never tried
};

// The services of a plain OpenSoundFile: this system's decoder components, the registered FFmpeg
// decoder (GetFfmpegDecoder), the built-in DS2 decoder, the Speex component library and no options
// dialog. Any thread.
OpenSoundServices DefaultOpenSoundServices();
