/*
 * Turns a failed open into a message for the user and passes it to the wait interface.
 * ComposeOpenErrorText first writes a general text chosen by status, then lets the file's first
 * bytes or its extension replace it with a more exact one, so a case that no branch refines still
 * has its message. ReportOpenError wraps it for the readers' failures, while ReportPathProblem
 * looks only at the path and tells its caller whether the path itself is the reason. The missing
 * plug-in text is composed separately, because it has a size limit. Nothing is kept between calls.
 */
#include "audio/open/open_sound_file_errors.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "audio/formats/wave_format_names.h"
#include "audio/open/dss_file.h"
#include "core/files/path.h"
#include "core/threads/wait_interface.h"

namespace {

// The placeholders of these texts are filled by position, so a change to their number or order
// must be made in the matching Format or AppendFormat call too. Where a status is shown, it comes
// before the path.
constexpr char kNoReadAccessText[] =
    "Cannot open the file \"%s\". Check it exists and you have read access.";
constexpr char kFolderText[] = "Cannot open \"%s\" because it is a folder, not a sound file.";
constexpr char kCorruptText[] = "Cannot open the file \"%s\" because it is corrupt.";
constexpr char kNoSoundText[] =
    "Cannot open the file \"%s\" because no sound can be decoded from it.";
constexpr char kNotSupportedText[] =
    "Error: %u. Cannot open the file \"%s\". It is possible the file format is not supported by "
    "Tarvel. The formats that can be opened are listed at %s.";
constexpr char kCodecMissingText[] =
    "Cannot open the file \"%s\" because the required codec (\"%s\") is not installed.";
// Both pointers begin with a space because they are appended to the finished sentence of
// kCodecMissingText.
constexpr char kNamedCodecPointer[] = " You can find out how to install it at %s.";
constexpr char kUnknownCodecPointer[] =
    " The file does not tell which codec it needs; the codecs that can be installed are listed "
    "at %s.";
constexpr char kMp3Text[] =
    "Cannot open the file \"%s\". It is possibly either corrupt or not a true layer-3 MPEG file.";
constexpr char kCdText[] =
    "Error: %u. Cannot open the file \"%s\". Please check your CD for scratches, or if the CD "
    "player is still working.";
constexpr char kMidiText[] = "MIDI decoding is not supported.";
constexpr char kDecoderFailedText[] =
    "The decoder process failed when decompressing the file \"%s\" to wave format. It is possible "
    "your logon account does not have write access to the folder \"%s\"";
constexpr char kNotOnThisSystemText[] =
    "Cannot open the file \"%s\" because this format is not supported on Linux.";
constexpr char kUnknownCodecText[] =
    "Cannot open the file \"%s\" because it is using an unknown codec or is possibly not a real "
    "wave file.";

constexpr char kPluginMissingText[] =
    "Tarvel Transcription could not locate a plugin for the file with extension \"%s\".";
constexpr char kPluginDownloadText[] =
    "\r\n\r\nPlease download the plugin from %s and install it, then open the file again.";
constexpr char kNoPluginText[] =
    "Tarvel Transcription could not locate a plugin for the file with extension \"%s\". No plugin "
    "appears to be available, therefore this format may be unsupported.";
constexpr char kNoPluginPointer[] = " The plugins that are available are listed at %s.";

// These must stay equal to the numbers that LSoundSource::GetStatus gives. Status 1 also stands
// for having no source at all, see ReportOpenError.
constexpr int32_t kStatusNoSource = 1;
constexpr int32_t kStatusCannotOpen = 4;
constexpr int32_t kStatusCorrupt = 3;
constexpr int32_t kStatusUnknownCodec = 5;
constexpr int32_t kStatusNoSound = 20;

// Extensions whose converter writes a WAV that then may name a missing codec.
constexpr const char* kConverterExtensions[] = {".oga", ".ogg", ".flac", ".wma", ".wmv",
                                                ".act", ".rec", ".rcd",  ".shn", ".mpc"};
// Formats the platform reader decodes whenever the file is sound: a failure means damage.
constexpr const char* kPlatformDecodedExtensions[] = {".aac", ".m4a", ".mp4", ".amr"};
constexpr const char* kNotOnThisSystemExtensions[] = {".msv", ".dvf"};
constexpr const char* kMidiExtensions[] = {".mid", ".midi", ".smf"};

// The bytes a file of each of these types begins with.
struct TypeMarker {
  const char* extension;
  // Exactly four characters: IsMarkedAs compares four bytes and leaves out the NUL.
  const char* marker;
};
constexpr TypeMarker kTypeMarkers[] = {
    {".ogg", "OggS"}, {".oga", "OggS"}, {".opus", "OggS"}, {".spx", "OggS"},
    {".au", ".snd"},  {".snd", ".snd"}, {".flac", "fLaC"},
};

// Whether the file at `path` begins with the marker of its type `extension`.
bool IsMarkedAs(const char* path, const char* extension) {
  // The first row with this extension decides. An extension without a row gives false before the
  // file is touched.
  for (const TypeMarker& type : kTypeMarkers) {
    if (strcasecmp(extension, type.extension) != 0)
      continue;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      return false;
    char start[4];
    // A file shorter than four bytes fails the read and counts as unmarked, so a 3-byte ".ogg" is
    // not called corrupt on this ground.
    const bool marked = read(fd, start, sizeof start) == sizeof start &&
                        memcmp(start, type.marker, sizeof start) == 0;
    close(fd);
    return marked;
  }
  return false;
}

template <size_t N>
bool IsOneOf(const char* extension, const char* const (&list)[N]) {
  for (const char* item : list) {
    if (strcasecmp(extension, item) == 0)
      return true;
  }
  return false;
}

// The codec text naming the format tag of the WAV at `wavPath`, with its pointer.
void ComposeCodecMissing(LLongString& out, const char* path, const char* wavPath) {
  char name[kPathSize];
  // The tag is read from wavPath while the message names path: for a converted file the first is
  // the temporary WAV and the second the file the user chose.
  GetWaveFormatName(wavPath, name);
  out.Format(kCodecMissingText, path, name);
  out.AppendFormat(
      strcmp(name, kUnknownWaveFormatName) == 0 ? kUnknownCodecPointer : kNamedCodecPointer,
      kCodecsPage);
}

}  // namespace

void ComposeOpenErrorText(LLongString& out,
                          int32_t status,
                          const char* path,
                          const char* tempWavPath) {
  if (status == kStatusNoSound) {
    out.Format(kNoSoundText, path);  // a file of any type: its decoder found nothing to give
    return;
  }
  // The general text. The branches below either replace it or leave it standing.
  if (status == kStatusCannotOpen)
    out.Format(kNoReadAccessText, path);
  else if (status == kStatusCorrupt)
    out.Format(kCorruptText, path);
  else
    out.Format(kNotSupportedText, status, path, kSupportedFormatsPage);

  char extension[kPathSize];
  if (!PathGetExtension(extension, path))
    extension[0] = 0;  // a cut extension is no known one: the general message stands
  // Statuses 4 and 5 are left out, since they already have a more exact reason: no access, or a
  // codec to name. For example, "a.ogg" with status 1 first gets the "not supported" text, and if
  // it starts with "OggS" that becomes the corrupt text. Returning here also skips the check of
  // the converter's folder.
  if ((status == kStatusNoSource || status == kStatusCorrupt) && IsMarkedAs(path, extension)) {
    out.Format(kCorruptText, path);  // a file of its type that no route could read is damaged
    return;
  }
  // For a WAV only status 5 changes the text. The types from ".mp3" to MIDI below replace it
  // whatever the status, so even status 4 loses its read-access text there.
  if (strcasecmp(extension, ".wav") == 0) {
    if (status == kStatusUnknownCodec)
      ComposeCodecMissing(out, path, path);
  } else if (strcasecmp(extension, ".mp3") == 0) {
    out.Format(kMp3Text, path);
  } else if (strcasecmp(extension, ".cda") == 0) {
    out.Format(kCdText, status, path);
  } else if (IsOneOf(extension, kMidiExtensions)) {
    out.Format(kMidiText);
  } else if (IsOneOf(extension, kConverterExtensions)) {
    char folder[kPathSize];
    if (status == kStatusUnknownCodec)
      ComposeCodecMissing(out, path, tempWavPath);
    else if (tempWavPath[0] && PathGetFolder(folder, tempWavPath) &&
             access(folder, W_OK) != 0)  // only then is the folder the reason
      out.Format(kDecoderFailedText, path, folder);
  } else if (IsOneOf(extension, kPlatformDecodedExtensions)) {
    // A file that could not be opened says nothing about damage, so status 4 keeps the read-access
    // text.
    if (status != kStatusCannotOpen)
      out.Format(kCorruptText, path);
  } else if (strcasecmp(extension, ".dss") == 0) {
    // Both texts take the path as their only argument, which lets one call serve either.
    out.Format(IsEncryptedDssFile(path) ? kEncryptedDssText : kDssUnreadableText, path);
  } else if (IsOneOf(extension, kNotOnThisSystemExtensions)) {
    out.Format(kNotOnThisSystemText, path);
  }
  if (out.IsEmpty())
    out.Format(kUnknownCodecText, path);
}

bool ReportPathProblem(LWaitInterface* wait, const char* path) {
  struct stat info;
  LLongString text;
  // The folder test comes first because a readable folder passes the access check below and would
  // be reported as no problem. A missing path fails stat and then access, so it gets the
  // read-access text.
  if (stat(path, &info) == 0 && S_ISDIR(info.st_mode))
    text.Format(kFolderText, path);
  else if (access(path, R_OK) != 0)
    text.Format(kNoReadAccessText, path);
  else
    return false;
  // Without a wait interface nothing is shown, but the result is still true, so the caller learns
  // the reason.
  if (wait)
    wait->ReportMessage(text.c_str());
  return true;
}

int ReportOpenError(LWaitInterface* wait,
                    const LSoundSource* failed,
                    const char* path,
                    const char* tempWavPath) {
  LLongString text;
  ComposeOpenErrorText(text, failed ? failed->GetStatus() : kStatusNoSource, path, tempWavPath);
  if (wait)
    wait->ReportMessage(text.c_str());
  // The result is the same whether or not a message was shown, so it carries no information about
  // the failure.
  return 0;
}

void ComposeMissingPluginText(LLongString& out, const char* extension, bool pluginKnown) {
  if (pluginKnown) {
    out.Format(kPluginMissingText, extension);
    out.AppendFormat(kPluginDownloadText, kPluginsPage);
  } else {
    out.Format(kNoPluginText, extension);
    out.AppendFormat(kNoPluginPointer, kPluginsPage);
  }
  // Length leaves out the NUL that the limit of 520 includes. A text of 519 bytes passes whole;
  // one of 600 is cut to 519 and terminated again at its new end.
  if (out.Length() >= kPluginMessageSize) {
    out.length = kPluginMessageSize - 1;
    out.Terminate();
  }
}
