/*
 * Turns a sound file into a WAV by running an external decoder chosen from the file's extension.
 * Two tables are joined on that extension, one giving the command line and path order, the other
 * the component that holds the tool, and decoding needs an entry in both. DecodeWithPlugin drives
 * the work: it may swap the input for a short-named copy, lets BuildPluginCommand resolve the tool
 * and fill in the arguments, passes them to RunDecoderCommand and then deletes the copy.
 * Cancellation is polled through the wait object between these steps.
 */
#include "audio/open/open_sound_file_plugins.h"

#include <strings.h>
#include <unistd.h>

#include <cstring>

#include "audio/open/ffmpeg_media_interface.h"
#include "audio/open/open_sound_file_components.h"
#include "audio/open/open_sound_file_errors.h"
#include "audio/open/open_sound_file_temp_folder.h"
#include "core/files/file_copy.h"
#include "core/files/path.h"
#include "core/process/command_args.h"
#include "core/process/command_runner.h"
#include "core/text/long_string.h"
#include "core/text/short_string.h"
#include "core/text/text_routines.h"
#include "core/threads/wait_interface.h"
#include "platform/result/operation_result.h"

// A row count below kDecoderPluginRowCount would leave null extensions for strcasecmp to read, so
// the constant and the table change together. The .flac, .caf and .opus rows have no entry in
// kPluginNames, so BuildPluginCommand refuses them.
const DecoderPluginRow kDecoderPluginRows[kDecoderPluginRowCount] = {
    {".oga", "\"%s\" -o \"%s\" \"%s\"", true},
    {".ogg", "\"%s\" -o \"%s\" \"%s\"", true},
    {".flac", "\"%s\" -d -o \"%s\" -F \"%s\"", true},
    {".aac", "\"%s\" -d -o \"%s\" \"%s\"", true},
    {".m4a", "\"%s\" -d -o \"%s\" \"%s\"", true},
    {".m4r", "\"%s\" -d -o \"%s\" \"%s\"", true},
    {".mp4", "\"%s\" -d -o \"%s\" \"%s\"", true},
    {".caf", "\"%s\" \"%s\" \"%s\"", false},
    {".sd2", "\"%s\" \"%s\" \"%s\"", false},
    {".spx", "\"%s\" \"%s\" \"%s\"", false},
    {".opus", "\"%s\" \"%s\" \"%s\"", false},
    {".wma", "\"%s\" -i \"%s\" -vn -f wav \"%s\"", false},
    {".wmv", "\"%s\" -i \"%s\" -vn -f wav \"%s\"", false},
    {".mpc", "\"%s\" \"%s\" \"%s\"", false},
};

namespace {

struct PluginName {
  const char* extension;
  const char* name;
};

// Extensions such as .mp3, .m4b and .amr have a name here but no command row: HasDecoderComponent
// can find their component, while BuildPluginCommand returns false for them.
constexpr PluginName kPluginNames[] = {
    {".mp3", "re3vo5x64"},       {".oga", "oggdec3x64"},      {".ogg", "oggdec3x64"},
    {".aac", "aacdec2"},         {".m4a", "aacdec2"},         {".m4b", "aacdec2"},
    {".m4r", "aacdec2"},         {".mp4", "aacdec2"},         {".amr", "amrdec3x64"},
    {".spx", "speexdec"},        {".sd2", "sd2decx64"},       {".wma", "wmadec2x64"},
    {".wmv", "wmadec2x64"},      {".mpc", "mpcdec3x64"},      {".3gp", kFfmpegPluginName},
    {".3ga", kFfmpegPluginName}, {".flv", kFfmpegPluginName}, {".mkv", kFfmpegPluginName},
    {".mod", kFfmpegPluginName}, {".mov", kFfmpegPluginName},
};

// Kept apart from kPluginNames: .ogg is listed although it has a plug-in of its own, and .mov is
// not although its plug-in name is the FFmpeg one.
constexpr const char* kFfmpegOnlyExtensions[] = {".oga",  ".ogg", ".mpc", ".3gp", ".3g2",
                                                 ".3gpp", ".mod", ".flv", ".mkv"};

// The AAC family, which is decoded from a copy when its path is long.
constexpr const char* kAacExtensions[] = {".aac", ".m4a", ".m4b", ".m4r", ".mp4"};

constexpr char kDecodingCaption[] = "Decoding %s file";

// Compares case-sensitively, unlike the table lookups, so the extension must already be in lower
// case.
bool IsAacExtension(const char* extension) {
  for (const char* aac : kAacExtensions) {
    if (strcmp(extension, aac) == 0)
      return true;
  }
  return false;
}

}  // namespace

const DecoderPluginRow* FindDecoderPluginRow(const char* extension) {
  for (const DecoderPluginRow& row : kDecoderPluginRows) {
    if (strcasecmp(row.extension, extension) == 0)
      return &row;
  }
  return nullptr;
}

const char* GetPluginName(const char* extension) {
  for (const PluginName& plugin : kPluginNames) {
    if (strcasecmp(plugin.extension, extension) == 0)
      return plugin.name;
  }
  return "";
}

bool IsFfmpegOnlyExtension(const char* extension) {
  for (const char* ffmpegOnly : kFfmpegOnlyExtensions) {
    if (strcasecmp(ffmpegOnly, extension) == 0)
      return true;
  }
  return false;
}

bool BuildPluginCommand(DecoderComponents& components,
                        LWaitInterface* wait,
                        LCommandArgs& commandOut,
                        const char* input,
                        const char* output,
                        char* pluginNameOut) {
  char extension[kPathSize];
  pluginNameOut[0] = 0;
  // The buffer is searched for only when PathGetExtension succeeds. Without a row the plug-in name
  // stays empty, even for .m4b, which GetPluginName knows.
  const DecoderPluginRow* row =
      PathGetExtension(extension, input) ? FindDecoderPluginRow(extension) : nullptr;
  if (!row)
    return false;
  // Named before the install is tried, so that after a failure the caller can tell a missing
  // component from an extension without a plug-in.
  CopyBounded(pluginNameOut, GetPluginName(extension), kPathSize);
  char componentPath[kPathSize] = "";
  if (!pluginNameOut[0] || !components.EnsureComponentInstalled(wait, pluginNameOut, componentPath))
    return false;
  // The component path always fills the first "%s". For .ogg the order is tool, output, input; for
  // .wma it is tool, input, output.
  const char* values[3] = {componentPath, row->outputFirst ? output : input,
                           row->outputFirst ? input : output};
  // Built locally and copied at the end, so commandOut is untouched whenever false is returned.
  LCommandArgs command;
  command.AddTemplate(row->commandLine, values, 3);
  commandOut.CopyFrom(command);
  return true;
}

int RunDecoderCommand(LWaitInterface* wait, const LCommandArgs& command) {
  if (wait)
    wait->BeginIndeterminate();
  // Starts as a failure, so a status that was never filled in cannot pass for exit code 0.
  int exitCode = -1;
  int result = RunCommandOnThread(wait, command, kWaitForever, &exitCode);
  if (wait)
    wait->EndIndeterminate();
  // Cancellation is tested before the exit code, so a tool that finished with 0 after the user
  // cancelled still counts as cancelled.
  if (result == 1 || (wait && wait->IsCancelled()))
    return 1;
  return result == 0 && exitCode == 0 ? 0 : 2;
}

int DecodeWithPlugin(DecoderComponents& components,
                     LWaitInterface* wait,
                     const PluginDecodeRequest& request) {
  char extension[kPathSize];
  if (!PathGetExtension(extension, request.input))
    return 2;  // a cut extension names no decoder
  // IsAacExtension needs lower case, and the caption and the missing plug-in message show the
  // extension in this form.
  ToLowerInPlace(extension);
  if (wait) {
    LShortString caption;
    caption.Format(kDecodingCaption, extension);
    wait->SetStatusText(caption.c_str(), 0);
  }
  if (wait && wait->IsCancelled())
    return 1;

  // Long paths of the AAC family are decoded from a short-named copy beside the output.
  const char* input = request.input;
  // Non-empty once a copy has been created, which is what the cleanup at the end tests.
  char copy[kPathSize] = "";
  // The length is in bytes, not characters: a path of 184 bytes is decoded in place, one of 185 is
  // copied.
  if (IsAacExtension(extension) && strlen(request.input) >= kLongAacPathBytes) {
    char folder[kPathSize];
    if (!PathGetFolder(folder, request.outputWav) || !CreateUniqueFileIn(folder, extension, copy))
      return 2;
    CopyRequest copyRequest{LShortString(request.input), LShortString(copy)};
    int copied = CopyFileWithProgress(wait, copyRequest);
    // A cancelled or failed copy may be incomplete, so it is deleted here before the early return.
    if (copied != kResultDone) {
      unlink(copy);
      return copied == kResultCancelled ? 1 : 2;
    }
    input = copy;
  }

  // Stands when no command could be built, whether or not a message is shown. From here on no
  // branch returns early, so the copy is always removed.
  int result = 2;
  LCommandArgs command;
  char pluginName[kPathSize];
  if (wait && wait->IsCancelled()) {
    result = 1;
  } else if (BuildPluginCommand(components, wait, command, input, request.outputWav, pluginName)) {
    // Installing the component may take a while, so cancellation is checked again before the tool
    // starts.
    result = wait && wait->IsCancelled() ? 1 : RunDecoderCommand(wait, command);
  } else if (!request.quiet && wait) {
    LLongString text;
    ComposeMissingPluginText(text, extension, pluginName[0] != 0);
    wait->ReportMessage(text.c_str());
  }
  if (copy[0])
    unlink(copy);
  return result;
}

bool HasDecoderComponent(DecoderComponents& components,
                         const char* extension,
                         bool install,
                         LWindow* parentWindow) {
  const char* name = GetPluginName(extension);
  // The plug-in name is only a marker; the component is registered under another name.
  if (strcmp(name, kFfmpegPluginName) == 0)
    name = kFfmpegComponentName;
  if (!name[0])
    return false;
  // Filled by the lookup but not used, as only presence matters here.
  char path[kPathSize];
  if (install && parentWindow)
    return components.RunInstallOnDemand(name, path, parentWindow);
  return components.GetComponentPath(name, path);
}

bool HasDecoderComponent(const char* extension, bool install, LWindow* parentWindow) {
  return HasDecoderComponent(SystemDecoderComponents(), extension, install, parentWindow);
}
