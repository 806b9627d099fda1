#pragma once

#include "audio/open/open_sound_file_context.h"
#include "audio/open/open_sound_file_services.h"
#include "core/files/path.h"
#include "platform/result/operation_result.h"

class LWaitInterface;

// The converters of OpenSoundFile: components and plug-ins that turn a file into a WAV (or raw
// samples) in the open's private folder, which is then opened. Stateless; any thread (the wait
// interface is the caller's).

// Results of a converter row; besides these, kResultCancelled (1): stop with 1.
inline constexpr int kConverterOpened = 0;     // the output holds a usable source
inline constexpr int kConverterNextRoute = 2;  // go on with the FFmpeg route
inline constexpr int kConverterStop = 3;       // stop with 2, without a message

// One converter row: the lower-cased extension (with its dot) and its conversion.
struct SoundConverterRow {
  const char* extension;
  int (*convert)(OpenSoundContext& context);
};

// The row of the lower-cased `extension`, or null.
const SoundConverterRow* FindSoundConverterRow(const char* extension);

// Component names of the whole-file converters.
inline constexpr char kQcpComponentName[] = "qcpdec";
inline constexpr char kVocComponentName[] = "devoc";
inline constexpr char kAmrComponentName[] = "amrdec3x64";
inline constexpr char kSpeexComponentName[] = "speexdec3x64";
// The program name handed to the Speex decoder component's entry point, which is called like a
// program's main function.
inline constexpr char kSpeexProgramName[] = "speexdec";
// Rate and codec of the raw samples the AMR decoder writes.
inline constexpr int32_t kAmrRateHz = 8000;

// A whole-file conversion that works on a copy of the input in `folder`: the WAV is written
// beside the copy, under its name with the extension ".wav".
struct CopyDecodeRequest {
  const char* input = "";
  const char* folder = "";
  char outputWav[kPathSize] = "";  // out: the WAV the component wrote
};

// Decodes a QCP file with the "qcpdec" component: 0 decoded, 1 cancelled, 2 failed.
[[nodiscard]] int DecodeQcpFile(DecoderComponents& components,
                                LWaitInterface* wait,
                                CopyDecodeRequest& request);
// Decodes a Creative Voice file that its reader could not with the "devoc" component: 0 decoded,
// 1 cancelled, 2 failed.
[[nodiscard]] int DecodeVocWithComponent(DecoderComponents& components,
                                         LWaitInterface* wait,
                                         CopyDecodeRequest& request);
// Decodes an AMR file into raw 16-bit samples at `output` with the "amrdec3x64" component: 0
// decoded, 1 cancelled, 2 failed (the output is then deleted).
[[nodiscard]] int DecodeAmrFile(DecoderComponents& components,
                                LWaitInterface* wait,
                                const char* input,
                                const char* output);
// The Speex decoder component library's decode (SpeexDecoder): loads it and calls its entry point
// with "speexdec", the input and the WAV path. 0 decoded, 1 failed, -1 when the library or its
// entry point cannot be loaded.
[[nodiscard]] int RunSpeexComponent(const char* componentPath,
                                    const char* input,
                                    const char* outputWav);
