#pragma once

#include "audio/open/open_sound_file_services.h"

class LCommandArgs;
class LWaitInterface;
class LWindow;

// Decoder plug-ins: command-line tools, installed as components, that decode a whole file into a
// WAV file. Each extension has a row with the tool's command line; the component holding the
// tool is named by GetPluginName. Command lines are split into arguments first and the paths put
// into the split arguments afterwards; no shell reads them. Stateless; any thread.

// One row: the extension (with its dot, lower case), the command line after the component path
// ("%s" stands for the component path, then for the two file paths) and which file path comes
// first.
struct DecoderPluginRow {
  const char* extension;
  const char* commandLine;
  bool outputFirst;
};

inline constexpr int kDecoderPluginRowCount = 14;
extern const DecoderPluginRow kDecoderPluginRows[kDecoderPluginRowCount];

// The plug-in name used for the extension of "ffmpeg" files: the FFmpeg component decodes them.
inline constexpr char kFfmpegPluginName[] = "ffmpeg";

// Input paths of the AAC family from this many bytes on are decoded from a copy with a short name.
inline constexpr size_t kLongAacPathBytes = 185;

// The row of `extension` (compared without regard to case), or null.
const DecoderPluginRow* FindDecoderPluginRow(const char* extension);
// The plug-in component name for `extension` (case-insensitive); "" when there is none.
const char* GetPluginName(const char* extension);
// True for the extensions that only the FFmpeg component opens (case-insensitive).
bool IsFfmpegOnlyExtension(const char* extension);

// Builds the plug-in command for decoding `input` into `output`: finds the row of the input's
// extension, names the plug-in in `pluginNameOut` (260 bytes; "" when the extension has none),
// installs its component on demand through `wait` and fills `commandOut` with the row's
// arguments. False when the extension has no row, no plug-in name or its component is missing.
[[nodiscard]] bool BuildPluginCommand(DecoderComponents& components,
                                      LWaitInterface* wait,
                                      LCommandArgs& commandOut,
                                      const char* input,
                                      const char* output,
                                      char* pluginNameOut);

// What DecodeWithPlugin decodes: the input, the WAV to write (a name that does not exist yet, in a
// private folder that also takes a copy of the input when one is needed), and whether failures
// stay unshown.
struct PluginDecodeRequest {
  const char* input = "";
  const char* outputWav = "";
  bool quiet = false;
};

// Decodes the input with its plug-in on a thread of its own while waiting through `wait`: 0
// decoded, 1 cancelled, 2 failed (a missing plug-in is reported through `wait` unless quiet).
[[nodiscard]] int DecodeWithPlugin(DecoderComponents& components,
                                   LWaitInterface* wait,
                                   const PluginDecodeRequest& request);

// Runs a decoder command to its end on a thread of its own between BeginIndeterminate and
// EndIndeterminate of `wait`, waiting without time-out: 0 when it exited with 0, 1 when the wait
// was cancelled, 2 otherwise (it could not start or exited with another status).
[[nodiscard]] int RunDecoderCommand(LWaitInterface* wait, const LCommandArgs& command);

// True when the decoder component for `extension` is present: the FFmpeg component when its
// plug-in name is "ffmpeg", else the named plug-in (an empty name finds none). With `install` and
// a `parentWindow`, a missing component is installed on demand first.
bool HasDecoderComponent(DecoderComponents& components,
                         const char* extension,
                         bool install,
                         LWindow* parentWindow);
// The same with this system's components.
bool HasDecoderComponent(const char* extension, bool install, LWindow* parentWindow);
