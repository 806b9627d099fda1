/*
 * Turns user text and paths into percent-escaped URLs and hands them to the desktop's opener.
 * OpenUrlOrPath and OpenUrlOrPathOrTell both choose the URL through UrlToOpen, so they accept the
 * same texts; the first returns the opener's answer at once, the second reports a failure later
 * through the main run loop. Revealing a path also ends in a file URL, that of a folder, while the
 * settings panes start a command instead. No state is kept here between calls.
 */
#include "core/system/open_url.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <utility>

#include "core/files/dir_iterator.h"
#include "core/files/path.h"
#include "core/log/log.h"
#include "core/process/command_args.h"
#include "core/settings/settings_registry.h"
#include "core/system/command_text.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/spawn.h"
#include "platform/system/workspace.h"

namespace {

constexpr char kFilePrefix[] = "file://";
constexpr size_t kFilePrefixLength = sizeof kFilePrefix - 1;
constexpr char kHttpFormat[] = "http://%s";
constexpr char kKeptByMakeUrl[] = "!*'\"();:@&=+$,/?%#[]";
constexpr int kNoScriptResult = -1;
const char kHexDigits[] = "0123456789ABCDEF";

bool IsUnreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Works on unsigned bytes, since a negative char would index outside kHexDigits. A UTF-8 character
// becomes one escape per byte: 0xC3 0xA9 gives "%C3%A9". It appends to `out`, so the caller must
// have set or emptied it first.
void AppendEscaped(LLongString* out, const char* text, const char* kept) {
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
    if (IsUnreserved(*c) || (*c && strchr(kept, *c))) {
      out->AppendChar(char(*c));
    } else {
      const char escaped[] = {'%', kHexDigits[*c >> 4], kHexDigits[*c & 15], 0};
      out->Append(escaped);
    }
  }
}

bool OpenFilePath(const char* path) {
  LLongString url;
  MakeFileUrl(path, &url);
  return sys::OpenUrl(url.c_str());
}

// The URL that OpenUrlOrPath opens for `text`; false for none.
bool UrlToOpen(const char* text, LLongString* url) {
  if (!text || !text[0])
    return false;
  if (strstr(text, kFilePrefix)) {
    // The bare prefix names no path, so it counts as nothing to open.
    if (strlen(text) <= kFilePrefixLength)
      return false;
    MakeFileUrl(text + kFilePrefixLength, url);
  } else if (text[0] == '/') {
    MakeFileUrl(text, url);
  } else if (strstr(text, "://")) {
    MakeUrl(text, url);
  } else {
    char withScheme[kOpenUrlBufferSize];
    snprintf(withScheme, sizeof withScheme, kHttpFormat, text);
    MakeUrl(withScheme, url);
  }
  return true;
}

// Starts the command of the setting `name` (or `fallback` when the setting is empty and the
// fallback's program is found) without waiting for it.
bool RunPaneCommand(const char* name, const char* fallback) {
  char command[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(kPaneCommandKey, name, "", command);
  LCommandArgs args;
  if (command[0]) {
    args.AddSplit(command);
  } else if (fallback && fallback[0]) {
    args.AddSplit(fallback);
    char program[kPathSize];
    // The fallback is resolved first, so that a missing program gives false instead of a spawn.
    // The resolved path serves only this check; the spawn gets the words as they were split.
    if (args.Count() == 0 || !ResolveToolPath(program, args[0]) || !program[0])
      return false;
  }
  return args.Count() > 0 && sys::SpawnDetached(args.Argv());
}

}  // namespace

bool IsValidUrlText(const char* text) {
  if (!text || !text[0])
    return false;
  for (const char* c = text; *c; ++c) {
    if (*c == '%') {
      // The order matters: in "%4" c[2] is the terminating zero and fails, and in a lone "%" c[1]
      // fails first, so nothing past the end is read.
      if (!IsHexDigit(c[1]) || !IsHexDigit(c[2]))
        return false;
      c += 2;
    } else if (!IsUnreserved(static_cast<unsigned char>(*c)) && !strchr(kKeptByMakeUrl, *c)) {
      return false;
    }
  }
  return true;
}

void MakeUrl(const char* text, LLongString* out) {
  out->Empty();
  if (!text)
    return;
  if (IsValidUrlText(text)) {
    out->AssignCString(text);
    return;
  }
  // "%" is among the kept characters, so escapes already in the text survive: "a%20b c" becomes
  // "a%20b%20c".
  AppendEscaped(out, text, kKeptByMakeUrl);
}

void MakeFileUrl(const char* path, LLongString* out) {
  out->AssignCString(kFilePrefix);
  // The path is taken literally, so "%" becomes "%25" and "#" becomes "%23". A null path leaves
  // just the prefix.
  AppendEscaped(out, path ? path : "", "/");
}

bool OpenUrlOrPath(const char* text) {
  LLongString url;
  return UrlToOpen(text, &url) && sys::OpenUrl(url.c_str());
}

void OpenUrlOrPathOrTell(const char* text, std::function<void()> failed) {
  LLongString url;
  if (!UrlToOpen(text, &url)) {
    // Posted like the later failure below, so the callback comes by way of the main loop in both
    // cases.
    runloop::Main().Post(std::move(failed));
    return;
  }
  // The opener's watcher ends on a thread of its own, which may outlive the caller: what it tells
  // is logged and answered on the main thread.
  sys::OpenUrlWatched(
      url.c_str(), [failed = std::move(failed)](bool opened, const std::string& output) {
        runloop::Main().Post([failed, opened, output] {
          size_t at = 0;
          // Logs line by line, skipping empty pieces: "a\n\nb" gives two entries, and a last line
          // without a newline is logged too.
          while (at < output.size()) {
            size_t end = output.find('\n', at);
            if (end == std::string::npos)
              end = output.size();
            if (end > at)
              Log::Printf("%s: %s", sys::kOpenerProgram, output.substr(at, end - at).c_str());
            at = end + 1;
          }
          if (!opened)
            failed();
        });
      });
}

bool RevealInFinder(const char* path) {
  if (!path || !path[0] || strlen(path) >= kPathSize)
    return false;  // a cut path would reveal some other place
  char selected[kPathSize];
  CopyBounded(selected, path, sizeof selected);
  struct stat info;
  // stat follows links, so a link to a folder is treated as a folder. When stat fails, `selected`
  // stays the given path and its parent folder is opened.
  if (stat(path, &info) == 0 && S_ISDIR(info.st_mode)) {
    DirIterator entries;
    for (bool more = entries.Open(path, "*"); more; more = entries.NextMatch()) {
      char entry[kPathSize];
      struct stat entryInfo;
      if (PathJoin(entry, path, entries.Name(), "") && lstat(entry, &entryInfo) == 0 &&
          !S_ISDIR(entryInfo.st_mode) && !S_ISLNK(entryInfo.st_mode)) {
        CopyBounded(selected, entry, sizeof selected);
        break;
      }
    }
    if (strcmp(selected, path) == 0)
      return OpenFilePath(path);  // nothing to select: the folder itself
  }
  char folder[kPathSize];
  return PathGetFolder(folder, selected) && folder[0] && OpenFilePath(folder);
}

bool OpenSoundPreferences() {
  return RunPaneCommand(kSoundSettingsCommandName, kDefaultSoundSettingsCommand);
}

bool OpenAccessibilityPrivacyPane() {
  // Without a fallback, an empty setting leaves no arguments, and the result is false.
  return RunPaneCommand(kAccessibilitySettingsCommandName, nullptr);
}

int RunKeyboardSettingsScript(const char*) {
  return kNoScriptResult;
}
